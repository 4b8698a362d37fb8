/*
 * Carries out list, read, write and remove on files under one root folder. Each call opens the
 * root afresh, and open_dir walks from there by descriptor, so later steps act on the directory it
 * reached even if a path above is renamed meanwhile. Versions are strings from folder_etag: list,
 * read and write hand them out, and write and remove compare them before they change a file. The
 * object itself holds just the root path, and failures come back as results.
 */
#include "folder_transport.hpp"

#include "sync_errors.hpp"
#include "sync_names.hpp"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace vesk::sync {
namespace {

// An owned file descriptor.
class unique_fd {
  public:
    unique_fd() = default;
    explicit unique_fd(int fd) : m_fd(fd) {}
    // The source is left at -1, so a descriptor has one owner and is closed once.
    unique_fd(unique_fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    unique_fd& operator=(unique_fd&& other) noexcept {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    unique_fd(const unique_fd&) = delete;
    unique_fd& operator=(const unique_fd&) = delete;
    ~unique_fd() { reset(); }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    void reset() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

  private:
    int m_fd = -1;
};

struct dir_close {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

error_info system_error(std::string_view what, const std::string& name, int code) {
    // Singled out before the general errno mapping: an openat with O_NOFOLLOW gives ELOOP when the
    // leaf is a link. open_dir passes ELOOP itself for links that the kernel reports as ENOTDIR.
    if (code == ELOOP)
        return sync_error(failure::refused,
                          "a link inside the sync folder is not followed: " + name, code);
    return sync_error(failure_of_errno(code),
                      std::string(what) + " " + name + ": " + std::strerror(code), code);
}

// "a/b/c" → parent "a/b", leaf "c".
std::pair<std::string, std::string> split(const std::string& name) {
    // A name without a slash lies in the root; its empty parent makes open_dir return the root.
    const auto slash = name.rfind('/');
    if (slash == std::string::npos)
        return {"", name};
    return {name.substr(0, slash), name.substr(slash + 1)};
}

// The directory `dir` inside the opened root, segment by segment, never
// through a link; made (with its parents) when `create`.
result<unique_fd> open_dir(const unique_fd& root, const std::string& dir, bool create) {
    // Starts from a duplicate because `current` is closed at each step down, while the caller's
    // root must stay open. With an empty `dir` the loop is skipped and the duplicate is the
    // result.
    unique_fd current(::fcntl(root.get(), F_DUPFD_CLOEXEC, 0));
    if (!current.valid())
        return system_error("open", dir, errno);
    std::size_t at = 0;
    while (at < dir.size()) {
        const auto slash = dir.find('/', at);
        // For "a/b" the first pass takes "a" and moves `at` to 2; the second finds no slash, takes
        // "b" and sets `at` to 3, the size, which ends the loop.
        const std::string segment = dir.substr(at, slash == std::string::npos ? slash : slash - at);
        at = slash == std::string::npos ? dir.size() : slash + 1;
        constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int fd = ::openat(current.get(), segment.c_str(), flags);
        if (fd < 0 && errno == ENOENT && create) {
            // EEXIST means somebody else made the folder since the openat above, which serves as
            // well. The second openat keeps O_NOFOLLOW, so a link that appeared there is still
            // refused.
            if (::mkdirat(current.get(), segment.c_str(), 0777) != 0 && errno != EEXIST)
                return system_error("make the folder", dir, errno);
            fd = ::openat(current.get(), segment.c_str(), flags);
        }
        if (fd < 0) {
            // Kept at once, since fstatat may overwrite errno.
            const int code = errno;
            // A link to a folder fails as "not a folder": say what it is.
            struct stat info {};
            if ((code == ENOTDIR || code == ELOOP) &&
                ::fstatat(current.get(), segment.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(info.st_mode))
                return system_error("open the folder", dir, ELOOP);
            return system_error("open the folder", dir, code);
        }
        // The assignment closes the level above, which the child's descriptor does not need.
        current = unique_fd(fd);
    }
    return current;
}

noresult write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        // write may take less than asked: with 10 bytes given and 4 written, the other 6 go into
        // the next pass. The caller uses only the code of the error and adds the file's name
        // itself.
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return make_error("write", errno);
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

// A name the listing ignores (a dot file ending in .tmp), unique in this process.
std::string temporary_name() {
    // The process id keeps running processes apart and the counter keeps calls apart, across
    // threads too, as fetch_add is atomic. Process 12 gets ".vesk-12-0.tmp", then
    // ".vesk-12-1.tmp".
    static std::atomic<unsigned> counter{0};
    char name[64];
    std::snprintf(name, sizeof name, ".vesk-%ld-%u.tmp", static_cast<long>(::getpid()),
                  counter.fetch_add(1));
    return name;
}

// Puts `from` at `to` only when nothing is there; EEXIST otherwise.
int rename_no_replace(int dir, const char* from, const char* to) {
    // The result is 0 or an errno value, not -1. The kernel tests for the target and renames in
    // one step, so there is no gap in which a new file could be overwritten.
    if (::renameat2(dir, from, dir, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // File systems without the flag (some network and FUSE ones): a hard
    // link fails as well when the name exists.
    if (::linkat(dir, from, dir, to, 0) != 0)
        return errno;
    ::unlinkat(dir, from, 0);
    return 0;
}

} // namespace

std::string folder_etag(const struct stat& info) {
    // A size of 255, a time of 1 s and 5 ns and inode 16 give "ff-3b9aca05-10". Etags are compared
    // as whole strings, so another format would make those already handed out look changed.
    const long long mtime_ns =
        static_cast<long long>(info.st_mtim.tv_sec) * 1'000'000'000LL + info.st_mtim.tv_nsec;
    char etag[80];
    std::snprintf(etag, sizeof etag, "%llx-%llx-%llx",
                  static_cast<unsigned long long>(info.st_size), mtime_ns,
                  static_cast<unsigned long long>(info.st_ino));
    return etag;
}

namespace {

result<unique_fd> open_root(const std::string& root) {
    // Without O_NOFOLLOW, unlike in open_dir: the root path may itself be a link, and the ban on
    // links starts below it.
    unique_fd fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) {
        const int code = errno;
        if (code == ENOENT || code == ENOTDIR)
            return sync_error(failure::format, "the sync folder is gone: " + root, code);
        return system_error("open the sync folder", root, code);
    }
    return fd;
}

} // namespace

noresult folder_transport::check() const {
    // Opening is the whole test; the descriptor is closed again on return, and later calls open
    // the root anew.
    auto root = open_root(m_root);
    if (!root.ok())
        return root.error();
    return {};
}

result<std::vector<entry>> folder_transport::list(const std::string& dir) {
    auto root = open_root(m_root);
    if (!root.ok())
        return root.error();
    auto opened = open_dir(root.value(), dir, false);
    if (!opened.ok())
        return opened.error();
    const int dir_fd = opened.value().get();
    // closedir closes the descriptor it was given: hand it a copy.
    std::unique_ptr<DIR, dir_close> listing(::fdopendir(::fcntl(dir_fd, F_DUPFD_CLOEXEC, 0)));
    if (!listing)
        return system_error("list", dir, errno);
    std::vector<entry> entries;
    errno = 0;
    while (const dirent* item = ::readdir(listing.get())) {
        const std::string name = item->d_name;
        if (!is_valid_segment(name) || is_ignored_entry(name))
            continue;
        // Describes a link itself, not its target, so a link matches neither of the two types
        // below.
        struct stat info {};
        if (::fstatat(dir_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone meanwhile
        if (S_ISDIR(info.st_mode))
            entries.push_back({name, true, 0, ""});
        else if (S_ISREG(info.st_mode))
            entries.push_back(
                {name, false, static_cast<std::uint64_t>(info.st_size), folder_etag(info)});
        // Links and anything else are no files of ours.
    }
    return entries;
}

result<file_text> folder_transport::read(const std::string& name) {
    auto root = open_root(m_root);
    if (!root.ok())
        return root.error();
    const auto [parent, leaf] = split(name);
    auto dir = open_dir(root.value(), parent, false);
    if (!dir.ok())
        return dir.error();
    unique_fd file(::openat(dir.value().get(), leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.valid())
        return system_error("read", name, errno);
    // Taken from the open descriptor, so it describes the file being read even when a rename puts
    // another one under the name.
    struct stat before {};
    if (::fstat(file.get(), &before) != 0)
        return system_error("read", name, errno);
    if (!S_ISREG(before.st_mode))
        return sync_error(failure::io, name + " is not a file");
    if (static_cast<std::uint64_t>(before.st_size) > max_file_bytes)
        return sync_error(failure::io, name + " is larger than 256 MiB");
    file_text out;
    out.text.reserve(static_cast<std::size_t>(before.st_size));
    char buffer[65536];
    while (true) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return system_error("read", name, errno);
        }
        if (got == 0)
            break;
        out.text.append(buffer, static_cast<std::size_t>(got));
        // st_size was only the size at the start; a file that keeps growing is stopped here.
        if (out.text.size() > max_file_bytes)
            return sync_error(failure::io, name + " is larger than 256 MiB");
    }
    struct stat after {};
    if (::fstat(file.get(), &after) != 0)
        return system_error("read", name, errno);
    // Written in place while we read (a tool that does not rename): the
    // text may be half old, half new.
    if (folder_etag(before) != folder_etag(after))
        return sync_error(failure::busy, name + " changed while it was read");
    // Equal to the etag before the first read, so it names exactly the version whose text is
    // returned.
    out.etag = folder_etag(after);
    return out;
}

result<std::string> folder_transport::write(const write_request& request) {
    auto root = open_root(m_root);
    if (!root.ok())
        return root.error();
    const auto [parent, leaf] = split(request.name);
    auto dir = open_dir(root.value(), parent, true);
    if (!dir.ok())
        return dir.error();
    const int dir_fd = dir.value().get();
    // It lies in the target's own directory, so the rename stays within one file system and
    // readers of the name see the old text or the new, not a part.
    const std::string temp = temporary_name();
    unique_fd file(
        ::openat(dir_fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!file.valid())
        return system_error("write", request.name, errno);
    // Whatever fails from here on takes the temporary file away.
    const auto fail = [&](std::string_view what, int code) {
        ::unlinkat(dir_fd, temp.c_str(), 0);
        // The code was passed by value before unlinkat ran, so its own errno cannot hide the first
        // failure.
        return system_error(what, request.name, code);
    };
    if (auto written = write_all(file.get(), request.text); !written.ok())
        return fail("write", written.error().code);
    // Flushed before the rename: otherwise a power cut could leave the final name on a file whose
    // text never reached the disk.
    if (::fsync(file.get()) != 0)
        return fail("flush", errno);
    file.reset();

    // Create-only goes by the name alone and does not look at if_match.
    if (request.create) {
        if (const int code = rename_no_replace(dir_fd, temp.c_str(), leaf.c_str()); code != 0) {
            ::unlinkat(dir_fd, temp.c_str(), 0);
            if (code == EEXIST)
                return sync_error(failure::exists, request.name + " exists already", code);
            return system_error("write", request.name, code);
        }
    } else {
        // Compared as late as possible, after the slow writing and flushing. Without if_match the
        // rename replaces a file of that name whatever its version.
        if (request.if_match) {
            struct stat current {};
            if (::fstatat(dir_fd, leaf.c_str(), &current, AT_SYMLINK_NOFOLLOW) != 0) {
                const int code = errno;
                ::unlinkat(dir_fd, temp.c_str(), 0);
                if (code == ENOENT)
                    return sync_error(failure::changed, request.name + " is gone", code);
                return system_error("write", request.name, code);
            }
            if (folder_etag(current) != *request.if_match) {
                ::unlinkat(dir_fd, temp.c_str(), 0);
                return sync_error(failure::changed, request.name + " was changed meanwhile");
            }
        }
        if (::renameat(dir_fd, temp.c_str(), dir_fd, leaf.c_str()) != 0)
            return fail("write", errno);
    }
    // The rename itself must outlive a power cut.
    if (::fsync(dir_fd) != 0)
        return system_error("flush the folder of", request.name, errno);
    // Looked up after the rename, so the caller gets an etag it can pass as if_match the next
    // time.
    struct stat written {};
    if (::fstatat(dir_fd, leaf.c_str(), &written, AT_SYMLINK_NOFOLLOW) != 0)
        return system_error("write", request.name, errno);
    return folder_etag(written);
}

noresult folder_transport::remove(const std::string& name,
                                  const std::optional<std::string>& if_match) {
    auto root = open_root(m_root);
    if (!root.ok())
        return root.error();
    const auto [parent, leaf] = split(name);
    auto dir = open_dir(root.value(), parent, false);
    // A missing parent means the file is missing too, and removing what is not there counts as
    // success, even with an if_match.
    if (!dir.ok())
        return failure_of(dir.error()) == failure::not_found ? noresult() : dir.error();
    const int dir_fd = dir.value().get();
    struct stat current {};
    if (::fstatat(dir_fd, leaf.c_str(), &current, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? noresult() : system_error("delete", name, errno);
    if (S_ISDIR(current.st_mode))
        return sync_error(failure::io, name + " is a folder");
    if (if_match && folder_etag(current) != *if_match)
        return sync_error(failure::changed, name + " was changed meanwhile");
    // The file may have vanished since the fstatat above; that is still success.
    if (::unlinkat(dir_fd, leaf.c_str(), 0) != 0)
        return errno == ENOENT ? noresult() : system_error("delete", name, errno);
    // Makes the removal itself durable, as the name is an entry of the directory.
    if (::fsync(dir_fd) != 0)
        return system_error("flush the folder of", name, errno);
    return {};
}

} // namespace vesk::sync
