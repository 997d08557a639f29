#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class QObject;

namespace orvane {

// Carries work from any thread onto the main thread, in the order it was
// posted. Back-end layers that finish on threads of their own post their
// replies and events here, so the application only ever sees them on the
// thread that runs its event loop.
//
// A post made on the main thread (once attached) runs at once, before Post
// returns. Other posts join a FIFO guarded by a mutex and send one queued
// wake-up each; a wake-up drains the whole queue. Posts made before the
// runner is attached wait for the first wake-up after it.
class PlatformTaskRunner {
public:
    using Task = std::function<void()>;

    // The runner of replies and authentication events, and the runner of the
    // document store's streams and query completions. No order holds between
    // the two.
    static PlatformTaskRunner &plugins();
    static PlatformTaskRunner &store();

    PlatformTaskRunner();
    ~PlatformTaskRunner();
    PlatformTaskRunner(const PlatformTaskRunner &) = delete;
    PlatformTaskRunner &operator=(const PlatformTaskRunner &) = delete;

    // Makes the calling thread the platform thread; later calls do nothing.
    void ensureAttached();
    bool isAttached() const;
    void post(Task task);
    // Runs every task queued so far; the lock is never held while one runs.
    void drain();

private:
    mutable std::mutex m_mutex;
    std::deque<Task> m_queue;
    // Lives on the platform thread for the rest of the process.
    QObject *m_wakeTarget = nullptr;
    std::thread::id m_platformThread;
};

} // namespace orvane
