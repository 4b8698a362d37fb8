/*
 * Checks where an autostart entry is placed, what text it holds, and how its file is written and
 * removed. The quoting check is a round trip: a path goes through desktop_exec_argument,
 * launcher_reads undoes both layers of escaping, and the result must equal the original path. The
 * file test runs against a real temporary folder, and its steps build on each other, from the
 * first write to the failures caused by a folder at the file's path.
 */
#include "autostart.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace vesk;
namespace fs = std::filesystem;

TEST(autostart, file_path_in_the_config_folder) {
    struct case_t {
        const char* config;
        std::optional<std::string> path;
    };
    // Trailing slashes fold into one separator, so "/home/u/.config//" gives the same path as
    // without them and "/" does not become "//autostart". An empty or relative folder yields no
    // path; a relative one would depend on the working directory.
    const case_t cases[] = {
        {"/home/u/.config", "/home/u/.config/autostart/com.tarnel.vesk.desktop"},
        {"/home/u/.config//", "/home/u/.config/autostart/com.tarnel.vesk.desktop"},
        {"/", "/autostart/com.tarnel.vesk.desktop"},
        {"", std::nullopt},
        {"relative/config", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        EXPECT_EQ(autostart_file_path(c.config), c.path);
    }
}

// What a launcher makes of an Exec argument: first the string escapes of the
// key's value, then the quoting rules of the Exec key.
std::string launcher_reads(std::string_view exec) {
    std::string value;
    // First layer: a backslash pair in the value becomes one backslash, and the letters n, t, r
    // and s after a backslash become whitespace.
    for (std::size_t i = 0; i < exec.size(); ++i) {
        if (exec[i] == '\\' && i + 1 < exec.size()) {
            const char n = exec[++i];
            value += n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n == 's' ? ' ' : n;
            // The backslash goes back in front of the character just added, because the second
            // layer still needs it. For example \" first adds the quote, then becomes \" again,
            // which the loop below reads as a literal quote.
            if (n != 'n' && n != 't' && n != 'r' && n != 's' && n != '\\')
                value.insert(value.size() - 1, 1, '\\'); // not a string escape: kept
        } else {
            value += exec[i];
        }
    }
    EXPECT_GE(value.size(), 2u);
    EXPECT_EQ(value.front(), '"');
    EXPECT_EQ(value.back(), '"');
    std::string argument;
    // Runs from 1 to size - 2, which leaves out the enclosing quotes checked above.
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
        if (value[i] == '\\') {
            ++i;
            argument += value[i];
        } else if (value[i] == '%') {
            ++i;
            EXPECT_EQ(value[i], '%') << "a field code in " << exec;
            argument += '%';
        } else {
            EXPECT_NE(value[i], '"') << "an unescaped quote in " << exec;
            argument += value[i];
        }
    }
    return argument;
}

TEST(autostart, exec_argument_survives_any_path) {
    const char* paths[] = {
        "/usr/bin/veskapp",         "/home/user/my apps/veskapp", "/opt/a\"b/veskapp",
        "/opt/$HOME/`id`/veskapp",  "/opt/back\\slash/veskapp",   "/opt/100%/%u/veskapp",
        "/opt/new\nline/tab\there", "/opt/中文/veskapp;rm -rf ~",
    };
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        const std::string exec = desktop_exec_argument(path);
        // A raw newline would end the key's line in the desktop entry, so it has to appear in
        // escaped form.
        EXPECT_EQ(exec.find('\n'), std::string::npos);
        EXPECT_EQ(launcher_reads(exec), path);
    }
}

TEST(autostart, entry_starts_the_program_hidden) {
    EXPECT_EQ(autostart_entry("/usr/bin/veskapp"), "[Desktop Entry]\n"
                                                   "Type=Application\n"
                                                   "Name=Vesk备忘录\n"
                                                   "Exec=\"/usr/bin/veskapp\" --background\n"
                                                   "Icon=com.tarnel.vesk\n"
                                                   "Terminal=false\n"
                                                   "X-GNOME-Autostart-enabled=true\n");
}

TEST(autostart, write_replace_remove_and_failures) {
    // The process id keeps runs at the same time out of each other's folder.
    const fs::path root =
        fs::temp_directory_path() / ("vesk-autostart-" + std::to_string(getpid()));
    fs::remove_all(root);
    const std::string file = (root / "autostart" / "com.tarnel.vesk.desktop").string();
    const auto read = [&] {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };

    EXPECT_TRUE(write_autostart_file(file, "one").ok()); // creates the folder
    EXPECT_EQ(read(), "one");
    EXPECT_TRUE(write_autostart_file(file, "two").ok());
    EXPECT_EQ(read(), "two");
    EXPECT_FALSE(fs::exists(file + ".new"));
    EXPECT_TRUE(remove_autostart_file(file).ok());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(remove_autostart_file(file).ok()); // already gone

    // A folder in the file's place: both directions fail with a reason.
    fs::create_directories(fs::path(file) / "inside");
    // The entry's path is now a folder that is not empty, so it can be neither replaced by a file
    // nor removed by a call that accepts empty folders.
    const auto write_error = write_autostart_file(file, "x");
    ASSERT_FALSE(write_error.ok());
    // rfind with position 0 matches only at the start, so this tests the message's prefix and
    // leaves the rest of the reason open.
    EXPECT_EQ(write_error.error().message.rfind("cannot write ", 0), 0u)
        << write_error.error().message;
    EXPECT_FALSE(fs::exists(file + ".new"));
    const auto remove_error = remove_autostart_file(file);
    ASSERT_FALSE(remove_error.ok());
    EXPECT_EQ(remove_error.error().message.rfind("cannot remove ", 0), 0u)
        << remove_error.error().message;
    fs::remove_all(root);
}
