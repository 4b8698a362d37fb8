/*
 * Checks that data_folder_path joins an absolute base and the application identifier with exactly
 * one slash, however many the base ends in, and gives nullopt for an empty or relative base.
 */
#include "data_folder.hpp"

#include <gtest/gtest.h>

TEST(data_folder, joins_the_user_data_folder_with_the_identifier) {
    struct case_t {
        const char* base;
        std::optional<std::string> expected;
    };
    const case_t cases[] = {
        {"/home/li/.local/share", "/home/li/.local/share/com.tarnel.vesk"},
        {"/home/li/.local/share/", "/home/li/.local/share/com.tarnel.vesk"},
        {"/tmp/x//", "/tmp/x/com.tarnel.vesk"},
        {"/", "/com.tarnel.vesk"},
        // Unresolvable: the engine picks its own place
        {"", std::nullopt},
        {"relative/share", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        EXPECT_EQ(vesk::data_folder_path(c.base), c.expected);
    }
}
