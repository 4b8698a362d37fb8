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
    // Show the page's alert and confirm boxes as the app's own dialogs also
    // while WebDriver drives the window (test build only: WebDriver then
    // cannot answer them; the dialog tests do through `on_registered`).
    bool app_dialogs = false;
    // Called once the app owns its name on the session bus (test build only).
    void (*on_registered)() = nullptr;
};

// Test build only (platform/gtk/dialog_probe.cpp): puts the open app dialog
// on the session bus, to be read and answered by the end-to-end tests.
void publish_dialog_probe();

// Runs the application until its window is closed and returns the exit
// status; when a copy already runs, hands the start over to it and returns 0.
// Throws std::runtime_error when the window shell cannot be set up.
int run(const run_options& options);

} // namespace vesk::platform
