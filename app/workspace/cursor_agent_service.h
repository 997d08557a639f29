#pragma once

#include "app/core/slot_table.h"

#include "app/ai/activity/ai_cursor_verify_orchestrator.h"
#include "app/ai/composer/orvane_cursor_skill_sync_helper.h"
#include "app/ai/model/ai_cursor_turn_model_params.h"
#include "app/workspace/ai_cursor_durable_checkpoint.h"
#include "app/workspace/cursor_event_stream.h"
#include "app/workspace/cursor_send_image.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace orvane {

class ControllerCursorWorkspace;
class WorkspaceGatewayClient;

// What the turn service asks of the areas above it. The assistant
// controller, the turn runner and the project area fill these at start-up;
// until then they do nothing (no project is selected, nothing is cancelled).
struct CursorAgentHost {
    struct SelectedProject {
        QString id;
        std::optional<QString> typeId;
    };
    std::function<std::optional<SelectedProject>()> selectedProject;
    std::function<void(const QString &reason)> noteRunnerQueueState;
    std::function<void()> clearRunnerWait;
    std::function<bool()> isTurnCancelledForCloudStart;
    std::function<bool()> orvaneSkillEnabled;
    std::function<void(const QString &chatId, const QString &projectId)> noteAgentBranchOpened;

    ORVANE_SLOTS("CursorAgentHost", selectedProject, noteRunnerQueueState, clearRunnerWait, isTurnCancelledForCloudStart,
                 orvaneSkillEnabled, noteAgentBranchOpened)
};

struct CursorTurnRequest {
    std::optional<QString> apiKey;
    std::optional<QList<CursorSendImage>> images;
    bool orvaneTools = true;
    QString message;
    QString mode;
    QString model;
    QString projectRoot;
    std::optional<QString> runToken;
    std::optional<AiCursorTurnModelParams> modelParams;
    std::optional<QString> agentId;
    std::optional<Json> agents;
    bool autoReview = false;
    std::optional<QString> conversationHistory;
    std::optional<QString> idempotencyKey;
    std::optional<QString> stickyChatId;
};

struct AiCursorRunProbe {
    bool finished = false;
    AiCursorRunLifecycle lifecycle = AiCursorRunLifecycle::unknown;
    std::optional<QString> status;
    bool unfinishedLog = false;
};

// Starts agent turns in the cloud workspace and follows their event logs.
class CursorAgentService {
public:
    static constexpr qint64 startTurnTimeoutMs = 420000;
    static constexpr qint64 startBudgetMs = 900000;
    static constexpr qint64 pollTimeoutMs = 22000;
    static constexpr qint64 pollWaitMs = 8000;
    static constexpr qint64 noProgressLimitMs = 960000;

    CursorAgentService(WorkspaceGatewayClient &client, CursorAgentHost host = {});
    static CursorAgentService &instance();
    CursorAgentHost &host() { return m_host; }

    CursorEventStream sendTurn(CursorTurnRequest request);
    static Json gatewayCredentialFields(const std::optional<QString> &apiKey, const std::optional<QString> &runToken);
    // Never fails: false without a project, on failure or after 2 s.
    QCoro::Task<bool> cancelRun(QString runId, QString projectId = QString(), QString billingTurnId = QString());
    // The run's project is the given one (a checkpoint's), else the selected
    // one. Never fails: the unknown record.
    QCoro::Task<AiCursorRunProbe> probeRunLifecycle(QString runId, qint64 timeoutMs = 8000,
                                                    QString projectId = QString());
    CursorEventStream fetchRunEventsSince(qint64 afterSeq, QString runId, QString projectId = QString());
    // Throws "workspace_gateway_not_configured" when no gateway can run the
    // agent; otherwise answers at once.
    QCoro::Task<void> pingWorkspace();

    // Preparation steps forwarded to the skill and turn-rule areas.
    OrvaneCursorSkillContext prepareTurn(const QString &workingFolder, const QString &projectTypeId,
                                         const AiSkillTurnSignals &skillSignals, const QStringList &plannedSkillIds);
    // Nothing to scrub in a cloud root.
    QStringList scrubProjectArtifacts(const QString &projectRoot);
    QString buildTaskMessage(int contextTokenBudget, const QString &taskText,
                             const OrvaneCursorSkillContext &privateContext, AiCursorTaskSections sections);
    // The cloud files index status of the project (the process-wide one
    // unless another was given).
    void attachWorkspaceToUi(const QString &projectRoot);
    QCoro::Task<void> refreshWorkspaceUi(QString projectRoot);
    void setWorkspaceStatus(class ControllerCursorWorkspace *status) { m_workspaceStatus = status; }
    // The root the agent workspace is attached to, or none.
    std::optional<QString> attachedWorkspaceRoot() const;

    // The start with its own re-sends; the reply object.
    QCoro::Task<Json> startTurn(QString projectId, Json body, std::function<bool()> isCancelled);
    // Long-polls the run's events into the sink until the run ends.
    QCoro::Task<void> pollEvents(std::shared_ptr<CursorEventSink> sink, QString projectId, QString runId, qint64 afterSeq);

    Json buildTurnBody(const CursorTurnRequest &request) const;

private:
    std::optional<QString> projectIdFor(const QString &given) const;

    ControllerCursorWorkspace &workspaceStatus() const;

    WorkspaceGatewayClient &m_client;
    CursorAgentHost m_host;
    ControllerCursorWorkspace *m_workspaceStatus = nullptr;
};

} // namespace orvane
