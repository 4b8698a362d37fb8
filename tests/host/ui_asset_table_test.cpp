// Checks the table compiled from the real UI build output.
#include "assets/asset_server.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace vesk::assets;

TEST(ui_asset_table, every_entry_decodes_and_keys_are_unique) {
    const auto table = ui_asset_table();
    // An empty table would let the loop below pass without checking anything.
    ASSERT_FALSE(table.empty());
    std::set<std::string_view> keys;
    for (const auto& entry : table) {
        SCOPED_TRACE(std::string(entry.key));
        // insert reports false for a key that is already there, so a duplicate fails on its second
        // appearance.
        EXPECT_TRUE(keys.insert(entry.key).second);
        // Keys are compared with request paths, which begin with a slash.
        EXPECT_EQ(entry.key.front(), '/');
        EXPECT_TRUE(brotli_decode(entry.data).has_value());
    }
}

TEST(ui_asset_table, document_sound_and_icon_are_served) {
    const auto table = ui_asset_table();
    const auto document = serve(table, "/");
    EXPECT_EQ(document.content_type, "text/html");
    // The body is a sequence of bytes; copying it into a string makes it searchable.
    const std::string html(document.body.begin(), document.body.end());
    EXPECT_NE(html.find("<html lang=\"en\">"), std::string::npos);
    EXPECT_NE(html.find("<title>vesk sticky note</title>"), std::string::npos);
    EXPECT_NE(html.find("<div id=\"app\"></div>"), std::string::npos);
    EXPECT_NE(html.find("type=\"module\" crossorigin"), std::string::npos);
    EXPECT_NE(html.find("rel=\"icon\" type=\"image/svg+xml\" href=\"/vesk-logo.svg\""),
              std::string::npos);

    const auto sound = serve(table, "/sounds/dingdong.wav");
    EXPECT_EQ(sound.content_type, "audio/x-wav");
    // The exact length shows that the body is the complete decoded sound, not the compressed data
    // in the table.
    EXPECT_EQ(sound.body.size(), 175'538u);

    EXPECT_EQ(serve(table, "/vesk-logo.svg").content_type, "image/svg+xml");
    // A page path has to give the same document as "/", so that opening or reloading it works.
    EXPECT_EQ(serve(table, "/todo").body, document.body);
}
