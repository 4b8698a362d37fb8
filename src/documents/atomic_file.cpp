#include "atomic_file.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace vesk::documents {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view temp_suffix = ".tmp";

error_info errno_error(const std::string& what, int code) {
    return make_error(what + ": " + std::strerror(code), code);
}

// 0 when all is written, else the errno.
int write_all(const file_calls& calls, int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t n = calls.write(fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno ? errno : EIO;
        }
        if (n == 0)
            return ENOSPC; // a write that makes no progress: the device is full
        content.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

} // namespace

file_calls system_file_calls() {
    return {[](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); },
            [](int fd) { return ::fsync(fd); }};
}

noresult replace_file(const std::string& path, std::string_view content,
                      std::string_view temp_prefix, const file_calls& calls) {
    const fs::path folder = fs::path(path).parent_path();
    std::string temp =
        (folder / (std::string(temp_prefix) + "XXXXXX" + std::string(temp_suffix))).string();
    const int fd = ::mkstemps(temp.data(), static_cast<int>(temp_suffix.size()));
    if (fd < 0)
        return errno_error("cannot create a file in " + folder.string(), errno);
    int code = write_all(calls, fd, content);
    if (code == 0 && calls.fsync(fd) != 0)
        code = errno ? errno : EIO;
    // close() reports delayed write errors (NFS, quota) too.
    if (::close(fd) != 0 && code == 0)
        code = errno;
    if (code != 0) {
        ::unlink(temp.c_str());
        return errno_error("cannot write " + path, code);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        code = errno;
        ::unlink(temp.c_str());
        return errno_error("cannot rename to " + path, code);
    }
    // The rename itself must reach the disk too. If it cannot be confirmed,
    // the new text is in place but may not outlive a power cut: that is no
    // save to acknowledge. The caller still holds the text and writes it
    // whole again with its next save; a retried fsync proves nothing, since
    // the kernel may have dropped the failed pages already.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        code = calls.fsync(dir) == 0 ? 0 : (errno ? errno : EIO);
        ::close(dir);
    } else {
        code = errno ? errno : EIO;
    }
    if (code != 0)
        return errno_error("replaced " + path + ", but cannot flush " + folder.string(), code);
    return {};
}

void remove_stale_temporaries(const std::string& folder, std::string_view temp_prefix) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(temp_prefix) && name.ends_with(temp_suffix)) {
            std::error_code remove_ec;
            fs::remove(it->path(), remove_ec);
        }
    }
}

} // namespace vesk::documents
