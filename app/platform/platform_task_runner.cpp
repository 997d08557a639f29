#include "app/platform/platform_task_runner.h"

#include <QObject>

namespace orvane {

PlatformTaskRunner &PlatformTaskRunner::plugins()
{
    static PlatformTaskRunner runner;
    return runner;
}

PlatformTaskRunner &PlatformTaskRunner::store()
{
    static PlatformTaskRunner runner;
    return runner;
}

PlatformTaskRunner::PlatformTaskRunner() = default;

PlatformTaskRunner::~PlatformTaskRunner()
{
    // Tasks still queued at process exit are dropped without running.
    std::lock_guard lock(m_mutex);
    m_queue.clear();
}

void PlatformTaskRunner::ensureAttached()
{
    std::lock_guard lock(m_mutex);
    if (m_wakeTarget)
        return;
    m_platformThread = std::this_thread::get_id();
    m_wakeTarget = new QObject;
}

bool PlatformTaskRunner::isAttached() const
{
    std::lock_guard lock(m_mutex);
    return m_wakeTarget != nullptr;
}

void PlatformTaskRunner::post(Task task)
{
    if (!task)
        return;
    QObject *target = nullptr;
    {
        std::lock_guard lock(m_mutex);
        target = m_wakeTarget;
        if (!target || std::this_thread::get_id() != m_platformThread) {
            m_queue.push_back(std::move(task));
            task = nullptr;
        }
    }
    if (task) {
        task();
        return;
    }
    // Posted after unlocking; a lost wake-up only delays the queue to the
    // next one, since every drain takes all of it.
    if (target)
        QMetaObject::invokeMethod(target, [this] { drain(); }, Qt::QueuedConnection);
}

void PlatformTaskRunner::drain()
{
    std::deque<Task> local;
    {
        std::lock_guard lock(m_mutex);
        local.swap(m_queue);
    }
    while (!local.empty()) {
        Task task = std::move(local.front());
        local.pop_front();
        task();
    }
}

} // namespace orvane
