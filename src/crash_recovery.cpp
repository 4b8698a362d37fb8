/*
 * Decides whether a crashed page may be reloaded, and at which address.
 */
#include "crash_recovery.hpp"

#include "app_identity.hpp"
#include "navigation_policy.hpp"

namespace vesk {

bool crash_limit::record(clock::time_point now) {
    m_recent.push_back(now);
    // With the defaults, crashes at 0, 20 and 59 s return true, true, false; a crash exactly 60 s
    // old no longer counts.
    while (!m_recent.empty() && now - m_recent.front() >= m_window)
        m_recent.pop_front();
    return m_recent.size() < m_max_crashes;
}

std::string reload_address(std::string_view shown) {
    return std::string(is_ui_address(shown) ? shown : identity::ui_start_address);
}

} // namespace vesk
