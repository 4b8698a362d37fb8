/*
 * Walks the arguments once, sets a flag for each known option and reports a bad argument through
 * the error text.
 */
#include "command_line.hpp"

namespace vesk {

command_line parse_command_line(std::span<const std::string_view> args, bool test_build) {
    command_line result;
    for (const std::string_view arg : args) {
        if (arg == "--background") {
            result.options.background = true;
        } else if (arg == "--quit") {
            result.options.quit = true;
        } else if (arg == "--help" || arg == "-h") {
            result.show_help = true;
        } else if (test_build && arg == "--automation") {
            result.options.automation = true;
        } else if (test_build && arg == "--report-loads") {
            result.options.report_loads = true;
        } else {
            // Parsing stops at the first unknown option, and flags set before it stay set, so look
            // at error before using the options. Without test_build, --automation ends here too.
            result.error = "unknown option " + std::string(arg);
            return result;
        }
    }
    // Tested after the loop so that the order of the two options does not matter.
    if (result.options.background && result.options.quit)
        result.error = "--background and --quit exclude each other";
    return result;
}

} // namespace vesk
