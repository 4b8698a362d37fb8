#pragma once
// One running copy per data folder: an exclusive lock on a file in it, held
// for the life of the process. The system drops it when the process ends,
// however it ends, so a crash never leaves a stale lock behind.

#include <string>

namespace vesk {

class instance_lock {
  public:
    // Tries to take the lock on `path` (created when missing).
    explicit instance_lock(const std::string& path);
    instance_lock(const instance_lock&) = delete;
    instance_lock& operator=(const instance_lock&) = delete;
    ~instance_lock();

    bool held() const { return m_fd >= 0; }
    // Why the lock was not taken; empty when held.
    const std::string& error() const { return m_error; }
    // True when another process holds it (rather than the file being unusable).
    bool taken_by_another() const { return m_taken; }

  private:
    int m_fd = -1;
    bool m_taken = false;
    std::string m_error;
};

} // namespace vesk
