/*
 * Checks how each kind of script dialog is presented: alert and confirm are drawn by the app with
 * its own title and buttons, while prompt and before_unload are left to the engine.
 */
#include "script_dialog.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using vesk::dialog_answer;
using vesk::script_dialog_kind;

// Closes each label with a bar, so one comparison covers the number of buttons, their order and
// the spaces inside the labels.
std::string labels(const vesk::script_dialog_look& look) {
    std::string text;
    for (const auto& button : look.buttons)
        text += std::string(button.label) + "|";
    return text;
}

TEST(script_dialog, alert_and_confirm_are_app_dialogs_with_chinese_buttons) {
    const auto alert = vesk::look_of(script_dialog_kind::alert);
    EXPECT_TRUE(alert.shown_by_app);
    EXPECT_EQ(alert.title, "Vesk备忘录");
    EXPECT_FALSE(alert.question);
    EXPECT_EQ(labels(alert), " 确定 |");

    const auto confirm = vesk::look_of(script_dialog_kind::confirm);
    EXPECT_TRUE(confirm.shown_by_app);
    EXPECT_EQ(confirm.title, "Vesk备忘录");
    EXPECT_TRUE(confirm.question);
    EXPECT_EQ(labels(confirm), " 取消 | 确定 |");
    // Ties each answer to its position, since the label check alone would still pass if the two
    // answers were swapped.
    EXPECT_EQ(confirm.buttons[0].answer, dialog_answer::cancel);
    EXPECT_EQ(confirm.buttons[1].answer, dialog_answer::ok);
}

TEST(script_dialog, boxes_the_ui_never_asks_for_stay_with_the_engine) {
    for (auto kind : {script_dialog_kind::prompt, script_dialog_kind::before_unload}) {
        SCOPED_TRACE(static_cast<int>(kind));
        EXPECT_FALSE(vesk::look_of(kind).shown_by_app);
    }
}

} // namespace
