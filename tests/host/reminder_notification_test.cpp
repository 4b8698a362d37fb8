/*
 * Checks three pieces of the reminder flow: reading a notice out of JSON arguments, turning a
 * notification's action key into an action, and building the script that hands the action to the
 * page as an event. The script test takes the generated text apart again and parses its middle, so
 * it compares data rather than exact escaping.
 */
#include "reminder_notification.hpp"

#include <gtest/gtest.h>

using namespace vesk;
using nlohmann::json;

TEST(reminder_notification, notices_need_three_texts_and_an_id) {
    struct case_t {
        json args;
        bool valid;
    };
    // Title and body may be empty and extra keys are ignored, but the id must hold text. A missing
    // field, a number or null in place of a string, and an array in place of an object each give
    // no notice.
    const case_t cases[] = {
        {{{"id", "c1"}, {"title", "待办事项提醒"}, {"body", "买牛奶\n还有1小时0分钟0秒到期"}},
         true},
        {{{"id", "c1"}, {"title", ""}, {"body", ""}, {"extra", 1}}, true},
        {{{"id", ""}, {"title", "t"}, {"body", "b"}}, false},
        {{{"title", "t"}, {"body", "b"}}, false},
        {{{"id", 1}, {"title", "t"}, {"body", "b"}}, false},
        {{{"id", "c"}, {"title", nullptr}, {"body", "b"}}, false},
        {{{"id", "c"}, {"title", "t"}}, false},
        {json::array(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.dump());
        const auto notice = parse_reminder_notice(c.args);
        ASSERT_EQ(notice.has_value(), c.valid);
        if (notice) {
            EXPECT_EQ(notice->id, c.args["id"]);
            EXPECT_EQ(notice->title, c.args["title"]);
            EXPECT_EQ(notice->body, c.args["body"]);
        }
    }
}

TEST(reminder_notification, only_offered_action_keys_count) {
    EXPECT_EQ(action_of_key("default"), notification_action::show);
    EXPECT_EQ(action_of_key("snooze"), notification_action::snooze);
    // Keys match exactly, so a capital letter or a trailing space is enough to be refused. "show"
    // is refused as well: the action of that name is reached through the key "default".
    for (const char* key : {"", "Default", "snooze ", "close", "show"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(action_of_key(key), std::nullopt);
    }
}

// The script is the fixed event call around one JSON object; whatever the id
// holds, reading that object back gives the id unchanged.
TEST(reminder_notification, event_script_carries_any_id_as_data) {
    const std::string prefix =
        "window.dispatchEvent(new CustomEvent('reminder-notification-action', { detail: ";
    const std::string suffix = " }));";
    // The ids hold quotes, backslashes, closing brackets and script tags that could end the string
    // or the call early if pasted in raw. The one with a zero byte is given its length, 3 + 1 + 4
    // = 8, because building it from the literal alone would stop at "nul".
    const std::string ids[] = {
        "card-1",
        "a'b\"c\\d",
        "'); alert(1); ('",
        "\"}}));alert(1);//",
        "</script><script>alert(1)</script>",
        "line\nbreak\u2028sep",
        std::string("nul\0byte", 8),
        "中文😀",
    };
    for (const auto& id : ids) {
        for (const auto action : {notification_action::show, notification_action::snooze}) {
            SCOPED_TRACE(id);
            const std::string script = action_event_script(id, action);
            ASSERT_EQ(script.rfind(prefix, 0), 0u) << script;
            // Sizes are unsigned, so a script shorter than the two parts together would make the
            // subtractions below wrap round to huge values. The fatal assert stops the test first.
            ASSERT_GE(script.size(), prefix.size() + suffix.size());
            ASSERT_EQ(script.substr(script.size() - suffix.size()), suffix) << script;
            const std::string detail =
                script.substr(prefix.size(), script.size() - prefix.size() - suffix.size());
            EXPECT_EQ(detail.find('\n'), std::string::npos);
            const json parsed = json::parse(detail);
            EXPECT_EQ(parsed,
                      (json{{"id", id},
                            {"action", action == notification_action::show ? "show" : "snooze"}}));
        }
    }
    // Bytes that are not UTF-8 are replaced, not thrown on.
    EXPECT_NE(action_event_script("bad\xff", notification_action::show).find("bad\xef\xbf\xbd"),
              std::string::npos);
}
