#pragma once
// What the app does when the desktop says the session or the machine is
// ending. Several paths may tell (the session manager, the desktop portal's
// session monitor, logind before a shutdown), often more than one for the
// same end: the durable close starts once, whoever is first, and every
// portal query is still acknowledged.

#include <cstdint>
#include <optional>

namespace vesk {

enum class session_event {
    running,            // portal: the session goes on (a query was withdrawn)
    query_end,          // portal: the session asks whether it may end
    ending,             // portal: the session ends now
    shutdown_prepared,  // logind: PrepareForShutdown(true)
    shutdown_cancelled, // logind: PrepareForShutdown(false)
};

// The portal's session-state: 1 running, 2 query end, 3 ending. Any other
// value (a later portal's) is not acted on.
std::optional<session_event> portal_session_event(std::uint32_t state);

struct session_actions {
    bool close = false;        // run the durable close, then exit
    bool answer_query = false; // tell the portal the query was seen (QueryEndResponse)
};

class session_end {
  public:
    session_actions on(session_event event);
    bool closing() const { return m_closing; }

  private:
    bool m_closing = false;
};

} // namespace vesk
