#pragma once
// Answers requests of the UI origin from the compiled-in asset table. No GTK
// here: the platform layer only copies the answer into the engine's response.

#include "asset_table.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::assets {

// Request path (without query or fragment) → the path P of the lookup, or
// the key itself: see request_key().
std::string request_path(std::string_view raw_path);
std::string request_key(std::string_view path);

// Decompresses one Brotli stream; nothing when the data is not a valid stream.
std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> data);

// Looks a key up and decompresses it; nothing when absent or undecodable.
std::optional<std::vector<std::uint8_t>> lookup_asset(std::span<const asset_entry> table,
                                                      std::string_view key);

std::string_view sniff_content_type(std::string_view requested_path,
                                    std::span<const std::uint8_t> body);

// The policy of every UI document: everything comes from the UI origin, so
// markup that got into the page by some fault can neither run script nor
// load or send anything elsewhere. Styles allow inline rules because the
// formula renderer sizes its glyphs with style attributes and each diagram
// carries its own style element; CSS cannot run script, and img-src keeps
// url() inside the app.
inline constexpr std::string_view content_security_policy =
    "default-src 'none'; "
    "script-src 'self' vesk://localhost; "
    "style-src 'self' vesk://localhost 'unsafe-inline'; "
    "font-src 'self' vesk://localhost; "
    "img-src 'self' vesk://localhost data:; "
    "media-src 'self' vesk://localhost blob:; "
    "connect-src 'self' vesk://localhost; "
    "frame-src 'none'; child-src 'none'; worker-src 'none'; object-src 'none'; "
    "manifest-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

struct response {
    int status = 200;
    std::string content_type;
    std::vector<std::uint8_t> body;
    std::string allow_origin; // Access-Control-Allow-Origin
    // Content-Security-Policy; set for documents, empty for other assets.
    std::string security_policy;
};

response serve(std::span<const asset_entry> table, std::string_view raw_path);

} // namespace vesk::assets
