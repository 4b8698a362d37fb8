/*
 * Feeds JSON command messages to handle_message and checks both the answer and what reached the
 * native actions. The actions are callbacks into a recorder that counts or stores each call, which
 * tells a refused message from one that ran. An answer holds a value or an error text, or is
 * deferred, in which case the real answer follows through answer_later once the action has called
 * back. The callbacks keep a pointer to their recorder, so it must outlive the actions made from
 * it.
 */
#include "bridge/command_dispatch.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace vesk::bridge;
using vesk::reminder_notice;

namespace {

// Counts flashes and returns window_available as the action's result, which lets a test play a
// missing window. The braces in actions() set just the first member of native_actions, so the
// flash action has to stay first there.
struct recorder {
    int flashes = 0;
    bool window_available = true;
    native_actions actions() {
        return {[this] {
            ++flashes;
            return window_available;
        }};
    }
};

} // namespace

// The command has no arguments to check, so args may be an object, a text or absent, and the flash
// still happens once.
TEST(dispatch, flash_taskbar_answers_null_whatever_the_arguments) {
    const char* messages[] = {
        R"({"cmd":"flash_taskbar","args":{},"options":null})",
        R"({"cmd":"flash_taskbar","args":{"count":5,"nested":{"a":[1,2]}}})",
        R"({"cmd":"flash_taskbar"})",
        R"({"cmd":"flash_taskbar","args":"ignored","options":{"headers":{}}})",
    };
    for (const char* message : messages) {
        SCOPED_TRACE(message);
        recorder r;
        const auto answer = handle_message(message, r.actions());
        EXPECT_TRUE(answer.ok());
        EXPECT_TRUE(answer.value().is_null());
        EXPECT_EQ(r.flashes, 1);
    }
}

// Names are compared exactly: case, outer spaces, a trailing newline or a hyphen for the
// underscore make another name. The error repeats the name unchanged, so " flash_taskbar" gives
// two spaces after "Command".
TEST(dispatch, other_names_are_not_found_with_the_name_as_sent) {
    const char* names[] = {
        "Flash_taskbar",
        "FLASH_TASKBAR",
        "flash_taskbar ",
        " flash_taskbar",
        "flash_taskbar\n",
        "flash-taskbar",
        "",
        "unknown",
        "名字",
        "plugin:window|minimize",
        "plugin:event|listen",
        "plugin:",
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        recorder r;
        // The JSON library escapes the newline in one of the names; pasted in raw it would make
        // the message malformed instead of unknown.
        nlohmann::json message{{"cmd", name}, {"args", nlohmann::json::object()}};
        const auto answer = handle_message(message.dump(), r.actions());
        EXPECT_FALSE(answer.ok());
        EXPECT_EQ(answer.error(), std::string("Command ") + name + " not found");
        EXPECT_EQ(r.flashes, 0);
    }
}

TEST(dispatch, two_calls_flash_twice) {
    recorder r;
    const auto first = handle_message(R"({"cmd":"flash_taskbar","args":{}})", r.actions());
    const auto second = handle_message(R"({"cmd":"flash_taskbar","args":{}})", r.actions());
    EXPECT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(r.flashes, 2);
}

// An action that returns false has to come back as an error, or the page would take a flash that
// never happened for a success.
TEST(dispatch, a_missing_window_is_reported_not_resolved) {
    recorder r;
    r.window_available = false;
    const auto answer = handle_message(R"({"cmd":"flash_taskbar","args":{}})", r.actions());
    EXPECT_FALSE(answer.ok());
    EXPECT_FALSE(answer.error().empty());
}

// A message has to be a complete JSON object whose cmd is a text; the last row lacks its closing
// brace. The check comes before any action runs.
TEST(dispatch, malformed_messages_are_errors) {
    const char* messages[] = {"",
                              "not json",
                              "[]",
                              "null",
                              R"({"args":{}})",
                              R"({"cmd":42})",
                              R"({"cmd":null})",
                              R"({"cmd":"flash_taskbar")"};
    for (const char* message : messages) {
        SCOPED_TRACE(message);
        recorder r;
        const auto answer = handle_message(message, r.actions());
        EXPECT_FALSE(answer.ok());
        EXPECT_EQ(r.flashes, 0);
    }
}

