#pragma once
// Small helpers every part of the GTK backend shares: logging a GError and
// keeping exceptions from crossing into C callbacks.

#include <glib.h>

#include <cstdio>
#include <exception>

namespace vesk::platform {

inline void log_error(const char* where, const GError* error) {
    std::fprintf(stderr, "veskapp: %s: %s\n", where, error ? error->message : "unknown error");
}

template <typename F> void guarded(const char* where, F&& body) noexcept {
    try {
        body();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "veskapp: %s: %s\n", where, e.what());
    } catch (...) {
        std::fprintf(stderr, "veskapp: %s: unexpected failure\n", where);
    }
}

} // namespace vesk::platform
