/*
 * Runs queued jobs one by one on a single thread. post() puts a job in m_jobs under m_mutex;
 * loop() takes the front one, runs it unlocked and gives its outcome to each callback gathered for
 * it. m_wake tells the thread to look again, m_idle tells wait_idle() that the queue has run dry.
 */
#include "disk_worker.hpp"

#include <exception>

namespace vesk::documents {

// The thread starts using the mutex, conditions and flags at once, so m_thread has to stay the
// last member declared.
disk_worker::disk_worker() : m_thread([this] { loop(); }) {}

disk_worker::~disk_worker() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        // A worker still held would never drain its queue, and join() would wait forever.
        m_held = false;
    }
    m_wake.notify_all();
    m_thread.join();
}

void disk_worker::post(disk_task task, done_fn done) {
    {
        std::lock_guard lock(m_mutex);
        if (!task.key.empty()) {
            for (auto& waiting : m_jobs) {
                if (waiting.task.key == task.key) {
                    // The newer task takes over the older one's place in the queue. A job already
                    // running has left m_jobs, so it is not replaced and the new task queues
                    // behind it.
                    waiting.task = std::move(task);
                    waiting.done.push_back(std::move(done));
                    return;
                }
            }
        }
        m_jobs.push_back({std::move(task), {}});
        m_jobs.back().done.push_back(std::move(done));
    }
    m_wake.notify_all();
}

void disk_worker::hold() {
    std::lock_guard lock(m_mutex);
    m_held = true;
}

void disk_worker::release() {
    {
        std::lock_guard lock(m_mutex);
        m_held = false;
    }
    m_wake.notify_all();
}

void disk_worker::wait_idle() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void disk_worker::loop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] {
            return (!m_held && !m_jobs.empty()) || (m_stopping && m_jobs.empty());
        });
        if (m_jobs.empty())
            return; // stopping, nothing left
        job current = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_busy = true;
        lock.unlock();
        // This outcome stands when the task throws something other than a std::exception.
        task_result outcome = make_error("the disk work failed");
        try {
            outcome = current.task.run();
        } catch (const std::exception& e) {
            outcome = make_error(std::string("the disk work failed: ") + e.what());
        } catch (...) {
        }
        // Callbacks run without the lock, so they may post() again. m_busy is still set, so
        // wait_idle() returns only after they finish, and calling it from a callback would block
        // for good.
        for (const auto& done : current.done) {
            try {
                done(outcome);
            } catch (...) {
                // One caller's failure must not cost the others their answer.
            }
        }
        lock.lock();
        m_busy = false;
        if (m_jobs.empty())
            m_idle.notify_all();
    }
}

} // namespace vesk::documents
