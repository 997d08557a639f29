#pragma once

#include "app/shell/app_self_update_helper.h"

#include <QStringList>

#include <coroutine>
#include <exception>
#include <memory>
#include <vector>

namespace orvane::test {

// A self-updater driven by the test: a download stays open until the test
// finishes or fails it, and the test sends progress reports through the
// callback the caller passed. Install it with AppSelfUpdateHelper::install.
class FakeSelfUpdateHelper final : public AppSelfUpdateHelper {
public:
    QCoro::Task<void> downloadAndInstall(QString url, ProgressCallback onProgress) override;
    QCoro::Task<void> relaunchApp() override;

    // Addresses of every download asked for, in order.
    const QStringList &downloadUrls() const { return m_urls; }
    bool downloadOpen() const { return bool(m_pending); }
    int relaunchCount() const { return m_relaunches; }

    // Calls the progress callback of the latest download, or of the one
    // numbered `download` (0 = first); also after it ended, since late
    // reports are what the caller must drop.
    void report(double fraction, const QString &detail);
    void reportFrom(int download, double fraction, const QString &detail);
    // Ends the open download; both resume the caller before returning.
    void finishDownload();
    void failDownload(std::exception_ptr error);
    // The next relaunch fails with this error.
    void failNextRelaunch(std::exception_ptr error) { m_relaunchFailure = std::move(error); }

private:
    struct Pending {
        bool done = false;
        std::exception_ptr error;
        std::coroutine_handle<> waiter;
    };
    struct PendingAwaiter {
        std::shared_ptr<Pending> pending;
        bool await_ready() const noexcept { return pending->done; }
        void await_suspend(std::coroutine_handle<> h) { pending->waiter = h; }
        void await_resume() const noexcept {}
    };
    void settle(std::exception_ptr error);

    QStringList m_urls;
    std::vector<ProgressCallback> m_callbacks;
    std::shared_ptr<Pending> m_pending;
    int m_relaunches = 0;
    std::exception_ptr m_relaunchFailure;
};

} // namespace orvane::test
