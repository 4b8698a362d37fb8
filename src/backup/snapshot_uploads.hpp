#pragma once
// Large document texts arrive in pieces: one message of several MiB would
// stall the page while it is serialised, so the page sends pieces between
// other work and names the assembled text in backup_create.

#include "result.hpp"

#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace vesk::backup {

class snapshot_uploads {
  public:
    // Far above the web view's storage quota, so only a runaway page hits it.
    static constexpr std::size_t max_total_bytes = 256u << 20;

    // Appends a piece to upload `id`; false when the pieces would pass the
    // limit. A failed upload stays failed: a later piece must not make a text
    // with a hole in it look whole.
    bool append(std::string_view id, std::string_view piece);
    // The assembled text, removed from the pending ones; nothing for an unknown id.
    std::optional<std::string> take(std::string_view id);
    // Whether pieces of upload `id` passed the limit (the upload is then lost).
    bool failed(std::string_view id) const { return m_failed.contains(id); }
    // Drops everything pending (a page that went away mid-upload).
    void clear();

    std::size_t pending_bytes() const { return m_total; }

  private:
    std::map<std::string, std::string, std::less<>> m_texts;
    std::set<std::string, std::less<>> m_failed;
    std::size_t m_total = 0;
};

// A piece as a command brings it, {upload: id, text}, appended to `uploads`;
// the errors start with `command`. `too_much` says why a piece passing the
// limit is refused.
noresult append_piece(snapshot_uploads& uploads, const nlohmann::json& args,
                      const std::string& command, const std::string& too_much);

} // namespace vesk::backup
