/*
 * Keeps each document as one JSON file in a folder and measures the space used. Every change goes
 * through replace_file with a shared temporary prefix, so readers see a whole old or whole new
 * file. write() and mark_moved_in() first make sure the folder exists, which also sweeps up
 * leftover temporaries once per object. Failures carry an errno, which refusal_of() and
 * refusal_name() turn into the reason the page receives.
 */
#include "document_folder.hpp"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vesk::documents {
namespace fs = std::filesystem;
namespace {

// Writing and sweeping must use the same prefix, or temporaries left by a crash would never be
// found.
constexpr std::string_view temp_prefix = ".document-";
constexpr std::string_view marker_name = ".moved-in";

// Counts regular files directly in the folder and does not descend into subfolders. A folder that
// cannot be listed, such as one not created yet, counts as 0.
std::uint64_t folder_bytes(const std::string& folder) {
    std::uint64_t total = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code file_ec;
        if (it->is_regular_file(file_ec))
            total += it->file_size(file_ec);
    }
    return total;
}

} // namespace

// Groups errno values by what the user can do about them; a code not listed here is reported as
// io.
refusal refusal_of(int code) {
    switch (code) {
    case ENOSPC:
    case EDQUOT:
        return refusal::no_space;
    case EROFS:
    case EACCES:
    case EPERM:
        return refusal::read_only;
    case EFBIG:
        return refusal::too_large;
    default:
        return refusal::io;
    }
}

// These words go out in the answer to document_write, so changing one changes what the page has to
// recognise.
std::string_view refusal_name(refusal reason) {
    switch (reason) {
    case refusal::no_space:
        return "no_space";
    case refusal::read_only:
        return "read_only";
    case refusal::too_large:
        return "too_large";
    case refusal::io:
    default:
        return "io";
    }
}

std::string kept_aside_name(std::string_view name, std::int64_t unix_ms) {
    // Seconds and milliseconds are split so the stamp keeps both: for notes and 5123 the name is
    // notes.unreadable-1970-01-01T00-00-05-123Z.json. Dashes stand where a time normally has
    // colons.
    const std::time_t seconds = static_cast<std::time_t>(unix_ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d-%02d-%02d-%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(unix_ms % 1000));
    return std::string(name) + ".unreadable-" + stamp + ".json";
}

document_folder::document_folder(std::string folder, file_calls calls)
    : m_folder(std::move(folder)), m_calls(std::move(calls)) {}

std::string document_folder::path_of(std::string_view name) const {
    return (fs::path(m_folder) / (std::string(name) + ".json")).string();
}

noresult document_folder::ensure_folder() {
    std::error_code ec;
    fs::create_directories(m_folder, ec);
    if (ec)
        return make_error("cannot create " + m_folder + ": " + ec.message(), ec.value());
    // The sweep removes any file with the prefix and the temporary suffix, so it must not run
    // while a replace_file in this folder is under way. It runs once, before the write that asked
    // for the folder.
    if (!m_cleaned) {
        // Left behind by a write that a crash cut short.
        remove_stale_temporaries(m_folder, temp_prefix);
        m_cleaned = true;
    }
    return {};
}

result<std::size_t> document_folder::write(std::string_view name, std::string_view text) {
    // Checked before anything touches the disk, so an oversized text leaves the old file as it
    // was. A text of exactly max_document_bytes is accepted.
    if (text.size() > max_document_bytes)
        return make_error("the document is larger than 256 MiB", EFBIG);
    if (auto made = ensure_folder(); !made.ok())
        return made.error();
    if (auto written = replace_file(path_of(name), text, temp_prefix, m_calls); !written.ok())
        return written.error();
    return text.size();
}

result<std::optional<std::string>> document_folder::read(std::string_view name) const {
    const std::string path = path_of(name);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is a normal state and gives an empty optional; an existing but empty file
        // gives an empty string instead.
        if (errno == ENOENT)
            return std::optional<std::string>();
        return make_error("cannot open " + path + ": " + std::strerror(errno), errno);
    }
    std::string text;
    struct stat info {};
    // The size only serves to reserve memory. The loop below reads to the end of the file,
    // whatever fstat said.
    if (::fstat(fd, &info) == 0 && info.st_size > 0)
        text.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Saved before close(), which may overwrite errno.
            const int code = errno;
            ::close(fd);
            return make_error("cannot read " + path + ": " + std::strerror(code), code);
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return std::optional<std::string>(std::move(text));
}

// A check that fails also counts as not there, since the error code is dropped.
bool document_folder::exists(std::string_view name) const {
    std::error_code ec;
    return fs::exists(path_of(name), ec);
}

result<std::optional<std::string>> document_folder::keep_aside(std::string_view name,
                                                               std::int64_t now_ms) {
    // This makes a copy: the original file stays where it is. No ensure_folder() is needed, as a
    // successful read shows that the folder exists.
    auto text = read(name);
    if (!text.ok())
        return text.error();
    if (!text.value())
        return std::optional<std::string>();
    std::string kept = kept_aside_name(name, now_ms);
    std::error_code ec;
    // Two copies within one millisecond must not share a file.
    while (fs::exists(fs::path(m_folder) / kept, ec))
        kept = kept_aside_name(name, ++now_ms);
    if (auto written =
            replace_file((fs::path(m_folder) / kept).string(), *text.value(), temp_prefix, m_calls);
        !written.ok())
        return written.error();
    return std::optional<std::string>(kept);
}

bool document_folder::moved_in() const {
    std::error_code ec;
    // Only the marker's existence counts; its content is never read.
    return fs::exists(fs::path(m_folder) / marker_name, ec);
}

noresult document_folder::mark_moved_in() {
    if (auto made = ensure_folder(); !made.ok())
        return made;
    // Going through replace_file means success is reported only once the marker has been flushed
    // to disk.
    return replace_file((fs::path(m_folder) / marker_name).string(), "1\n", temp_prefix, m_calls);
}

std::uint64_t document_folder::total_bytes() const {
    return folder_bytes(m_folder);
}

result<storage_figures> measure_storage(const std::string& data_folder,
                                        const std::string& documents_folder,
                                        const std::string& backups_folder) {
    struct statvfs fs_info {};
    // The data folder must exist, since its file system is the one measured; without it there are
    // no figures at all.
    if (::statvfs(data_folder.c_str(), &fs_info) != 0)
        return make_error("cannot measure " + data_folder, errno);
    storage_figures figures;
    figures.data_bytes = folder_bytes(documents_folder);
    figures.backup_bytes = folder_bytes(backups_folder);
    // f_bavail counts the blocks open to ordinary users, without those reserved for root. Blocks
    // are in units of f_frsize, so 1000 blocks of 4096 give 4096000 bytes; the cast makes the
    // product 64 bits wide.
    figures.free_bytes = static_cast<std::uint64_t>(fs_info.f_bavail) * fs_info.f_frsize;
    figures.total_bytes = static_cast<std::uint64_t>(fs_info.f_blocks) * fs_info.f_frsize;
    return figures;
}

} // namespace vesk::documents
