/*
 * Calls the tray's free functions and reads its menu table with plain values, so no window or
 * running desktop is needed. The tests share no state and can run in any order. Together they
 * cover whether the icon is shown, the due-today count from its JSON message to the title text,
 * and what a click or a menu entry leads to.
 */
#include "tray_menu.hpp"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(TrayMenu, ShownOnlyWhileAHostIsRegistered) {
    EXPECT_TRUE(tray_shown(true, true));
    // A watcher without a host (a desktop whose tray extension is off), and
    // no watcher at all: nothing is drawn, so nothing is shown.
    EXPECT_FALSE(tray_shown(true, false));
    EXPECT_FALSE(tray_shown(false, false));
    // A host alone is not enough either; both flags have to be true.
    EXPECT_FALSE(tray_shown(false, true));
}

TEST(TrayMenu, EntriesInOrder) {
    // ASSERT, because the lines below index the table up to 2.
    ASSERT_EQ(tray_menu.size(), 3u);
    EXPECT_EQ(tray_menu[0].action, tray_action::show_window);
    EXPECT_EQ(tray_menu[0].label, "显示窗口");
    EXPECT_EQ(tray_menu[1].action, tray_action::new_todo);
    EXPECT_EQ(tray_menu[1].label, "新建待办");
    EXPECT_EQ(tray_menu[2].action, tray_action::quit);
    EXPECT_EQ(tray_menu[2].label, "退出");
}

// The range is 0 to 1000000 inclusive. 3.0 is refused because JSON stores it as a floating-point
// number, although its value is whole. The twenty-digit value is the largest unsigned 64-bit
// number and would turn into -1 if it were read as signed.
TEST(TrayMenu, DueTodayCountIsAWholeNumberInRange) {
    const struct {
        const char* args;
        std::optional<int> count;
    } cases[] = {
        {R"({"count":0})", 0},
        {R"({"count":7})", 7},
        {R"({"count":1000000})", 1000000},
        {R"({"count":1000001})", std::nullopt},
        {R"({"count":-1})", std::nullopt},
        {R"({"count":2.5})", std::nullopt},
        {R"({"count":3.0})", std::nullopt},
        {R"({"count":"3"})", std::nullopt},
        {R"({"count":null})", std::nullopt},
        {R"({"count":18446744073709551615})", std::nullopt},
        {R"({})", std::nullopt},
        {R"([3])", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(parse_due_today(nlohmann::json::parse(c.args)), c.count);
    }
}

TEST(TrayMenu, TitleSaysHowManyCardsAreDueToday) {
    EXPECT_EQ(tray_title(std::nullopt), "Vesk备忘录");
    EXPECT_EQ(tray_title(0), "Vesk备忘录：今天没有到期的待办");
    EXPECT_EQ(tray_title(1), "Vesk备忘录：今天有 1 张待办到期");
    EXPECT_EQ(tray_title(42), "Vesk备忘录：今天有 42 张待办到期");
}

TEST(TrayMenu, AClickHidesTheWindowInFrontAndBringsBackAnyOther) {
    const struct {
        bool visible, minimised, active;
        window_toggle expected;
    } cases[] = {
        {true, false, true, window_toggle::hide},
        {true, false, false, window_toggle::show}, // behind other windows
        {true, true, false, window_toggle::show},
        {true, true, true, window_toggle::show},
        {false, false, false, window_toggle::show},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.visible << c.minimised << c.active);
        EXPECT_EQ(toggle_for(c.visible, c.minimised, c.active), c.expected);
    }
}

TEST(TrayMenu, OnlyNewTodoReachesThePage) {
    const auto script = tray_event_script(tray_action::new_todo);
    // ASSERT, because the script is dereferenced below.
    ASSERT_TRUE(script);
    EXPECT_NE(script->find("'tray-action'"), std::string::npos);
    EXPECT_NE(script->find("'new-todo'"), std::string::npos);
    EXPECT_FALSE(tray_event_script(tray_action::show_window));
    EXPECT_FALSE(tray_event_script(tray_action::quit));
}

} // namespace
} // namespace vesk
