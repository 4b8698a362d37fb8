#include "session_end.hpp"

namespace vesk {

std::optional<session_event> portal_session_event(std::uint32_t state) {
    switch (state) {
    case 1:
        return session_event::running;
    case 2:
        return session_event::query_end;
    case 3:
        return session_event::ending;
    default:
        return std::nullopt;
    }
}

session_actions session_end::on(session_event event) {
    session_actions actions;
    // The portal waits about a second for every query's answer, whatever we
    // make of it.
    actions.answer_query = event == session_event::query_end;
    switch (event) {
    case session_event::query_end:
    case session_event::ending:
    case session_event::shutdown_prepared:
        // Closing at the query already, as the session manager's path does:
        // the session may end soon after, and a planner must not lose the
        // last edit to a cancelled logout it could not foresee.
        actions.close = !m_closing;
        m_closing = true;
        break;
    case session_event::running:
    case session_event::shutdown_cancelled:
        // A close once begun runs to its end: the page is already unloading.
        break;
    }
    return actions;
}

} // namespace vesk
