#include "crash_recovery.hpp"

namespace vesk {

bool crash_limit::record(clock::time_point now) {
    m_recent.push_back(now);
    while (!m_recent.empty() && now - m_recent.front() >= m_window)
        m_recent.pop_front();
    return m_recent.size() < m_max_crashes;
}

} // namespace vesk
