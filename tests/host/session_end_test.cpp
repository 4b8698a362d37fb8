/*
 * Checks how signals about the end of a session become actions. Portal state numbers are first
 * mapped to session events, and a session_end object then says for each event whether to start
 * closing and whether to answer a query. The object remembers that closing has begun, so the
 * result depends on the events before it.
 */
#include "session_end.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vesk {
namespace {

TEST(SessionEnd, PortalStates) {
    EXPECT_EQ(portal_session_event(1), session_event::running);
    EXPECT_EQ(portal_session_event(2), session_event::query_end);
    EXPECT_EQ(portal_session_event(3), session_event::ending);
    // Unknown states (0, a later portal's 4) neither close nor answer.
    EXPECT_EQ(portal_session_event(0), std::nullopt);
    EXPECT_EQ(portal_session_event(4), std::nullopt);
}

// Each sequence of signals, in the order they arrive, with what the app does
// at each: the close starts once, at the first signal that ends the session.
TEST(SessionEnd, CloseStartsOnceWhicheverPathIsFirst) {
    using e = session_event;
    struct step {
        session_event event;
        bool close;
        bool answer;
    };
    // Closing and answering are independent. In the withdrawn case the first query_end gives both,
    // running gives neither, and the second query_end gives only the answer, because the close has
    // already started.
    const struct {
        const char* name;
        std::vector<step> steps;
    } cases[] = {
        {"portal query, then ending",
         {{e::running, false, false}, {e::query_end, true, true}, {e::ending, false, false}}},
        {"portal ending without a query", {{e::ending, true, false}, {e::ending, false, false}}},
        {"a withdrawn query does not undo the close",
         {{e::query_end, true, true}, {e::running, false, false}, {e::query_end, false, true}}},
        {"logind alone", {{e::shutdown_prepared, true, false}}},
        {"logind, then the portal: every query still answered",
         {{e::shutdown_prepared, true, false},
          {e::query_end, false, true},
          {e::ending, false, false}}},
        {"a cancelled shutdown before any signal does nothing",
         {{e::shutdown_cancelled, false, false},
          {e::shutdown_prepared, true, false},
          {e::shutdown_cancelled, false, false},
          {e::shutdown_prepared, false, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each sequence needs a fresh object, as a close remembered from the previous case would
        // suppress the one expected here.
        session_end end;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "step " << i);
            // The call changes the object's state, so it is made once per step and its result
            // kept; a second call for the same event would no longer report the close.
            const auto actions = end.on(c.steps[i].event);
            EXPECT_EQ(actions.close, c.steps[i].close);
            EXPECT_EQ(actions.answer_query, c.steps[i].answer);
        }
    }
}

TEST(SessionEnd, RunningAloneKeepsTheAppOpen) {
    session_end end;
    EXPECT_FALSE(end.on(session_event::running).close);
    EXPECT_FALSE(end.on(session_event::shutdown_cancelled).close);
    // Neither event so far may set the remembered state, or the ending signal below would find the
    // close already started and not report it.
    EXPECT_FALSE(end.closing());
    EXPECT_TRUE(end.on(session_event::ending).close);
    EXPECT_TRUE(end.closing());
}

} // namespace
} // namespace vesk
