#pragma once
// The options veskapp understands. The release build knows --background and
// --quit; the test build also the driver's and the benchmark's options.

#include <span>
#include <string>
#include <string_view>

namespace vesk {

struct start_options {
    // Start with the window hidden (the login autostart entry).
    bool background = false;
    // End the running copy through its normal close; start nothing.
    bool quit = false;
    // Let a WebDriver session drive the window (test build only).
    bool automation = false;
    // Print "load-started <µs since the epoch>" when a load of the UI starts
    // and "first-paint <µs>" once it has painted (test build only).
    bool report_loads = false;
};

struct command_line {
    start_options options;
    bool show_help = false;
    std::string error; // set when the arguments are not understood
};

// `args` excludes the program name.
command_line parse_command_line(std::span<const std::string_view> args, bool test_build);

inline constexpr std::string_view usage_text = "usage: veskapp [--background | --quit]\n"
                                               "  --background  start with the window hidden\n"
                                               "  --quit        end the running copy\n";

} // namespace vesk
