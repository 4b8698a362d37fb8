#pragma once
// A sync target on a WebDAV server (RFC 4918), spoken to with libsoup 3's
// blocking API from the sync worker: PROPFIND (Depth 1) to list, GET, PUT
// with If-Match / If-None-Match: * and MKCOL of missing parents, DELETE.
// Basic authentication with the password the service hands over per
// request; redirects are not followed, so the password goes nowhere but the
// address the user gave. GLib-based, GTK-free; tested end to end against a
// real server.

#include "sync_service.hpp"
#include "sync_target.hpp"
#include "transport.hpp"

#include <memory>

namespace vesk::sync {

std::unique_ptr<transport> make_webdav_transport(const webdav_target& target, password_fn password);

} // namespace vesk::sync
