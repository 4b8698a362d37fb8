// Vesk备忘录: the host process. To understand it, start reading here, then
// platform/gtk/gtk_shell.cpp and platform/gtk/app.hpp.

#include "command_line.hpp"
#include "platform/shell.hpp"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string_view>
#include <vector>

namespace {

// Exit status of a start-up or run failure of the window shell.
constexpr int fatal_exit_status = 101;
// Exit status of a command line that is not understood.
constexpr int usage_exit_status = 2;

#ifdef VESK_AUTOMATION_BUILD
// The test build also takes --automation (WebKitWebDriver starts it so) and
// --report-loads (the start-up benchmark and the crash tests).
constexpr bool test_build = true;

// With VESK_TEST_APP_DIALOGS=1 in its environment the test build shows the
// page's boxes as the app's own dialogs and lets the tests read and answer
// them over the session bus (platform/gtk/dialog_probe.cpp).
void use_app_dialogs(vesk::platform::run_options& options) {
    const char* wanted = std::getenv("VESK_TEST_APP_DIALOGS");
    if (wanted == nullptr || std::string_view(wanted) != "1")
        return;
    options.app_dialogs = true;
    options.on_registered = vesk::platform::publish_dialog_probe;
}
#else
constexpr bool test_build = false;
#endif

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const auto command = vesk::parse_command_line(args, test_build);
    if (!command.error.empty()) {
        std::cerr << "veskapp: " << command.error << "\n" << vesk::usage_text;
        return usage_exit_status;
    }
    if (command.show_help) {
        std::cout << vesk::usage_text;
        return 0;
    }
    vesk::platform::run_options options;
    options.background = command.options.background;
    options.quit = command.options.quit;
    options.automation = command.options.automation;
    options.report_loads = command.options.report_loads;
#ifdef VESK_AUTOMATION_BUILD
    use_app_dialogs(options);
#endif
    try {
        return vesk::platform::run(options);
    } catch (const std::exception& error) {
        std::cerr << "error while running the application: " << error.what() << std::endl;
        return fatal_exit_status;
    }
}
