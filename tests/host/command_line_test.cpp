/*
 * Parses argument lists with parse_command_line and compares the flags, the help request and the
 * error text. The second argument says whether this is a test build; without it --automation and
 * --report-loads are reported like any unknown option. Options are matched exactly, so another
 * case, missing dashes or an attached value make them unknown too.
 */
#include "command_line.hpp"

#include <gtest/gtest.h>

#include <vector>

using vesk::parse_command_line;

TEST(command_line, options_by_build) {
    struct case_t {
        std::vector<std::string_view> args;
        bool test_build;
        // The flags of a row follow test_build in this order; the "-h" row, with true in sixth
        // place, asks for help alone.
        bool background, quit, automation, report_loads, help;
        std::string error;
    };
    // Repeating an option is no error. An empty argument is an unknown option, so its message ends
    // in a space.
    const case_t cases[] = {
        {{}, false, false, false, false, false, false, ""},
        {{"--background"}, false, true, false, false, false, false, ""},
        {{"--quit"}, false, false, true, false, false, false, ""},
        {{"--help"}, false, false, false, false, false, true, ""},
        {{"-h"}, false, false, false, false, false, true, ""},
        {{"--background", "--background"}, false, true, false, false, false, false, ""},
        // The test build's options exist only there
        {{"--automation"}, false, false, false, false, false, false, "unknown option --automation"},
        {{"--report-loads"},
         false,
         false,
         false,
         false,
         false,
         false,
         "unknown option --report-loads"},
        {{"--automation"}, true, false, false, true, false, false, ""},
        {{"--report-loads"}, true, false, false, false, true, false, ""},
        {{"--automation", "--background"}, true, true, false, true, false, false, ""},
        // Not understood
        {{"--quit", "--background"},
         false,
         true,
         true,
         false,
         false,
         false,
         "--background and --quit exclude each other"},
        {{"--Quit"}, false, false, false, false, false, false, "unknown option --Quit"},
        {{"quit"}, false, false, false, false, false, false, "unknown option quit"},
        {{"--background=1"},
         false,
         false,
         false,
         false,
         false,
         false,
         "unknown option --background=1"},
        {{""}, false, false, false, false, false, false, "unknown option "},
    };
    for (const auto& c : cases) {
        std::string trace;
        for (const auto a : c.args)
            trace += std::string(a) + " ";
        SCOPED_TRACE(trace + (c.test_build ? "(test build)" : ""));
        const auto got = parse_command_line(c.args, c.test_build);
        EXPECT_EQ(got.error, c.error);
        // After an error the flags are not compared, so those in the row of --quit with
        // --background bind nothing.
        if (!c.error.empty())
            continue;
        EXPECT_EQ(got.options.background, c.background);
        EXPECT_EQ(got.options.quit, c.quit);
        EXPECT_EQ(got.options.automation, c.automation);
        EXPECT_EQ(got.options.report_loads, c.report_loads);
        EXPECT_EQ(got.show_help, c.help);
    }
}
