/*
 * Gathers texts piece by piece under an id, with one byte budget shared by the pending uploads.
 * append_piece checks a command's arguments and passes them to append; take hands the joined text
 * over once and gives its bytes back to the budget. An upload that would pass the budget loses its
 * text and leaves a mark that refuses later pieces until take or clear removes it.
 */
#include "snapshot_uploads.hpp"

namespace vesk::backup {

bool snapshot_uploads::append(std::string_view id, std::string_view piece) {
    if (m_failed.contains(id))
        return false;
    // The sum over all uploads counts, so a small piece can fail its own upload because others
    // fill the budget; reaching exactly max_total_bytes still passes.
    if (m_total + piece.size() > max_total_bytes) {
        if (const auto it = m_texts.find(id); it != m_texts.end()) {
            m_total -= it->second.size();
            m_texts.erase(it);
        }
        m_failed.emplace(id);
        return false;
    }
    auto it = m_texts.find(id);
    if (it == m_texts.end())
        it = m_texts.emplace(std::string(id), std::string()).first;
    it->second += piece;
    m_total += piece.size();
    return true;
}

std::optional<std::string> snapshot_uploads::take(std::string_view id) {
    if (const auto failed = m_failed.find(id); failed != m_failed.end()) {
        // Taking a failed upload yields nothing but frees the id, so the next append under it
        // starts a new text.
        m_failed.erase(failed);
        return std::nullopt;
    }
    const auto it = m_texts.find(id);
    if (it == m_texts.end())
        return std::nullopt;
    std::string text = std::move(it->second);
    m_texts.erase(it);
    m_total -= text.size();
    return text;
}

noresult append_piece(snapshot_uploads& uploads, const nlohmann::json& args,
                      const std::string& command, const std::string& too_much) {
    // Ids are the page's own short names; a long one is a runaway page.
    constexpr std::size_t max_upload_id = 64;
    const auto id = args.find("upload");
    const auto text = args.find("text");
    if (id == args.end() || !id->is_string() || id->get_ref<const std::string&>().empty() ||
        id->get_ref<const std::string&>().size() > max_upload_id || text == args.end() ||
        !text->is_string())
        return make_error(command + ": upload and text expected");
    if (!uploads.append(id->get_ref<const std::string&>(), text->get_ref<const std::string&>()))
        return make_error(command + ": " + too_much);
    return {};
}

void snapshot_uploads::clear() {
    m_texts.clear();
    m_failed.clear();
    m_total = 0;
}

} // namespace vesk::backup
