#pragma once
// The host's side of sync: one target at a time, the passwords of WebDAV
// servers, and the transport that moves files for the page. GTK-free; the
// keyring and the WebDAV transport come in through the interfaces below.
//
// Threads: everything but uploads() and shutdown() runs on the sync worker,
// one call at a time, so the target and the passwords need no lock.

#include "backup/snapshot_uploads.hpp"
#include "documents/text_downloads.hpp"
#include "result.hpp"
#include "sync_target.hpp"
#include "transport.hpp"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace vesk::sync {

// The desktop's keyring (Secret Service). An error means no keyring answered
// (or it refused); the password then lives in memory for this run only.
class keyring {
  public:
    virtual ~keyring() = default;
    virtual result<std::optional<std::string>> lookup(const std::string& url,
                                                      const std::string& user) = 0;
    virtual noresult store(const std::string& url, const std::string& user,
                           const std::string& password) = 0;
    virtual noresult clear(const std::string& url, const std::string& user) = 0;
};

// The password of the target's server, looked up when a request needs it.
using password_fn = std::function<std::optional<std::string>()>;
using webdav_factory =
    std::function<std::unique_ptr<transport>(const webdav_target&, password_fn password)>;

enum class password_place { keyring, session };

struct password_state {
    bool known = false;
    std::optional<password_place> where;
    bool keyring_available = false;
};

class sync_service {
  public:
    sync_service(std::unique_ptr<keyring> keys, webdav_factory make_webdav,
                 documents::text_downloads* downloads);
    sync_service(const sync_service&) = delete;
    sync_service& operator=(const sync_service&) = delete;

    // A folder must exist ("format" otherwise); any earlier target is dropped.
    noresult set_target(const target& next);
    // The current target's transport; "no-target" without one, "offline"
    // once the app is closing.
    result<transport*> current();

    password_place set_password(const std::string& url, const std::string& user,
                                const std::string& password);
    password_state password_state_of(const std::string& url, const std::string& user);
    void forget_password(const std::string& url, const std::string& user);

    // Large texts handed to the page in pieces (document_download).
    documents::text_downloads* downloads() const { return m_downloads; }
    // Pieces of large texts from the page (sync_upload); main loop only.
    backup::snapshot_uploads& uploads() { return m_uploads; }

    // From the main loop while closing: the call in progress ends as soon as
    // it can and those still waiting end at once.
    void shutdown();
    bool stopping() const { return m_stopping.load(); }

  private:
    using key = std::pair<std::string, std::string>;
    std::optional<std::string> password_for(const key& which);

    std::unique_ptr<keyring> m_keyring;
    webdav_factory m_make_webdav;
    documents::text_downloads* m_downloads;
    backup::snapshot_uploads m_uploads;

    target m_target;
    // Guarded by m_transport_mutex for shutdown(), which cancels from the main loop.
    std::mutex m_transport_mutex;
    std::unique_ptr<transport> m_transport;
    std::atomic<bool> m_stopping{false};

    // Passwords of this run: kept only here when no keyring took them, and
    // the keyring's answers, so a sync does not ask it for every request.
    std::map<key, std::string> m_session;
    std::map<key, std::string> m_from_keyring;
};

} // namespace vesk::sync
