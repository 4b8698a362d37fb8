/*
 * Holds the one current target with its transport, and the passwords known in this run. set_target
 * builds the transport, current() lends it to the worker's tasks, and a WebDAV transport asks back
 * for its password through password_for. A mutex guards the target and transport, since shutdown
 * may come from another thread. The two password maps have no lock, so calls that use them must
 * not overlap.
 */
#include "sync_service.hpp"

#include "folder_transport.hpp"
#include "sync_errors.hpp"

namespace vesk::sync {

sync_service::sync_service(std::unique_ptr<keyring> keys, webdav_factory make_webdav,
                           documents::text_downloads* downloads)
    : m_keyring(std::move(keys)), m_make_webdav(std::move(make_webdav)), m_downloads(downloads) {}

// The new transport is built and checked before anything is replaced, so a failure leaves the
// former target in use. A target that is neither folder nor WebDAV leaves `made` null, and
// current() then reports no-target.
noresult sync_service::set_target(const target& next) {
    std::unique_ptr<transport> made;
    if (const auto* folder = std::get_if<folder_target>(&next)) {
        auto local = std::make_unique<folder_transport>(folder->path);
        if (auto usable = local->check(); !usable.ok())
            return usable.error();
        made = std::move(local);
    } else if (const auto* server = std::get_if<webdav_target>(&next)) {
        if (!m_make_webdav)
            return sync_error(failure::format, "WebDAV is not available in this build");
        // The password is given as a callback, not a value, so it is looked up when asked for. The
        // key is copied, since `next` may be gone by then, but `this` is not: the service must
        // outlive the transport.
        made = m_make_webdav(*server, [this, which = key{server->url, server->user}] {
            return password_for(which);
        });
    }
    std::lock_guard lock(m_transport_mutex);
    m_target = next;
    // Destroys the former transport, so a pointer obtained from current() must not be used past
    // this point.
    m_transport = std::move(made);
    return {};
}

result<transport*> sync_service::current() {
    if (m_stopping.load())
        return sync_error(failure::offline, "the app is closing");
    std::lock_guard lock(m_transport_mutex);
    if (!m_transport)
        return sync_error(failure::no_target, "no sync target is set");
    return m_transport.get();
}

// The session map goes first: it holds what the keyring would not take, and the keyring may still
// have an older password. A failed lookup and a missing item both count as not known, and neither
// is remembered, so the next call asks again.
std::optional<std::string> sync_service::password_for(const key& which) {
    if (const auto found = m_session.find(which); found != m_session.end())
        return found->second;
    if (const auto found = m_from_keyring.find(which); found != m_from_keyring.end())
        return found->second;
    if (!m_keyring)
        return std::nullopt;
    auto looked_up = m_keyring->lookup(which.first, which.second);
    if (!looked_up.ok() || !looked_up.value())
        return std::nullopt;
    m_from_keyring[which] = *looked_up.value();
    return looked_up.value();
}

password_place sync_service::set_password(const std::string& url, const std::string& user,
                                          const std::string& password) {
    const key which{url, user};
    // Cleared from both maps first; a leftover session entry would otherwise win over the password
    // now going to the keyring.
    m_session.erase(which);
    m_from_keyring.erase(which);
    if (m_keyring && m_keyring->store(url, user, password).ok()) {
        m_from_keyring[which] = password;
        return password_place::keyring;
    }
    m_session[which] = password;
    return password_place::session;
}

password_state sync_service::password_state_of(const std::string& url, const std::string& user) {
    const key which{url, user};
    password_state state;
    // Asked even when the session map has the password, because keyring_available needs a current
    // answer. A keyring that replies without an item still counts as available.
    auto looked_up = m_keyring ? m_keyring->lookup(url, user)
                               : result<std::optional<std::string>>(make_error("no keyring"));
    state.keyring_available = looked_up.ok();
    // Same order as in password_for, so the place reported is that of the password in use.
    if (m_session.contains(which)) {
        state.known = true;
        state.where = password_place::session;
    } else if (looked_up.ok() && looked_up.value()) {
        state.known = true;
        state.where = password_place::keyring;
        m_from_keyring[which] = *looked_up.value();
    } else {
        // Gone from the keyring (removed by the user in its own tool).
        m_from_keyring.erase(which);
    }
    return state;
}

void sync_service::forget_password(const std::string& url, const std::string& user) {
    const key which{url, user};
    m_session.erase(which);
    m_from_keyring.erase(which);
    if (m_keyring) {
        // No keyring is no failure: nothing was kept there.
        (void)m_keyring->clear(url, user);
    }
}

void sync_service::shutdown() {
    // Set before waiting for the lock, so that current() already turns new tasks away with
    // offline.
    m_stopping.store(true);
    std::lock_guard lock(m_transport_mutex);
    if (m_transport)
        m_transport->cancel();
}

} // namespace vesk::sync
