#pragma once
// The window shell: one top-level window with the UI's web view. Each
// platform backend implements run(); this one is GTK 3 + WebKitGTK.

namespace vesk::platform {

struct run_options {
    // Let a WebDriver session drive the window (test build only).
    bool automation = false;
    // Print "first-paint <µs since the epoch>" once the UI has painted, then
    // quit (benchmark build only).
    bool report_first_paint = false;
};

// Runs the application until its window is closed and returns the exit
// status. Throws std::runtime_error when the window shell cannot be set up.
int run(const run_options& options);

} // namespace vesk::platform
