#include "assets/asset_server.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vesk::assets;

namespace {

std::vector<std::uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

std::vector<std::uint8_t> compress(std::string_view text) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                      reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                                      out.data()));
    out.resize(size);
    return out;
}

std::string wave_bytes() {
    std::string wav = "RIFF\x24\x00\x00\x00WAVEfmt ";
    wav.append(32, '\x01');
    return wav;
}

const std::string index_html =
    "<!doctype html>\n<html lang=\"en\"><head><title>vesk sticky note</title></head>"
    "<body><div id=\"app\"></div></body></html>";

// A small table shaped like the real build output, plus entries that
// exercise the lookup rules.
struct fixture_table {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> storage{
        {"/index.html", compress(index_html)},
        {"/assets/index-abc.js", compress("export const x = 1;")},
        {"/assets/index-abc.css", compress("body{margin:0}")},
        {"/sounds/dingdong.wav", compress(wave_bytes())},
        {"/vesk-logo.svg", compress("<svg xmlns=\"http://www.w3.org/2000/svg\"/>")},
        {"/data.json", compress("{\"a\":1}")},
        {"/docs.html", compress("<!DOCTYPE html><p>docs</p>")},
        {"/guide/index.html", compress("<html><p>guide</p></html>")},
        {"/broken.js", bytes("this is not a brotli stream")},
        {"/notes.txt", compress("plain words")},
        {"/中文.css", compress("p{}")},
    };
    std::vector<asset_entry> entries;
    fixture_table() {
        for (const auto& [key, data] : storage)
            entries.push_back({key, data});
    }
};

const fixture_table& table() {
    static const fixture_table t;
    return t;
}

std::string text_of(const response& r) {
    return {r.body.begin(), r.body.end()};
}

} // namespace

