#pragma once
// The documents the page may store through the host, one line each. Any
// other name is refused, so a name can never reach a path of its own.

#include <algorithm>
#include <array>
#include <string_view>

namespace vesk::documents {

// The sync item tables are kept in sixteen shards, `syncItems0` to `syncItemsf`.
inline constexpr std::array<std::string_view, 24> document_names = {
    "systemSettings",  "notes",      "todoList",   "plans",      "trash",      "reminderLog",
    "reminderSnoozes", "syncState",  "syncItems0", "syncItems1", "syncItems2", "syncItems3",
    "syncItems4",      "syncItems5", "syncItems6", "syncItems7", "syncItems8", "syncItems9",
    "syncItemsa",      "syncItemsb", "syncItemsc", "syncItemsd", "syncItemse", "syncItemsf",
};

inline bool is_document_name(std::string_view name) {
    return std::find(document_names.begin(), document_names.end(), name) != document_names.end();
}

} // namespace vesk::documents
