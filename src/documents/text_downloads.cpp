/*
 * Stores texts under numbered ids and hands them out piece by piece. Each next call moves its
 * entry's offset on, and the last piece erases the entry. One mutex guards map, offsets and
 * counter.
 */
#include "text_downloads.hpp"

#include <algorithm>

namespace vesk::documents {
namespace {

bool continuation_byte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0u) == 0x80u;
}

} // namespace

std::size_t piece_end(std::string_view text, std::size_t at, std::size_t max_bytes) {
    // At least 4 bytes, the longest UTF-8 character, so a max_bytes of 0 still advances.
    const std::size_t limit = std::min(text.size(), at + std::max<std::size_t>(max_bytes, 4));
    if (limit == text.size())
        return limit;
    // A three-byte character at bytes 3 to 5 with limit 5 moves end back to 3.
    std::size_t end = limit;
    // Back to the first byte of the character the limit falls in.
    while (end > at && continuation_byte(text[end]))
        --end;
    // Only text that is not UTF-8 gets here with nothing left: cut anyway.
    return end > at ? end : limit;
}

std::string text_downloads::add(std::string text) {
    std::lock_guard lock(m_mutex);
    std::string id = "load-" + std::to_string(m_next_id++);
    m_texts[id] = download{std::move(text), 0};
    return id;
}

result<text_piece> text_downloads::next(std::string_view id, std::size_t max_bytes) {
    std::lock_guard lock(m_mutex);
    const auto it = m_texts.find(id);
    if (it == m_texts.end())
        return make_error("no download " + std::string(id));
    download& current = it->second;
    const std::size_t end = piece_end(current.text, current.at, max_bytes);
    text_piece piece{current.text.substr(current.at, end - current.at), end == current.text.size()};
    current.at = end;
    // Erasing destroys current, so piece holds its own copy; the id is unknown afterwards.
    if (piece.last)
        m_texts.erase(it);
    return piece;
}

void text_downloads::clear() {
    std::lock_guard lock(m_mutex);
    m_texts.clear();
}

} // namespace vesk::documents
