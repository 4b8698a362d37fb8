// Linked into veskapp-watchdog only (a bench build): finds what holds the
// host's main loop. A high-priority timeout on the main loop beats every
// 2 ms; a thread watches the beat, and while it is late by more than 12 ms
// it interrupts the main thread every 10 ms to print its stack. When the beat
// comes back, the length of the gap is printed. Output goes to stderr, lines
// starting with "watchdog:"; addresses resolve with the -rdynamic symbols or
// addr2line.

#include <glib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<std::int64_t> g_beat_us{0};
int g_out = 2;
pthread_t g_main_thread;

std::int64_t now_us() {
    return g_get_monotonic_time();
}

void print_stack(int) {
    void* frames[64];
    const int count = backtrace(frames, 64);
    // Not strictly signal-safe, but the main thread is the one interrupted
    // and it is stuck elsewhere: good enough for a bench build.
    dprintf(g_out, "watchdog: main thread stack at %.3f s, late %.1f ms\n", now_us() / 1e6,
            (now_us() - g_beat_us.load()) / 1000.0);
    backtrace_symbols_fd(frames, count, g_out);
}

gboolean beat(gpointer) {
    const std::int64_t now = now_us();
    const std::int64_t last = g_beat_us.exchange(now);
    if (last != 0 && now - last > 16'000)
        dprintf(g_out, "watchdog: gap %.1f ms ending at %.3f s\n", (now - last) / 1000.0,
                now / 1e6);
    return G_SOURCE_CONTINUE;
}

void watch() {
    std::int64_t sampled_at = 0;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const std::int64_t beat_at = g_beat_us.load();
        const std::int64_t now = now_us();
        if (beat_at == 0 || now - beat_at < 12'000)
            continue;
        if (now - sampled_at >= 10'000) {
            sampled_at = now;
            pthread_kill(g_main_thread, SIGPROF);
        }
    }
}

struct starter {
    starter() {
        if (g_getenv("VESK_WATCHDOG_OFF"))
            return;
        g_main_thread = pthread_self();
        if (const char* log = g_getenv("VESK_WATCHDOG_LOG"))
            g_out = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        struct sigaction action {};
        action.sa_handler = print_stack;
        action.sa_flags = SA_RESTART;
        sigaction(SIGPROF, &action, nullptr);
        // Load the unwinder now, not first inside the signal handler.
        void* warm[1];
        backtrace(warm, 1);
        g_timeout_add_full(G_PRIORITY_HIGH, 2, beat, nullptr, nullptr);
        std::thread(watch).detach();
    }
} start;

} // namespace
