/*
 * Answers a request path with a status, a content type and a decompressed body taken from a table
 * of Brotli streams. serve() drives the rest: it decodes the path, derives four candidate keys and
 * takes the first whose entry exists and decompresses. The type is judged from the body first and
 * from the extension of the requested path second, and a body judged to be HTML also gets the
 * security policy. No state is kept between calls. Lookup failures travel as empty optionals, so a
 * corrupt entry is passed over just like an absent one.
 */
#include "asset_server.hpp"

#include "../app_identity.hpp"

#include <algorithm>
#include <array>
#include <brotli/decode.h>
#include <cctype>
#include <memory>

namespace vesk::assets {
namespace {

// The -1 for a non-digit keeps it apart from the valid value 0.
int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes in a single pass, so "%2541" becomes "%41" and not "A". A malformed escape such as "%zz"
// is kept as it stands. The result can hold arbitrary bytes, which is why request_path() repairs
// the UTF-8 afterwards.
std::string percent_decode(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        // i + 2 is the index of the second digit, so it must lie inside the input. "%41" passes
        // and gives 4 * 16 + 1 = 65, the letter A, while a cut-off "%4" is copied literally.
        if (in[i] == '%' && i + 2 < in.size()) {
            const int hi = hex_value(in[i + 1]);
            const int lo = hex_value(in[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(in[i]);
    }
    return out;
}

// Length of the valid UTF-8 sequence at s[i], or the number of bytes that
// form the maximal invalid prefix (negated) so the caller can replace them.
int utf8_sequence(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80)
        return 1;
    int need = 0;
    // These bounds apply to the second byte only; later bytes use the full 0x80 to 0xBF range. The
    // special lead bytes narrow them: 0xE0 and 0xF0 to refuse overlong forms, 0xED to refuse
    // surrogates, and 0xF4 to refuse code points above U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        if (c == 0xE0)
            lo = 0xA0;
        if (c == 0xED)
            hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3;
        if (c == 0xF0)
            lo = 0x90;
        if (c == 0xF4)
            hi = 0x8F;
    } else {
        // A stray continuation byte, or a lead byte that no valid sequence can start with.
        return -1;
    }
    // On failure k counts the lead byte and the continuation bytes accepted so far, not the
    // offending one. For E2 82 41 the third byte fails at k = 2, so two bytes are replaced and the
    // 41 is read again as a plain "A".
    for (int k = 1; k <= need; ++k) {
        if (i + k >= s.size())
            return -k;
        const unsigned char cc = b(i + k);
        const unsigned char min = k == 1 ? lo : 0x80;
        const unsigned char max = k == 1 ? hi : 0xBF;
        if (cc < min || cc > max)
            return -k;
    }
    return need + 1;
}

std::string replace_invalid_utf8(std::string_view s) {
    static constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(s.size());
    // utf8_sequence() never returns 0, so each turn moves forward. One replacement character
    // stands for a whole invalid prefix, not for each of its bytes.
    for (std::size_t i = 0; i < s.size();) {
        const int n = utf8_sequence(s, i);
        if (n > 0) {
            out.append(s.substr(i, n));
            i += n;
        } else {
            out.append(replacement);
            i += -n;
        }
    }
    return out;
}

// Only the text is folded to upper case, so the prefix must already be written in upper case.
bool starts_with_ci(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    }
    return true;
}

// The HTML patterns of the WHATWG MIME sniffing algorithm: after leading
// white space, a tag name followed by a space or ">".
bool sniffs_as_html(std::span<const std::uint8_t> body) {
    std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
    const auto start = text.find_first_not_of("\t\n\f\r ");
    if (start == std::string_view::npos)
        return false;
    text.remove_prefix(start);
    static constexpr std::array<std::string_view, 17> patterns{"<!DOCTYPE HTML",
                                                               "<HTML",
                                                               "<HEAD",
                                                               "<SCRIPT",
                                                               "<IFRAME",
                                                               "<H1",
                                                               "<DIV",
                                                               "<FONT",
                                                               "<TABLE",
                                                               "<A",
                                                               "<STYLE",
                                                               "<TITLE",
                                                               "<B",
                                                               "<BODY",
                                                               "<BR",
                                                               "<P",
                                                               "<!--"};
    for (const auto pattern : patterns) {
        // A tag that ends exactly at the end of the body does not count, because the byte after it
        // has to be looked at.
        if (!starts_with_ci(text, pattern) || text.size() <= pattern.size())
            continue;
        const char next = text[pattern.size()];
        // This check keeps short patterns from matching longer names: "<B" fits the start of
        // "<BODY>", but the next byte is "O", so the search goes on to "<BODY".
        if (next == ' ' || next == '>')
            return true;
    }
    return false;
}

bool is_riff_wave(std::span<const std::uint8_t> body) {
    static constexpr std::array<std::uint8_t, 4> riff{'R', 'I', 'F', 'F'};
    static constexpr std::array<std::uint8_t, 4> wave{'W', 'A', 'V', 'E'};
    // Bytes 4 to 7 hold the chunk size, which varies and is not compared. The 12-byte minimum
    // covers both tags and that field.
    return body.size() >= 12 && std::equal(riff.begin(), riff.end(), body.begin()) &&
           std::equal(wave.begin(), wave.end(), body.begin() + 8);
}

std::string lower(std::string_view s) {
    std::string out{s};
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can have.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Extensions are stored in lower case and without the dot, the form that lower(extension_of())
// yields.
struct extension_type {
    std::string_view extension;
    std::string_view content_type;
};

// Types for the kinds of files a UI build produces; anything else is served
// as HTML.
constexpr std::array<extension_type, 16> extension_types{{
    {"css", "text/css"},
    {"html", "text/html"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"json", "application/json"},
    {"svg", "image/svg+xml"},
    {"wav", "audio/x-wav"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"ico", "image/x-icon"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},
    {"wasm", "application/wasm"},
}};

std::string_view extension_of(std::string_view path) {
    // The folder part is cut off first, so a dot in a folder name is not mistaken for an
    // extension: "v1.2/readme" has none, and "a.tar.gz" gives "gz".
    const auto slash = path.find_last_of("/\\");
    const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
}

} // namespace

std::string request_path(std::string_view raw_path) {
    // Done before decoding, so only a literal slash is dropped here and not an encoded "%2F".
    // "/notes/" ends up as "notes", and "/" becomes empty and so "index.html".
    if (!raw_path.empty() && raw_path.back() == '/')
        raw_path.remove_suffix(1);
    std::string path = replace_invalid_utf8(percent_decode(raw_path));
    if (path.empty())
        return "index.html";
    if (path.front() == '/')
        path.erase(0, 1);
    return path;
}

// Rebuilds the path in the form of the table keys, with one leading slash and no empty or "."
// segments: "a//./b" becomes "/a/b". A ".." segment is kept as an ordinary name and is not
// resolved.
std::string request_key(std::string_view path) {
    std::string key;
    std::size_t begin = 0;
    while (begin <= path.size()) {
        auto end = path.find_first_of("/\\", begin);
        if (end == std::string_view::npos)
            end = path.size();
        const auto segment = path.substr(begin, end - begin);
        if (!segment.empty() && segment != ".") {
            key += '/';
            key += segment;
        }
        // After the last segment this moves begin past path.size(), which ends the loop.
        begin = end + 1;
    }
    return key.empty() ? "/" : key;
}

std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> data) {
    const std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!state)
        return std::nullopt;
    std::vector<std::uint8_t> out;
    // Four times the input is a first guess. The 1024 floor also keeps the size above zero,
    // without which the doubling below could never grow the buffer.
    out.resize(std::max<std::size_t>(data.size() * 4, 1024));
    const std::uint8_t* next_in = data.data();
    std::size_t avail_in = data.size();
    std::size_t written = 0;
    for (;;) {
        // Recomputed on each turn because resize() may have moved the buffer. The input pointer
        // and count carry over, so decoding resumes where it stopped.
        std::uint8_t* next_out = out.data() + written;
        std::size_t avail_out = out.size() - written;
        const auto result = BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in,
                                                          &avail_out, &next_out, nullptr);
        written = out.size() - avail_out;
        if (result == BROTLI_DECODER_RESULT_SUCCESS) {
            // Bytes after the end of the stream mean the entry is corrupt.
            if (avail_in != 0)
                return std::nullopt;
            out.resize(written);
            return out;
        }
        if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
            out.resize(out.size() * 2);
            continue;
        }
        return std::nullopt; // error, or input ended inside the stream
    }
}

