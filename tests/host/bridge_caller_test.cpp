#include "bridge/bridge_caller.hpp"

#include <gtest/gtest.h>

using vesk::bridge::bridge_caller;
using vesk::bridge::refusal_of;

TEST(bridge_caller, only_the_main_frame_of_a_ui_document_may_call) {
    struct case_t {
        const char* what;
        // Rows with three values leave the last member, the unloaded page, at its default.
        bridge_caller caller;
        bool allowed;
    };
    const case_t cases[] = {
        {"the page itself", {true, "vesk://localhost/todo", "vesk://localhost/todo"}, true},
        {"the page at its root", {true, "vesk://localhost", "vesk://localhost/"}, true},
        // Frames, whatever address they claim
        {"a srcdoc frame", {false, "about:srcdoc", "vesk://localhost/"}, false},
        {"a same-origin frame", {false, "vesk://localhost/", "vesk://localhost/"}, false},
        // Top-level documents that are not ours
        {"a blanked page", {true, "about:blank", "vesk://localhost/"}, false},
        {"another host", {true, "vesk://localhost.evil/", "vesk://localhost.evil/"}, false},
        {"a web page", {true, "http://127.0.0.1:8080/", "http://127.0.0.1:8080/"}, false},
        {"no address", {true, "", "vesk://localhost/"}, false},
        // The engine's own address wins over what a script says
        {"a view showing another page", {true, "vesk://localhost/", "about:srcdoc"}, false},
        {"a view showing nothing", {true, "vesk://localhost/", ""}, false},
        // Closing: the host blanks the view; the unloaded page's last calls count
        {"the page on its way out",
         {true, "vesk://localhost/settings", "about:blank", "vesk://localhost/settings"},
         true},
        {"the blank page itself while closing",
         {true, "about:blank", "about:blank", "vesk://localhost/"},
         false},
        {"a frame of the page on its way out",
         {false, "vesk://localhost/", "about:blank", "vesk://localhost/"},
         false},
        {"closing from a page that was not ours",
         {true, "vesk://localhost/", "about:blank", "http://127.0.0.1:8080/"},
         false},
        {"a view that left the blank page",
         {true, "vesk://localhost/", "data:,", "vesk://localhost/"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string refusal = refusal_of(c.caller);
        // Streaming the refusal shows the reason when a row is wrongly refused.
        EXPECT_EQ(refusal.empty(), c.allowed) << refusal;
    }
}