namespace {

// {"cmd":"flash_taskbar","args":{"a":[[…]]}} with the whole message nested
// `depth` levels deep (the message object is level 1, args level 2).
std::string message_nested(std::size_t depth) {
    // The message object and args take two levels, so depth - 2 brackets make up the rest: a depth
    // of 5 gives three of each. A depth below 2 would wrap around, as the type is unsigned.
    std::string text = R"({"cmd":"flash_taskbar","args":{"a":)";
    text.append(depth - 2, '[');
    text.append(depth - 2, ']');
    text += "}}";
    return text;
}

} // namespace

// The limit is inclusive: max_message_depth levels still run, one more is refused with the general
// error for malformed messages and no flash.
TEST(dispatch, messages_nested_too_deep_are_refused_without_parsing) {
    struct case_t {
        std::string name;
        std::string message;
        bool accepted;
    };
    // Far more brackets than the limit, but inside a text: a count that ignored quoting would
    // refuse these valid messages.
    const std::string brackets_in_text(100000, '[');
    const case_t cases[] = {
        {"at the limit", message_nested(max_message_depth), true},
        {"one past the limit", message_nested(max_message_depth + 1), false},
        {"100,000 levels", message_nested(100000), false},
        {"brackets inside a string do not count",
         R"({"cmd":"flash_taskbar","args":{"t":")" + brackets_in_text + R"("}})", true},
        {"an escaped quote does not end the string",
         R"({"cmd":"flash_taskbar","args":{"t":"\")" + brackets_in_text + R"("}})", true},
        {"a backslash pair before the closing quote",
         R"({"cmd":"flash_taskbar","args":{"t":"\\"}})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder r;
        const auto answer = handle_message(c.message, r.actions());
        EXPECT_EQ(answer.ok(), c.accepted);
        EXPECT_EQ(r.flashes, c.accepted ? 1 : 0);
        if (!c.accepted) {
            EXPECT_EQ(answer.error(), "Malformed command message");
        }
    }
}

namespace {

// Native actions of the desktop commands that record what they were asked.
struct desktop_recorder {
    std::vector<bool> background_modes;
    std::vector<bool> autostart_requests;
    // When set, the autostart action fails with this text.
    std::optional<std::string> autostart_error;
    // What get_autostart reports; a set_autostart request does not change it.
    bool autostart_on = false;
    int quits = 0;
    std::vector<reminder_notice> notices;
    // Completion callback of the latest notice, kept so that the test decides when the
    // notification service answers.
    std::function<void(bool)> notice_done;
    // Answers that arrive after handle_message has returned a deferred one.
    std::vector<command_answer> later;
    std::vector<std::string> withdrawn;
    std::vector<int> due_counts;

    native_actions actions() {
        native_actions a;
        a.set_background_mode = [this](bool on) { background_modes.push_back(on); };
        a.set_autostart = [this](bool on) -> vesk::noresult {
            // Recorded before the error is returned, so a failing request still shows that it
            // reached the action.
            autostart_requests.push_back(on);
            if (autostart_error)
                return vesk::make_error(*autostart_error);
            return {};
        };
        a.get_autostart = [this] { return autostart_on; };
        a.quit_app = [this] { ++quits; };
        a.set_due_today = [this](int count) { due_counts.push_back(count); };
        a.notify_reminder = [this](const reminder_notice& n, std::function<void(bool)> done) {
            notices.push_back(n);
            notice_done = std::move(done);
        };
        a.withdraw_reminder = [this](const std::string& id) {
            withdrawn.push_back(id);
            return true;
        };
        a.answer_later = [this](command_answer answer) { later.push_back(std::move(answer)); };
        return a;
    }
};

} // namespace

