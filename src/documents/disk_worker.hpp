#pragma once
// One thread for the host's disk work, so the main loop never waits for the
// disk. Tasks run in the order they came, one at a time. A task with a key
// (a document's writes) that is still waiting is replaced by a newer task
// with the same key: the newest text wins, an older one never lands after a
// newer one, and every caller of the replaced task learns the newer result.

#include "result.hpp"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace vesk::documents {

using task_result = result<nlohmann::json>;

// Disk work a command checked on the main loop hands to the worker.
struct disk_task {
    // Empty: never replaced by another task.
    std::string key;
    std::function<task_result()> run;
};

class disk_worker {
  public:
    // Called on the worker thread; the platform layer passes it on to its main loop.
    using done_fn = std::function<void(const task_result&)>;

    disk_worker();
    disk_worker(const disk_worker&) = delete;
    disk_worker& operator=(const disk_worker&) = delete;
    // Runs every task still waiting, then ends the thread: a write the page
    // sent before closing still reaches the disk.
    ~disk_worker();

    void post(disk_task task, done_fn done);

    // While held, the worker starts no new task (tests use this to line up
    // tasks deterministically).
    void hold();
    void release();
    // Returns once nothing waits or runs.
    void wait_idle();

  private:
    struct job {
        disk_task task;
        std::vector<done_fn> done;
    };
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<job> m_jobs;
    bool m_held = false;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace vesk::documents
