#pragma once
// Large document texts leave for the page in pieces: one answer of many MiB
// would hold the main loop while it is turned into a script value and sent.
// The disk worker puts a text it read here; the page takes it piece by piece
// from the main loop, each piece a short step. Thread-safe.

#include "result.hpp"

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace vesk::documents {

struct text_piece {
    std::string text;
    // The text's end: nothing of it remains.
    bool last = false;
};

class text_downloads {
  public:
    // Keeps `text` for the page; the id to ask for its pieces with.
    std::string add(std::string text);
    // The next piece of at most `max_bytes` (never cut inside a character);
    // the download ends with its last piece. An error for an unknown id.
    result<text_piece> next(std::string_view id, std::size_t max_bytes);
    // Drops every download (a page loading anew asks for everything again).
    void clear();

  private:
    struct download {
        std::string text;
        std::size_t at = 0;
    };
    std::mutex m_mutex;
    std::map<std::string, download, std::less<>> m_texts;
    unsigned m_next_id = 1;
};

// Where a piece of at most `max_bytes` starting at `at` ends: never between
// the bytes of one UTF-8 character, and always past `at` while text remains.
std::size_t piece_end(std::string_view text, std::size_t at, std::size_t max_bytes);

} // namespace vesk::documents
