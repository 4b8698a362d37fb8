#pragma once
// The window shell: one top-level window with the UI's web view. Each
// platform backend implements run(); this one is GTK 3 + WebKitGTK.

namespace vesk::platform {

struct run_options {
    // Start with the window hidden.
    bool background = false;
    // End the running copy (if any) instead of starting.
    bool quit = false;
    // Let a WebDriver session drive the window (test build only).
    bool automation = false;
    // Print "load-started <µs since the epoch>" when a load of the UI starts
    // and "first-paint <µs>" once it has painted (test build only).
    bool report_loads = false;
};

// Runs the application until its window is closed and returns the exit
// status; when a copy already runs, hands the start over to it and returns 0.
// Throws std::runtime_error when the window shell cannot be set up.
int run(const run_options& options);

} // namespace vesk::platform
