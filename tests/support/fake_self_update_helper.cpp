/*
 * Plays the self-updater for tests: a download parks its coroutine on a shared pending record
 * until settle() marks that record done and resumes it. Progress callbacks are kept in download
 * order, so a report can pick one by number.
 */
#include "tests/support/fake_self_update_helper.h"

namespace orvane::test {

QCoro::Task<void> FakeSelfUpdateHelper::downloadAndInstall(QString url, ProgressCallback onProgress)
{
    m_urls << url;
    m_callbacks.push_back(std::move(onProgress));
    // The coroutine holds its own reference, since settle() empties m_pending before resuming it.
    auto pending = std::make_shared<Pending>();
    m_pending = pending;
    PendingAwaiter awaiter{pending};
    co_await awaiter;
    if (pending->error)
        std::rethrow_exception(pending->error);
}

QCoro::Task<void> FakeSelfUpdateHelper::relaunchApp()
{
    ++m_relaunches;
    // The exchange clears the stored failure, so it hits one relaunch; the count rises either way.
    if (auto error = std::exchange(m_relaunchFailure, nullptr))
        std::rethrow_exception(error);
    co_return;
}

void FakeSelfUpdateHelper::report(double fraction, const QString &detail)
{
    reportFrom(int(m_callbacks.size()) - 1, fraction, detail);
}

void FakeSelfUpdateHelper::reportFrom(int download, double fraction, const QString &detail)
{
    if (download >= 0 && download < int(m_callbacks.size()) && m_callbacks[size_t(download)])
        m_callbacks[size_t(download)](fraction, detail);
}

void FakeSelfUpdateHelper::finishDownload() { settle(nullptr); }

void FakeSelfUpdateHelper::failDownload(std::exception_ptr error) { settle(std::move(error)); }

void FakeSelfUpdateHelper::settle(std::exception_ptr error)
{
    // Emptied before the resume, so the resumed caller may start another download, and a second
    // settle finds nothing to end.
    auto pending = std::exchange(m_pending, nullptr);
    if (!pending)
        return;
    pending->done = true;
    pending->error = std::move(error);
    if (auto waiter = std::exchange(pending->waiter, nullptr))
        waiter.resume();
}

} // namespace orvane::test
