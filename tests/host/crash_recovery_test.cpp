/*
 * Checks the two decisions that follow a crash: whether to reload and which address to load.
 * crash_limit keeps the recent crash times, and record adds one and returns whether a reload is
 * still allowed. reload_address keeps the address shown if it is a UI page, query included, and
 * falls back to the start page otherwise.
 */
#include "crash_recovery.hpp"

#include <gtest/gtest.h>

using vesk::crash_limit;
using namespace std::chrono_literals;

TEST(crash_limit, the_third_crash_within_a_minute_stops_reloading) {
    struct case_t {
        const char* name;
        std::vector<std::chrono::milliseconds> crashes; // since a fixed start
        std::vector<bool> reload;
    };
    // A crash is refused when two others lie less than 60 s before it. At 60 s the one at 0 no
    // longer counts, which leaves just the one at 30 s; at 63 s those at 0, 1 and 2 s are all too
    // old.
    const case_t cases[] = {
        {"one crash", {0ms}, {true}},
        {"three at once", {0ms, 10ms, 20ms}, {true, true, false}},
        {"three inside 59.999 s", {0ms, 30s, 59999ms}, {true, true, false}},
        {"the first has aged out at 60 s", {0ms, 30s, 60s}, {true, true, true}},
        {"spread out", {0ms, 50s, 100s, 150s}, {true, true, true, true}},
        {"a fourth after the limit is still refused",
         {0ms, 1s, 2s, 3s},
         {true, true, false, false}},
        {"refused, then a quiet minute", {0ms, 1s, 2s, 63s}, {true, true, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        crash_limit limit;
        const auto start = crash_limit::clock::time_point{} + 1h;
        std::vector<bool> got;
        for (const auto at : c.crashes)
            got.push_back(limit.record(start + at));
        EXPECT_EQ(got, c.reload);
    }
}

TEST(reload_address, the_ui_page_shown_else_the_start_page) {
    struct case_t {
        const char* shown;
        const char* loaded;
    };
    const case_t cases[] = {
        {"vesk://localhost/", "vesk://localhost/"},
        {"vesk://localhost/notes?q=%E9%A1%B9&noteId=n-2",
         "vesk://localhost/notes?q=%E9%A1%B9&noteId=n-2"},
        // Nothing committed yet, or not the UI: the start page
        {"", "vesk://localhost/"},
        {"about:blank", "vesk://localhost/"},
        {"vesk://evil/", "vesk://localhost/"},
        {"https://example.org/", "vesk://localhost/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(vesk::reload_address(c.shown), c.loaded);
    }
}