std::optional<std::vector<std::uint8_t>> lookup_asset(std::span<const asset_entry> table,
                                                      std::string_view key) {
    // A linear scan with an exact, case-sensitive comparison; the table needs no particular order.
    const auto it = std::find_if(table.begin(), table.end(),
                                 [&](const asset_entry& entry) { return entry.key == key; });
    if (it == table.end())
        return std::nullopt;
    return brotli_decode(it->data);
}

std::string_view sniff_content_type(std::string_view requested_path,
                                    std::span<const std::uint8_t> body) {
    // The body is judged before the name because serve() may answer with a different file than the
    // one asked for. If "/missing.js" falls back to the start page, its opening markup makes it
    // text/html and not a script.
    if (sniffs_as_html(body))
        return "text/html";
    if (is_riff_wave(body))
        return "audio/x-wav";
    const std::string extension = lower(extension_of(requested_path));
    for (const auto& [ext, type] : extension_types) {
        if (ext == extension)
            return type;
    }
    return "text/html";
}

response serve(std::span<const asset_entry> table, std::string_view raw_path) {
    const std::string path = request_path(raw_path);
    // For "/notes" the keys are "/notes", "/notes.html", "/notes/index.html" and finally
    // "/index.html", so an unknown path opens the UI document.
    const std::array<std::string, 4> candidates{request_key(path), request_key(path + ".html"),
                                                request_key(path + "/index.html"), "/index.html"};
    response answer;
    // Set before the search, so the 404 answer carries it too.
    answer.allow_origin = std::string(identity::ui_origin);
    for (const auto& key : candidates) {
        if (auto body = lookup_asset(table, key)) {
            answer.content_type = std::string(sniff_content_type(path, *body));
            if (answer.content_type == "text/html")
                answer.security_policy = std::string(content_security_policy);
            // Moved only after the type has been judged, since that reads the body.
            answer.body = std::move(*body);
            return answer;
        }
    }
    // Only reached when the UI document itself is missing or corrupt.
    answer.status = 404;
    answer.content_type = "text/plain";
    return answer;
}

} // namespace vesk::assets
