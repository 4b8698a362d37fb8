#include "bridge/command_dispatch.hpp"

#include <gtest/gtest.h>

using namespace vesk::bridge;

namespace {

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
        EXPECT_TRUE(answer.ok);
        EXPECT_TRUE(answer.value.is_null());
        EXPECT_EQ(r.flashes, 1);
    }
}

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
        nlohmann::json message{{"cmd", name}, {"args", nlohmann::json::object()}};
        const auto answer = handle_message(message.dump(), r.actions());
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.error, std::string("Command ") + name + " not found");
        EXPECT_EQ(r.flashes, 0);
    }
}

TEST(dispatch, two_calls_flash_twice) {
    recorder r;
    const auto first = handle_message(R"({"cmd":"flash_taskbar","args":{}})", r.actions());
    const auto second = handle_message(R"({"cmd":"flash_taskbar","args":{}})", r.actions());
    EXPECT_TRUE(first.ok && second.ok);
    EXPECT_EQ(r.flashes, 2);
}

TEST(dispatch, a_missing_window_is_reported_not_resolved) {
    recorder r;
    r.window_available = false;
    const auto answer = handle_message(R"({"cmd":"flash_taskbar","args":{}})", r.actions());
    EXPECT_FALSE(answer.ok);
    EXPECT_FALSE(answer.error.empty());
}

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
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(r.flashes, 0);
    }
}

namespace {

// {"cmd":"flash_taskbar","args":{"a":[[…]]}} with the whole message nested
// `depth` levels deep (the message object is level 1, args level 2).
std::string message_nested(std::size_t depth) {
    std::string text = R"({"cmd":"flash_taskbar","args":{"a":)";
    text.append(depth - 2, '[');
    text.append(depth - 2, ']');
    text += "}}";
    return text;
}

} // namespace

TEST(dispatch, messages_nested_too_deep_are_refused_without_parsing) {
    struct case_t {
        std::string name;
        std::string message;
        bool accepted;
    };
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
        EXPECT_EQ(answer.ok, c.accepted);
        EXPECT_EQ(r.flashes, c.accepted ? 1 : 0);
        if (!c.accepted) {
            EXPECT_EQ(answer.error, "Malformed command message");
        }
    }
}
