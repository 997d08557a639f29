#pragma once

#include "app/core/async.h"
#include "app/core/change_notifier.h"
#include "app/core/clock.h"

#include <QMetaObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace orvane {

enum class AppUpdatePhase {
    idle,           // no update required
    updateRequired,
    waitingForAi,   // the update waits until the assistant is idle
    downloading,
    installing,
    relaunching,
    failed,
};

// The sentence shown for a failed update.
QString appUpdateUserFacingError(const std::exception_ptr &error);
QString appUpdateUserFacingError(const std::exception &error);
// Whether a step line of the self-updater belongs to the install or restart
// that follows the download.
bool appUpdateDetailIsPostDownload(const QString &detail);
// The bar's value, or none while nothing has arrived (indeterminate).
std::optional<double> appUpdateProgressIndicatorValue(double progress);
// "42%"; none in idle and failed and while the bar is indeterminate.
std::optional<QString> appUpdatePercentLabel(AppUpdatePhase phase, double progress);

// State of a forced update. Other controllers read the phase: while an
// update is under way (any phase but idle and failed) the connectivity
// controller must not pull the user off the update screen.
//
// Everything runs on the UI thread. Re-entry is held off by three things:
// one download-and-install at a time (a second caller joins the first), one
// flow at a time (a failed one may start again), and a generation counter
// that every reset, failure and download start moves on, so that reports
// and results of an abandoned attempt drop themselves.
class ControllerAppUpdate : public ChangeNotifier {
    Q_OBJECT
public:
    static inline const QString waitingForAiDetail =
        QStringLiteral("After AI finishes we will auto-update the app. This usually takes about 2 minutes.");
    static inline const QString noDownloadUrlMessage = QStringLiteral("No download URL is configured for this platform.");
    static constexpr qint64 workspaceStopLimitMs = 12000;

    ControllerAppUpdate();
    ~ControllerAppUpdate() override;

    AppUpdatePhase phase() const { return m_phase; }
    // Moves to `phase` and notifies, unless it is the phase already.
    void setPhase(AppUpdatePhase phase);
    double progress() const { return m_progress; }
    const QString &detail() const { return m_detail; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    // The required version found by the last refresh that required an update.
    const std::optional<QString> &requiredVersion() const { return m_requiredVersion; }
    bool flowActive() const { return m_flowActive; }
    int generation() const { return m_generation; }
    bool installInFlight() const { return m_activeInstall.isRunning(); }
    bool waitingForAssistant() const { return m_aiPollTimer.isActive(); }
    bool configListenerAttached() const { return m_configListenerAttached; }

    // Reads the installed and the required version again. Finding an update
    // required moves idle to updateRequired; finding none resets to idle
    // unless an update is scheduled or running, which a refresh never cancels.
    QCoro::Task<void> refreshUpdateRequirement();
    // The first call makes every change of the configuration start a refresh.
    void attachConfigListener();
    // Starts the update: waits for the assistant to finish its work if it has
    // any, then downloads and installs. A flow already under way is left alone.
    QCoro::Task<void> startUpdateFlow();
    // Only in failed: back to updateRequired, ready for a new flow.
    void retryAfterFailure();
    bool supportsAutoUpdate() const { return true; }

    // Whether the installed version's release notes are still to be shown:
    // true until the notes of exactly this version were acknowledged.
    QCoro::Task<bool> shouldShowChangelogPopup();
    // Remembers that the notes of `version` were acknowledged.
    QCoro::Task<void> markChangelogSeen(QString version);
    // Stops the wait for the assistant and the configuration listener and
    // drops every listener of this controller.
    void dispose();

    // What the flow asks of other areas; the defaults ask the assistant's
    // controller and the toolchain. Tests put their own in.
    void setPendingAiWorkProbe(std::function<bool()> probe);
    void setWorkspaceStopper(std::function<QCoro::Task<void>()> stopper);

private:
    void _setPhase(AppUpdatePhase phase, const QString &detail = QString());
    void _resetToIdle();
    void _fail(const QString &message);
    void _applyDownloadProgress(const QString &detail, int generation, double fraction);
    void _startAiWait();
    QCoro::Task<void> _downloadAndInstall();
    QCoro::Task<void> _downloadAndInstallBody();
    bool _hasPendingAiWork() const;

    AppUpdatePhase m_phase = AppUpdatePhase::idle;
    double m_progress = 0;
    QString m_detail;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_requiredVersion;
    bool m_flowActive = false;
    int m_generation = 0;
    SharedOperation<void> m_activeInstall;
    TimerHandle m_aiPollTimer;
    bool m_configListenerAttached = false;
    QMetaObject::Connection m_configConnection;
    std::function<bool()> m_pendingAiWorkProbe;
    std::function<QCoro::Task<void>()> m_workspaceStopper;
};

} // namespace orvane