// Pins the values and error texts the page depends on. set_autostart answers true although
// autostart_on stays false here, so the value is not read back through get_autostart.
TEST(dispatch, desktop_commands_answer_as_agreed_with_the_page) {
    struct case_t {
        const char* message;
        bool ok;
        nlohmann::json value; // when ok
        std::string error;    // when not
    };
    // Types are not converted: 1 and "yes" are no booleans, "3" is no count. An empty id is
    // refused like a missing one.
    const case_t cases[] = {
        {R"({"cmd":"set_background_mode","args":{"enabled":true}})", true, nullptr, ""},
        {R"({"cmd":"set_background_mode","args":{"enabled":false}})", true, nullptr, ""},
        {R"({"cmd":"set_background_mode","args":{"enabled":"yes"}})", false, nullptr,
         "set_background_mode: enabled must be true or false"},
        {R"({"cmd":"set_background_mode","args":{}})", false, nullptr,
         "set_background_mode: enabled must be true or false"},
        {R"({"cmd":"set_autostart","args":{"enabled":true}})", true, true, ""},
        {R"({"cmd":"set_autostart","args":{"enabled":1}})", false, nullptr,
         "set_autostart: enabled must be true or false"},
        {R"({"cmd":"get_autostart","args":{}})", true, false, ""},
        {R"({"cmd":"quit_app"})", true, nullptr, ""},
        {R"({"cmd":"notify_reminder","args":{"id":"c","title":"t"}})", false, nullptr,
         "notify_reminder: id, title and body must be texts"},
        {R"({"cmd":"notify_reminder","args":{}})", false, nullptr,
         "notify_reminder: id, title and body must be texts"},
        {R"({"cmd":"notify_reminder","args":{"id":"","title":"t","body":"b"}})", false, nullptr,
         "notify_reminder: id, title and body must be texts"},
        {R"({"cmd":"notify_reminder","args":{"id":"a","title":1,"body":"b"}})", false, nullptr,
         "notify_reminder: id, title and body must be texts"},
        {R"({"cmd":"withdraw_reminder","args":{"id":"c1@2025-04-30 10:00:00-3600"}})", true, true,
         ""},
        {R"({"cmd":"withdraw_reminder","args":{"id":""}})", false, nullptr,
         "withdraw_reminder: id must be a text"},
        {R"({"cmd":"withdraw_reminder","args":{"id":7}})", false, nullptr,
         "withdraw_reminder: id must be a text"},
        {R"({"cmd":"tray_set_due_today","args":{"count":3}})", true, nullptr, ""},
        {R"({"cmd":"tray_set_due_today","args":{"count":-1}})", false, nullptr,
         "tray_set_due_today: count must be a whole number from 0 to 1000000"},
        {R"({"cmd":"tray_set_due_today","args":{"count":"3"}})", false, nullptr,
         "tray_set_due_today: count must be a whole number from 0 to 1000000"},
        {R"({"cmd":"Quit_app"})", false, nullptr, "Command Quit_app not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // A new recorder keeps autostart_on false, as the get_autostart row expects, and limits
        // the check for untouched actions to this row.
        desktop_recorder r;
        const auto answer = handle_message(c.message, r.actions());
        // The rows hold no valid notify_reminder, the command that does answer later.
        EXPECT_FALSE(answer.deferred());
        EXPECT_EQ(answer.ok(), c.ok);
        if (c.ok) {
            EXPECT_EQ(answer.value(), c.value);
        } else {
            EXPECT_EQ(answer.error(), c.error);
            // Arguments are checked before an action is called, so a refusal leaves no trace in
            // the recorder.
            EXPECT_TRUE(r.background_modes.empty() && r.autostart_requests.empty() &&
                        r.quits == 0 && r.notices.empty() && r.withdrawn.empty() &&
                        r.due_counts.empty());
        }
    }
}

// One set of actions serves the whole sequence, so the lists show the order of calls as well as
// their values. A count of 0 has to reach the tray like any other.
TEST(dispatch, desktop_commands_reach_their_actions) {
    desktop_recorder r;
    const auto actions = r.actions();
    handle_message(R"({"cmd":"set_background_mode","args":{"enabled":true}})", actions);
    handle_message(R"({"cmd":"set_background_mode","args":{"enabled":false}})", actions);
    EXPECT_EQ(r.background_modes, (std::vector<bool>{true, false}));
    handle_message(R"({"cmd":"quit_app","args":{}})", actions);
    EXPECT_EQ(r.quits, 1);
    handle_message(R"({"cmd":"withdraw_reminder","args":{"id":"c1"}})", actions);
    EXPECT_EQ(r.withdrawn, (std::vector<std::string>{"c1"}));
    handle_message(R"({"cmd":"tray_set_due_today","args":{"count":0}})", actions);
    handle_message(R"({"cmd":"tray_set_due_today","args":{"count":12}})", actions);
    EXPECT_EQ(r.due_counts, (std::vector<int>{0, 12}));
    // Without a tray the count has nowhere to go; that is no failure.
    EXPECT_TRUE(
        handle_message(R"({"cmd":"tray_set_due_today","args":{"count":1}})", native_actions{})
            .ok());

    // The actions look at r when they are called, so fields changed after actions() still take
    // effect.
    r.autostart_on = true;
    EXPECT_EQ(handle_message(R"({"cmd":"get_autostart"})", actions).value(), true);
    r.autostart_error = "cannot write /x: No space left on device";
    const auto failed =
        handle_message(R"({"cmd":"set_autostart","args":{"enabled":false}})", actions);
    EXPECT_FALSE(failed.ok());
    // The action's own text is passed on with the command name in front, so the page can tell what
    // failed.
    EXPECT_EQ(failed.error(), "set_autostart: cannot write /x: No space left on device");
    EXPECT_EQ(r.autostart_requests, (std::vector<bool>{false}));
}

// The first answer is only a deferral; the bool given to the completion callback becomes the value
// of the later one.
TEST(dispatch, notify_reminder_answers_when_the_service_has) {
    desktop_recorder r;
    const auto answer = handle_message(
        R"({"cmd":"notify_reminder","args":{"id":"c1","title":"待办事项提醒","body":"b"}})",
        r.actions());
    EXPECT_TRUE(answer.deferred());
    // Has to stop the test on failure: the lines below index the list and call notice_done, which
    // is empty if no notice came.
    ASSERT_EQ(r.notices.size(), 1u);
    EXPECT_EQ(r.notices[0].id, "c1");
    EXPECT_EQ(r.notices[0].title, "待办事项提醒");
    EXPECT_TRUE(r.later.empty()); // nothing until the service has answered
    // False is a value, not an error: the later answer is still ok.
    r.notice_done(false);
    ASSERT_EQ(r.later.size(), 1u);
    EXPECT_TRUE(r.later[0].ok());
    EXPECT_EQ(r.later[0].value(), false);

    // A host without notifications says false at once.
    const auto none = handle_message(
        R"({"cmd":"notify_reminder","args":{"id":"c1","title":"t","body":"b"}})", native_actions{});
    EXPECT_FALSE(none.deferred());
    EXPECT_EQ(none.value(), false);
}

// These four fail without their action, whereas tray_set_due_today then succeeds and
// notify_reminder answers false.
TEST(dispatch, desktop_commands_without_their_action_fail) {
    for (const char* name : {"set_background_mode", "set_autostart", "get_autostart", "quit_app"}) {
        SCOPED_TRACE(name);
        // Valid arguments for the two commands that need enabled, so the failure comes from the
        // missing action and not from the argument check.
        const nlohmann::json message{{"cmd", name}, {"args", {{"enabled", true}}}};
        const auto answer = handle_message(message.dump(), native_actions{});
        EXPECT_FALSE(answer.ok());
        EXPECT_EQ(answer.error(), std::string(name) + ": not available");
    }
}
