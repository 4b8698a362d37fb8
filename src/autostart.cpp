/*
 * Builds, writes and removes the desktop entry that starts the program at login. The path and the
 * text are made separately, by autostart_file_path() and autostart_entry(), and the caller passes
 * them on to the functions that touch the disk. File errors come back as values carrying a message
 * and an error code.
 */
#include "autostart.hpp"

#include "app_identity.hpp"
#include "data_folder.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace vesk {

namespace fs = std::filesystem;

std::optional<std::string> autostart_file_path(std::string_view user_config_dir) {
    return path_in_user_folder(user_config_dir,
                               "autostart/" + std::string(identity::identifier) + ".desktop");
}

std::string desktop_exec_argument(std::string_view argument) {
    // Two layers: inside double quotes a backslash escapes " ` $ and \, and
    // the key's value is a string whose own escapes are undone first.
    std::string quoted = "\"";
    for (const char c : argument) {
        switch (c) {
        case '"':
        case '`':
        case '$':
            // Two backslashes are written: the string layer reduces them to one, which then
            // escapes the character inside the quotes.
            quoted += "\\\\";
            quoted += c;
            break;
        case '\\':
            // Four become two in the string layer and one in the quoted layer.
            quoted += "\\\\\\\\";
            break;
        // A raw line break would end the Exec line, so it is written as an escape.
        case '\n':
            quoted += "\\n";
            break;
        case '\t':
            quoted += "\\t";
            break;
        case '\r':
            quoted += "\\r";
            break;
        case '%': // field codes
            quoted += "%%";
            break;
        default:
            quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}

std::string autostart_entry(std::string_view executable) {
    std::string text = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=";
    text += identity::product_name;
    // The option stays outside the quotes, so it is passed as an argument of its own.
    text += "\nExec=" + desktop_exec_argument(executable) + " --background\n";
    text += "Icon=";
    text += identity::identifier;
    text += "\nTerminal=false\n"
            "X-GNOME-Autostart-enabled=true\n";
    return text;
}

noresult write_autostart_file(const std::string& path, std::string_view text) {
    const fs::path target{path};
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    if (error)
        return make_error("cannot create " + target.parent_path().string() + ": " + error.message(),
                          error.value());
    // A half-written entry could start something odd at the next login, so
    // the new text replaces the old one in one rename.
    const fs::path temporary = target.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Closed before the check, so that a failure while flushing is noticed too.
        out.close();
        if (!out) {
            // Saved first, because removing the file may overwrite errno.
            const int code = errno;
            fs::remove(temporary, error);
            return make_error("cannot write " + temporary.string() + ": " + std::strerror(code),
                              code);
        }
    }
    fs::rename(temporary, target, error);
    if (error) {
        // A separate variable keeps the clean-up from replacing the rename error reported below.
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return make_error("cannot write " + path + ": " + error.message(), error.value());
    }
    return {};
}

noresult remove_autostart_file(const std::string& path) {
    std::error_code error;
    // A file that does not exist sets no error, so removing twice succeeds.
    fs::remove(path, error);
    if (error)
        return make_error("cannot remove " + path + ": " + error.message(), error.value());
    return {};
}

} // namespace vesk
