#pragma once

#include "app/core/async.h"
#include "app/shell/app_self_update_helper.h"
#include "app/shell/app_update_install.h"

#include <QStringList>

namespace orvane {

// "5.0 MB" below 10 MB, "15 MB" from 10 on (1 MB = 1,048,576 bytes).
QString appUpdateFormatMegabytes(qint64 bytes);
// "Downloading 1.0 MB…" without a total, "Downloading 1.0 MB / 5.0 MB" with one.
QString appUpdateDownloadDetail(qint64 received, qint64 total);

// What the self-updater does at the edges of the process; tests stand in.
struct AppAutoUpdateHooks {
    // Saves what must not be lost when the process ends (key-value boxes,
    // debounced transcripts).
    std::function<QCoro::Task<void>()> finishWrites;
    // Starts the apply run; the detached start of the process helper by default.
    std::function<QCoro::Task<void>(QString executable, QStringList arguments)> startDetached;
    // Ends the process; the program's own exit by default.
    std::function<void(int code)> exitProcess;
    // The process id the apply run waits for; this process by default.
    qint64 processId = 0;
};

// The self-updater of an installed program: downloads the release archive,
// verifies its signature, stages it under a fixed name in the pending-update
// folder, and on relaunch hands over to the apply run of the program's own
// executable. Nothing unverified is kept: the download goes to a private
// partial file that is deleted unless it verifies.
class AppAutoUpdateHelper final : public AppSelfUpdateHelper {
public:
    static constexpr qint64 kMinimumArchiveBytes = 65536;
    static constexpr qint64 kRelaunchDelayMs = 400;
    static constexpr qint64 kDownloadTotalLimitMs = 30LL * 60 * 1000;
    static constexpr qint64 kSignatureMaxBytes = 1024;

    static inline const QString verificationFailedMessage =
        QStringLiteral("The downloaded update failed verification.");

    using Hooks = AppAutoUpdateHooks;

    explicit AppAutoUpdateHelper(AppUpdateInstall install, Hooks hooks = {});

    QCoro::Task<void> downloadAndInstall(QString url, ProgressCallback onProgress) override;
    QCoro::Task<void> relaunchApp() override;

    const AppUpdateInstall &install() const { return m_install; }

    // Installs this updater when self-update is on (AppUpdateInstall::current);
    // otherwise the built-in one stays. Tells which.
    static bool installWhenEnabled();

private:
    QCoro::Task<void> _downloadAndInstallBody(QString url, ProgressCallback onProgress);
    QCoro::Task<qint64> _downloadArchive(QUrl url, QString partialPath, ProgressCallback onProgress);
    QCoro::Task<QString> _downloadSignature(QUrl url);
    void _stage(const QString &partialPath, const QString &signature);

    AppUpdateInstall m_install;
    Hooks m_hooks;
    SharedOperation<void> m_operation;
};

} // namespace orvane
