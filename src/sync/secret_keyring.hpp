#pragma once
// The desktop's keyring through libsecret (the Secret Service on the session
// bus): one item per WebDAV server and user, under the app's own schema.
// Blocking calls, made on the sync worker. GLib-based, GTK-free; tested end
// to end against a keyring daemon on the test bus.

#include "sync_service.hpp"

#include <memory>

namespace vesk::sync {

// Schema "com.tarnel.vesk.SyncPassword", attributes url and user.
std::unique_ptr<keyring> make_secret_keyring();

} // namespace vesk::sync