TEST(request_mapping, forms_keys_from_request_paths) {
    struct case_t {
        const char* raw;
        const char* key;
    };
    const case_t cases[] = {
        // Root and trailing slash
        {"/", "/index.html"},
        {"", "/index.html"},
        {"/index.html/", "/index.html"},
        {"/plans/", "/plans"},
        // Percent-decoding happens before splitting
        {"/sounds%2Fdingdong.wav", "/sounds/dingdong.wav"},
        {"/%E4%B8%AD%E6%96%87.css", "/中文.css"},
        // Backslashes separate segments; empty and "." segments are dropped
        {"/a\\b//c/./d", "/a/b/c/d"},
        {"/%5Cassets%5Cx.js", "/assets/x.js"},
        // ".." is kept, so it matches nothing
        {"/assets/../index.html", "/assets/../index.html"},
        // Invalid UTF-8 becomes U+FFFD; invalid escapes stay as written
        {"/%FF.js", "/\xEF\xBF\xBD.js"},
        {"/%zz%4", "/%zz%4"},
        // Only one leading and one trailing "/" are removed by the path step
        {"//x//", "/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(request_key(request_path(c.raw)), c.key);
    }
}

TEST(request_mapping, empty_path_names_the_document) {
    EXPECT_EQ(request_path("/"), "index.html");
    EXPECT_EQ(request_path(""), "index.html");
}

TEST(serving, answers_every_path_with_the_right_asset_and_type) {
    struct case_t {
        const char* path;
        const char* content_type;
        const char* body_starts;
    };
    const case_t cases[] = {
        // The document, under its own name and as the fallback of routes
        {"/", "text/html", "<!doctype html>"},
        {"/index.html", "text/html", "<!doctype html>"},
        {"/index.html/", "text/html", "<!doctype html>"},
        {"/todo", "text/html", "<!doctype html>"},
        {"/notes", "text/html", "<!doctype html>"},
        {"/plans/", "text/html", "<!doctype html>"},
        {"/system-settings", "text/html", "<!doctype html>"},
        // Typed by extension
        {"/assets/index-abc.css", "text/css", "body"},
        {"/assets/index-abc.js", "text/javascript", "export"},
        {"/data.json", "application/json", "{"},
        {"/vesk-logo.svg", "image/svg+xml", "<svg"},
        {"/中文.css", "text/css", "p{}"},
        // The sound by its RIFF/WAVE bytes, also behind an encoded slash
        {"/sounds/dingdong.wav", "audio/x-wav", "RIFF"},
        {"/sounds%2Fdingdong.wav", "audio/x-wav", "RIFF"},
        // Unknown extensions are served as HTML
        {"/notes.txt", "text/html", "plain"},
        // ".html" and "/index.html" candidates
        {"/docs", "text/html", "<!DOCTYPE html><p>docs"},
        {"/guide", "text/html", "<html><p>guide"},
        {"/guide/", "text/html", "<html><p>guide"},
        // A missing script gets the document as HTML, which no engine runs as a module
        {"/assets/missing-1234.js", "text/html", "<!doctype html>"},
        // ".." is not resolved: the document answers
        {"/assets/../sounds/dingdong.wav", "text/html", "<!doctype html>"},
        // A corrupt entry counts as absent
        {"/broken.js", "text/html", "<!doctype html>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto r = serve(table().entries, c.path);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.content_type, c.content_type);
        EXPECT_EQ(text_of(r).rfind(c.body_starts, 0), 0u) << text_of(r).substr(0, 40);
        EXPECT_EQ(r.allow_origin, "vesk://localhost");
        // Every document carries the policy; scripts, styles and sounds need none.
        EXPECT_EQ(r.security_policy.empty(), r.content_type != "text/html");
    }
}

TEST(serving, document_policy_keeps_everything_inside_the_ui_origin) {
    const std::string policy = serve(table().entries, "/").security_policy;
    const char* directives[] = {
        "default-src 'none'",
        "script-src 'self' vesk://localhost;", // no inline script, no eval
        "img-src 'self' vesk://localhost data:;",
        "frame-src 'none'",
        "child-src 'none'",
        "object-src 'none'",
        "base-uri 'none'",
        "form-action 'none'",
    };
    for (const char* directive : directives) {
        SCOPED_TRACE(directive);
        EXPECT_NE(policy.find(directive), std::string::npos) << policy;
    }
    EXPECT_EQ(policy.find("unsafe-eval"), std::string::npos);
    EXPECT_EQ(policy.find("http"), std::string::npos);
    EXPECT_EQ(policy.find('*'), std::string::npos);
}

TEST(serving, sound_comes_back_byte_exact) {
    const auto r = serve(table().entries, "/sounds/dingdong.wav");
    EXPECT_EQ(text_of(r), wave_bytes());
}

TEST(serving, missing_document_is_a_404_not_a_crash) {
    const std::vector<std::uint8_t> css = compress("a{}");
    const std::vector<asset_entry> no_document{{"/a.css", css}};
    EXPECT_EQ(serve(no_document, "/").status, 404);
    EXPECT_EQ(serve(no_document, "/a.css").content_type, "text/css");
}

TEST(brotli, rejects_truncated_and_trailing_data) {
    auto packed = compress(std::string(5000, 'x') + "tail");
    ASSERT_TRUE(brotli_decode(packed).has_value());
    EXPECT_EQ(brotli_decode(packed)->size(), 5004u);

    auto truncated = packed;
    truncated.resize(truncated.size() / 2);
    EXPECT_FALSE(brotli_decode(truncated).has_value());

    auto trailing = packed;
    trailing.push_back(0x42);
    EXPECT_FALSE(brotli_decode(trailing).has_value());

    EXPECT_FALSE(brotli_decode(bytes("garbage")).has_value());
}

TEST(brotli, decodes_output_much_larger_than_input) {
    // Highly compressible data grows far past the first output guess.
    const std::string big(3'000'000, 'a');
    const auto decoded = brotli_decode(compress(big));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->size(), big.size());
}

TEST(content_type, html_is_sniffed_by_content) {
    using namespace std::string_literals;
    struct case_t {
        const char* path;
        std::string body;
        const char* type;
    };
    const case_t cases[] = {
        {"/x.js", "  \n<!DOCTYPE html>", "text/html"},
        {"/x.css", "<HTML>", "text/html"},
        {"/x.json", "<!-- c -->", "text/html"},
        {"/x.js", "<html-like>", "text/javascript"}, // a tag name must end with " " or ">"
        {"/x.svg", "<svg/>", "image/svg+xml"},
        {"/x.MJS", "export {}", "text/javascript"},
        {"/x", "RIFF\0\0\0\0WAVEfmt "s, "audio/x-wav"},
        {"/x.wav", "RIFF\0\0\0\0AVI LIST"s, "audio/x-wav"}, // not WAVE: typed by extension
        {"/x.avi", "RIFF\0\0\0\0AVI LIST"s, "text/html"},
        {"/noext", "data", "text/html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(sniff_content_type(c.path, bytes(c.body)), c.type);
    }
}
