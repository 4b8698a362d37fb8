/*
 * Loads a file's bytes under a size limit, and checks a backup's text with a streaming JSON parse.
 * The scan follows only the nesting depth and the current keys, so memory use does not grow with a
 * tree of the documents. A document of the wrong kind sets a flag while parsing goes on, and
 * scan_backup looks at the flags once the whole text has parsed. The two functions share no state;
 * the caller passes the text from one to the other.
 */
#include "backup_file.hpp"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk::backup {
namespace {

error_info errno_error(const std::string& what, int code) {
    return make_error(what + ": " + std::strerror(code), code);
}

// Closes the descriptor however the read ends.
struct fd_guard {
    int fd;
    ~fd_guard() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Counts the entries of each top-level list and reads the header's time,
// without building the document in memory.
class backup_scan : public nlohmann::json_sax<nlohmann::json> {
  public:
    backup_contents contents;
    bool has_header = false;
    bool top_is_object = false;
    // Kept as a flag instead of ending the parse, so that scan_backup can tell a torn text from a
    // whole one with a misplaced document.
    bool wrong_kind = false;

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t n) override { return time(n) && value(); }
    // The parser reports non-negative integers here, so this is how "written" normally arrives. A
    // number too large for the signed type turns negative in the cast, and time() then ignores it.
    bool number_unsigned(number_unsigned_t n) override {
        return time(static_cast<number_integer_t>(n)) && value();
    }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    // In {"backup":{"written":5}} the key at depth 1 sets the section and the one at depth 2 the
    // header key, so 5 is taken as the time. Deeper keys change neither.
    bool key(string_t& k) override {
        if (m_depth == 1)
            m_section = k;
        else if (m_depth == 2 && m_section == "backup")
            m_header_key = k;
        return true;
    }
    bool start_object(std::size_t) override { return open(false); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(true); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    std::size_t m_depth = 0;
    std::string m_section;
    std::string m_header_key;

    // The counter of the current section, or null where nothing is counted. Sections without one,
    // such as "trash", may hold a value of whatever kind.
    std::optional<std::size_t>* list_count() {
        if (m_section == "todoList")
            return &contents.cards;
        if (m_section == "notes")
            return &contents.notes;
        if (m_section == "plans")
            return &contents.plans;
        return nullptr;
    }

    bool time(number_integer_t n) {
        if (m_depth == 2 && m_section == "backup" && m_header_key == "written" && n >= 0)
            contents.written_ms = static_cast<std::int64_t>(n);
        return true;
    }
    bool value() {
        if (m_depth == 0)
            return false; // a bare number or text is no backup
        // A scalar directly under one of these keys, null included, stands where a list or an
        // object must be.
        if (m_depth == 1 &&
            (list_count() || m_section == "systemSettings" || m_section == "backup"))
            wrong_kind = true;
        if (m_depth == 2)
            count();
        return true;
    }
    void count() {
        // A counter has a value only once its array has opened. For "notes":[1,{"a":2}] the array
        // sets 0, the 1 and the object each add one at depth 2, and the inner 2 at depth 3 is
        // passed over: the count is 2.
        if (auto* counter = list_count(); counter && counter->has_value())
            ++**counter;
    }
    bool open(bool array) {
        if (m_depth == 0) {
            top_is_object = !array;
        } else if (m_depth == 1) {
            if (m_section == "backup")
                has_header = !array;
            if (auto* counter = list_count()) {
                // A repeated key starts its count afresh, so the last list of that name is the one
                // counted.
                if (array)
                    *counter = 0;
                else
                    wrong_kind = true;
            }
            if (m_section == "systemSettings" && array)
                wrong_kind = true;
        } else if (m_depth == 2) {
            count();
        }
        // Raised last, so the tests above see the depth the container stands at, not the depth of
        // its contents.
        ++m_depth;
        return true;
    }
    bool close() {
        --m_depth;
        return true;
    }
};

} // namespace

result<std::string> read_regular_file(const std::string& path, std::uint64_t limit) {
    // O_NONBLOCK: opening a pipe for reading would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        // With O_NOFOLLOW, open fails this way when the last part of the path is a symbolic link.
        if (code == ELOOP)
            return make_error("not a regular file: " + path, code);
        return errno_error("cannot open " + path, code);
    }
    fd_guard guard{fd};
    struct stat info {};
    // Asks the open descriptor, not the path, so the file examined is the very file read below
    // even if the name is replaced meanwhile.
    if (::fstat(fd, &info) != 0)
        return errno_error("cannot read " + path, errno);
    if (!S_ISREG(info.st_mode))
        return make_error("not a regular file: " + path);
    if (static_cast<std::uint64_t>(info.st_size) > limit)
        return make_error("too large for a backup: " + path);
    std::string text;
    text.resize(static_cast<std::size_t>(info.st_size));
    std::size_t filled = 0;
    // One byte more than the size said: a file that grew meanwhile is refused.
    for (;;) {
        // With a limit of 10 and a file of 10 bytes, the full buffer grows to 11 and a read of 0
        // ends the loop; an eleventh byte would fill it and be refused.
        if (filled == text.size()) {
            if (text.size() > limit)
                return make_error("too large for a backup: " + path);
            text.resize(text.size() + 1);
        }
        const ssize_t n = ::read(fd, text.data() + filled, text.size() - filled);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno_error("cannot read " + path, errno);
        }
        if (n == 0)
            break;
        filled += static_cast<std::size_t>(n);
    }
    // Cuts off the spare byte, and the unread tail if the file shrank after its size was taken.
    text.resize(filled);
    return text;
}

result<backup_contents> scan_backup(std::string_view text) {
    backup_scan scan;
    // The parse is strict, so text after the closing brace fails as well.
    if (!nlohmann::json::sax_parse(text, &scan))
        return make_error("not a whole backup (the file is torn or not JSON)");
    if (!scan.top_is_object || !scan.has_header)
        return make_error("not a backup of this app");
    if (scan.wrong_kind)
        return make_error("a document of the backup is not of its kind");
    return scan.contents;
}

} // namespace vesk::backup
