/*
 * Runs tables of addresses through the two navigation checks. Each row of the first table pairs an
 * address with how its load started and gives the verdict expected; the second table asks only
 * whether an address belongs to the app's own host. Some addresses come up several times in the
 * first table, because for web, mail and about:blank addresses the verdict depends on the origin
 * as well as on the address.
 */
#include "navigation_policy.hpp"

#include <gtest/gtest.h>

using vesk::classify_navigation;
using vesk::is_ui_address;
using vesk::navigation_origin;
using vesk::navigation_verdict;

namespace {

// Sets neither flag, so it stands for a load that no click and no closing host brought about.
constexpr navigation_origin by_page{};
constexpr navigation_origin clicked{.clicked_by_user = true};
constexpr navigation_origin closing{.host_closing = true};

} // namespace

TEST(navigation_policy, only_the_ui_origin_loads_inside_the_app) {
    struct case_t {
        const char* uri;
        navigation_origin origin;
        navigation_verdict verdict;
    };
    const case_t cases[] = {
        // Our own documents, however the load started
        {"vesk://localhost", by_page, navigation_verdict::allow},
        {"vesk://localhost/", by_page, navigation_verdict::allow},
        {"vesk://localhost/notes?q=a&noteId=1", clicked, navigation_verdict::allow},
        {"vesk://localhost#top", by_page, navigation_verdict::allow},
        {"VESK://LOCALHOST/todo", by_page, navigation_verdict::allow},
        {"blob:vesk://localhost/6f1c-22", by_page, navigation_verdict::allow},
        // about:blank only for the host's own close flow
        {"about:blank", closing, navigation_verdict::allow},
        {"about:blank", by_page, navigation_verdict::deny},
        {"about:blank", clicked, navigation_verdict::deny},
        // Web links go to the user's browser only when the user clicked one
        {"https://example.org/", clicked, navigation_verdict::open_external},
        {"HTTP://example.org/x", clicked, navigation_verdict::open_external},
        {"mailto:someone@example.org", clicked, navigation_verdict::open_external},
        {"https://example.org/", by_page, navigation_verdict::deny},
        {"http://127.0.0.1:8080/frame", by_page, navigation_verdict::deny},
        {"mailto:someone@example.org", by_page, navigation_verdict::deny},
        {"https://example.org/", closing, navigation_verdict::deny},
        // Everything else is refused
        {"vesk://localhost.evil.example/", clicked, navigation_verdict::deny},
        {"vesk://localhostx/", by_page, navigation_verdict::deny},
        {"vesk://other/", by_page, navigation_verdict::deny},
        {"vesk://evil/index.html", clicked, navigation_verdict::deny},
        {"vesk://user@localhost/", by_page, navigation_verdict::deny},
        {"blob:https://example.org/1", by_page, navigation_verdict::deny},
        {"file:///etc/passwd", clicked, navigation_verdict::deny},
        {"javascript:alert(1)", clicked, navigation_verdict::deny},
        {"JavaScript:'blank'", by_page, navigation_verdict::deny},
        {"about:srcdoc", by_page, navigation_verdict::deny},
        {"about:srcdoc", clicked, navigation_verdict::deny},
        {"about:srcdoc", closing, navigation_verdict::deny},
        {"ABOUT:SRCDOC#x", by_page, navigation_verdict::deny},
        {"data:text/html,<script>1</script>", by_page, navigation_verdict::deny},
        {"about:config", closing, navigation_verdict::deny},
        {"", by_page, navigation_verdict::deny},
    };
    for (const auto& c : cases) {
        // The origin is part of the trace because the three about:blank rows differ in nothing
        // else, so the address alone would not tell which one failed.
        SCOPED_TRACE(std::string(c.uri) + (c.origin.clicked_by_user ? " clicked" : "") +
                     (c.origin.host_closing ? " closing" : ""));
        EXPECT_EQ(classify_navigation(c.uri, c.origin), c.verdict);
    }
}

TEST(navigation_policy, the_app_scheme_answers_only_its_own_host) {
    struct case_t {
        const char* uri;
        bool ours;
    };
    // Path and query play no part in the answer, but whatever else surrounds the host does: a port
    // or a user name makes the address foreign even with localhost in it, and so does an empty
    // host or a missing "//".
    const case_t cases[] = {
        {"vesk://localhost/", true},
        {"vesk://localhost/index.html", true},
        {"vesk://localhost/assets/a.js?v=1", true},
        {"vesk://localhost", true},
        {"vesk://evil/index.html", false},
        {"vesk://localhost.evil/", false},
        {"vesk://localhost:8080/", false},
        {"vesk://user@localhost/", false},
        {"vesk:///index.html", false},
        {"vesk:index.html", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(is_ui_address(c.uri), c.ours);
    }
}
