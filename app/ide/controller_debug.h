#pragma once

#include "app/core/change_notifier.h"
#include "app/ide/preview/controller_debug_sources.h"
#include "app/ide/preview/debug_session_model.h"
#include "app/toolchain/preview_target_platform.h"

#include <QDateTime>

#include <memory>

#include <qcoro/qcorotask.h>

namespace orvane {

class WorkspaceGatewayClient;

// The one preview run of the process: the workspace builds the open project
// as a web app, its log is followed, and the returned address is published
// for the design surface's web view and the run toolbar. No local process is
// started. Overlap is settled by `generation`: a stop or a newer start makes
// an older start publish nothing.
class ControllerDebug : public ChangeNotifier {
    Q_OBJECT
public:
    static inline const QString deviceIdWebServer = QStringLiteral("web-server");
    static constexpr qint64 stopCancelLimitMs = 3000;

    ControllerDebug();
    explicit ControllerDebug(std::shared_ptr<ControllerDebugSources> sources);
    ~ControllerDebug() override;

    // Completes when the build has ended in success, failure or stop; never
    // throws: failures end in the session.
    QCoro::Task<void> startDebug(QString projectRoot, std::optional<PreviewTargetPlatform> platform = std::nullopt,
                                 bool rebuild = false, bool force = false);
    QCoro::Task<void> stopDebug();
    // A forced rebuild of the live preview, not waited for.
    void hotRestartDebug();
    QCoro::Task<bool> openHostedPreviewInBrowser();
    void setPreviewPlatform(PreviewTargetPlatform platform);
    QString agentSessionEvidenceSection() const;
    // The build's log sink: at most 200 lines, one notification per frame.
    void _appendLog(const QString &line);
    void dispose();

    bool isRunning() const { return DebugSessionModel::isLive(m_session.state); }
    const DebugSessionModel &session() const { return m_session; }
    PreviewTargetPlatform previewPlatform() const { return m_previewPlatform; }
    bool hostedPreviewLive() const { return m_hostedPreviewLive; }
    const std::optional<QDateTime> &buildStartedAt() const { return m_buildStartedAt; }
    const QString &activeBuildId() const { return m_activeBuildId; }
    const QString &queueReason() const { return m_queueReason; }
    int completedBuilds() const { return m_completedBuilds; }
    bool startInFlight() const { return m_startInFlight; }
    int generation() const { return m_generation; }

private:
    WorkspaceGatewayClient &gateway() const;
    QString projectIdForStop() const;
    void requestDeferredNotify();
    // The line alone, for callers that notify at once themselves.
    void appendLogLine(const QString &line);

    std::shared_ptr<ControllerDebugSources> m_sources;
    DebugSessionModel m_session;
    PreviewTargetPlatform m_previewPlatform = PreviewTargetPlatform::ide;
    int m_generation = 0;
    bool m_startInFlight = false;
    bool m_stopping = false;
    bool m_disposed = false;
    bool m_hostedPreviewLive = false;
    std::optional<QDateTime> m_buildStartedAt;
    QString m_activeBuildId;
    QString m_queueReason;
    int m_completedBuilds = 0;
    bool m_notifyPending = false;
};

} // namespace orvane
