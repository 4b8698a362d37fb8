#include "navigation_policy.hpp"

#include <gtest/gtest.h>

using vesk::classify_navigation;
using vesk::navigation_verdict;

TEST(navigation_policy, only_the_ui_origin_loads_inside_the_app) {
    struct case_t {
        const char* uri;
        navigation_verdict verdict;
    };
    const case_t cases[] = {
        // Our own documents
        {"vesk://localhost", navigation_verdict::allow},
        {"vesk://localhost/", navigation_verdict::allow},
        {"vesk://localhost/notes?q=a&noteId=1", navigation_verdict::allow},
        {"vesk://localhost#top", navigation_verdict::allow},
        {"VESK://LOCALHOST/todo", navigation_verdict::allow},
        {"about:blank", navigation_verdict::allow},
        {"about:srcdoc", navigation_verdict::allow},
        {"blob:vesk://localhost/6f1c-22", navigation_verdict::allow},
        // Web links go to the user's browser
        {"https://example.org/", navigation_verdict::open_external},
        {"HTTP://example.org/x", navigation_verdict::open_external},
        {"mailto:someone@example.org", navigation_verdict::open_external},
        // Everything else is refused
        {"vesk://localhost.evil.example/", navigation_verdict::deny},
        {"vesk://localhostx/", navigation_verdict::deny},
        {"vesk://other/", navigation_verdict::deny},
        {"vesk://user@localhost/", navigation_verdict::deny},
        {"blob:https://example.org/1", navigation_verdict::deny},
        {"file:///etc/passwd", navigation_verdict::deny},
        {"javascript:alert(1)", navigation_verdict::deny},
        {"data:text/html,<script>1</script>", navigation_verdict::deny},
        {"about:config", navigation_verdict::deny},
        {"", navigation_verdict::deny},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(classify_navigation(c.uri), c.verdict);
    }
}
