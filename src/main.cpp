// Vesk备忘录: the host process. To understand it, start reading here, then
// platform/gtk/gtk_shell.cpp.

#include "platform/shell.hpp"

#include <cstring>
#include <exception>
#include <iostream>

namespace {

// Exit status of a start-up or run failure of the window shell.
constexpr int fatal_exit_status = 101;

} // namespace

int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
    vesk::platform::run_options options;
#ifdef VESK_AUTOMATION_BUILD
    // Only the test build reads its command line: WebKitWebDriver starts it
    // with --automation; the start-up benchmark uses --report-first-paint.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--automation") == 0)
            options.automation = true;
        if (std::strcmp(argv[i], "--report-first-paint") == 0)
            options.report_first_paint = true;
    }
#endif
    try {
        return vesk::platform::run(options);
    } catch (const std::exception& error) {
        std::cerr << "error while running the application: " << error.what() << std::endl;
        return fatal_exit_status;
    }
}
