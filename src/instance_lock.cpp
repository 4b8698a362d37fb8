/*
 * Opens the lock file and tries a non-blocking exclusive flock; the descriptor kept open holds the
 * lock until the destructor closes it.
 */
#include "instance_lock.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vesk {

instance_lock::instance_lock(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_error = "cannot open " + path + ": " + std::strerror(errno);
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // EWOULDBLOCK means the lock is held elsewhere; errno is read before close can change it.
        m_taken = errno == EWOULDBLOCK;
        m_error = m_taken ? "another copy is running on this data folder"
                          : "cannot lock " + path + ": " + std::strerror(errno);
        ::close(fd);
        return;
    }
    m_fd = fd;
}

instance_lock::~instance_lock() {
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace vesk
