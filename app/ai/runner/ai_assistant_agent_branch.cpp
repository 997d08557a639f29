/*
 * Keeps the local record of agent branches in step with the gateway, and the editor's open files
 * in step with that record. Finish and discard replies both pass through _applyAgentBranchResult,
 * which records the status in AgentBranchSession and decides whether the editor must reload. A run
 * start and a fresh listing update the session directly and can start the same reload. Coroutines
 * here take an _owner() before they first wait and test it before they touch members again. A
 * reload also carries the session's reload generation and the selected chat, which together tell
 * whether it is still wanted.
 */
#include "app/ai/runner/ai_assistant_agent_branch.h"

#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/ordered_json.h"
#include "app/core/spawn.h"
#include "app/workspace/agent_branch_session.h"
#include "app/workspace/cloud_workspace_file_cache.h"
#include "app/workspace/workspace_gateway_client.h"

namespace orvane {
namespace {

bool agentBranchSettled(const QString &status)
{
    return status == QLatin1String("merged") || status == QLatin1String("discarded")
           || status == QLatin1String("missing");
}

// Together with agentBranchSettled this does not cover every status: any other text is in neither
// group, so it is recorded as it came and starts no reload.
bool agentBranchUnsettled(const QString &status)
{
    return status == QLatin1String("pending") || status == QLatin1String("conflict");
}

} // namespace

// Static, so it is shared by all instances, like the session's lastEditorReloadGeneration. The two
// form one key and are written together.
QString AiAssistantAgentBranch::lastEditorReloadChatId;

AiAssistantAgentBranch::AiAssistantAgentBranch(ControllerAiAssistant &controller)
    : m_controller(controller), m_core(controller.core()), m_chat(controller.chat()),
      m_environment(controller.environment())
{
}

// Writes through the shared flag, so that a coroutine which took its _owner() earlier finds out on
// resuming that this object is gone.
AiAssistantAgentBranch::~AiAssistantAgentBranch() { *m_alive = false; }

AiRunnerOwner AiAssistantAgentBranch::_owner() const { return {m_alive, m_core.aliveFlag()}; }

QString AiAssistantAgentBranch::_selectedChatId() const
{
    return m_chat.selectedChatId().value_or(QString()).trimmed();
}

// The chatId must come from _selectedChatId(), since the comparison is against trimmed text. With
// no chat selected both sides are empty, which counts as unchanged.
bool AiAssistantAgentBranch::_stillCurrent(int generation, const QString &chatId) const
{
    return AgentBranchSession::reloadGeneration() == generation && _selectedChatId() == chatId;
}

void AiAssistantAgentBranch::noteAgentBranchOpened(const QString &chatId, const QString &projectId)
{
    // A branch opened for a chat in the background is marked open below but does not become the
    // selection.
    if (_selectedChatId() == chatId.trimmed())
        AgentBranchSession::select(chatId, projectId);
    // The reload reads the generation as it starts, so it is spawned only after the selection and
    // the open mark are in place.
    if (AgentBranchSession::markOpen(chatId, projectId))
        spawn(reloadEditorForAgentBranch(projectId), QStringLiteral("noteAgentBranchOpened"));
    m_core._notifyUi();
}

QCoro::Task<void> AiAssistantAgentBranch::_finishAgentBranch(QString chatId, QString projectId)
{
    const QString chat = chatId.trimmed();
    const QString project = projectId.trimmed();
    if (chat.isEmpty() || project.isEmpty())
        co_return;
    std::optional<QString> failure;
    const AiRunnerOwner owner = _owner();
    try {
        QCoro::Task<QString> finish = m_core.gateway().finishAgentBranch(project, chat, true);
        const QString status = co_await std::move(finish);
        if (owner.gone())
            co_return;
        // Passing false ends the cycle between this method and _applyAgentBranchResult: a forced
        // finish that still answers "conflict" is recorded as merged and not sent again.
        QCoro::Task<void> applied = _applyAgentBranchResult(chat, project, status.trimmed(), false);
        co_await std::move(applied);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    // An unreachable gateway says nothing about the branch: it keeps its status.
    if (failure && !failure->contains(QLatin1String("workspace_gateway_unreachable")))
        AiAssistantCore::logFailure(QStringLiteral("_finishAgentBranch"), errorWithStack(*failure));
}

QCoro::Task<void> AiAssistantAgentBranch::discardAgentBranch(QString chatId, QString projectId)
{
    const QString chat = chatId.trimmed();
    const QString project = projectId.trimmed();
    if (chat.isEmpty() || project.isEmpty())
        co_return;
    const AiRunnerOwner owner = _owner();
    try {
        QCoro::Task<Json> discard = m_core.gateway().discardAgentBranch(project, chat);
        const Json reply = co_await std::move(discard);
        if (owner.gone())
            co_return;
        const QString status = jsonText(reply, "status").trimmed();
        QCoro::Task<void> applied =
            _applyAgentBranchResult(chat, project, status.isEmpty() ? QStringLiteral("discarded") : status, false);
        co_await std::move(applied);
    } catch (...) {
        AiAssistantCore::logFailure(QStringLiteral("_discardAgentBranch"),
                                    errorWithStack(errorText(std::current_exception())));
    }
}

QCoro::Task<void> AiAssistantAgentBranch::_applyAgentBranchResult(QString chatId, QString projectId, QString status,
                                                                  bool allowForceRetry)
{
    // The retry records its own result through a nested call, so this call returns without setting
    // a status.
    if (allowForceRetry && agentBranchUnsettled(status)) {
        QCoro::Task<void> retried = _finishAgentBranch(chatId, projectId);
        co_await std::move(retried);
        co_return;
    }
    // The finish was forced already: what is still pending went in.
    if (agentBranchUnsettled(status))
        status = QStringLiteral("merged");
    // Read before setStatus, which may change what is tracked. A "missing" reply reloads the
    // editor only if the branch was known here, while "merged" and "discarded" reload it in either
    // case.
    const bool wasTracked = AgentBranchSession::isTracked(chatId, projectId);
    AgentBranchSession::setStatus(chatId, projectId, status);
    const bool reload = status == QLatin1String("missing") ? wasTracked : agentBranchSettled(status);
    if (reload) {
        const AiRunnerOwner owner = _owner();
        QCoro::Task<void> reloaded = reloadEditorForAgentBranch(projectId);
        co_await std::move(reloaded);
        if (owner.gone())
            co_return;
    }
    m_core._notifyUi();
}

QCoro::Task<void> AiAssistantAgentBranch::refreshAgentBranches(QString chatId, QString projectId)
{
    try {
        const AiRunnerOwner owner = _owner();
        QCoro::Task<QStringList> listing = m_core.gateway().listAgentBranches(projectId);
        const QStringList open = co_await std::move(listing);
        if (owner.gone())
            co_return;
        // Taken before both session updates, so the comparison below catches a checkout moved by
        // either the listing or the selection.
        const std::optional<QString> before = AgentBranchSession::checkoutChatId(projectId);
        AgentBranchSession::replaceOpen(open, projectId);
        // The chat may have been followed before its branch was known: the
        // listing alone then moves the checkout, and the editor must follow.
        AgentBranchSession::select(chatId, projectId);
        if (AgentBranchSession::checkoutChatId(projectId) != before) {
            QCoro::Task<void> reloaded = reloadEditorForAgentBranch(projectId);
            co_await std::move(reloaded);
            if (owner.gone())
                co_return;
        }
        m_core._notifyUi();
    } catch (...) {
        AiAssistantCore::logFailure(QStringLiteral("_refreshAgentBranches"),
                                    errorWithStack(errorText(std::current_exception())));
    }
}

QCoro::Task<void> AiAssistantAgentBranch::reloadEditorForAgentBranch(QString projectId)
{
    const int generation = AgentBranchSession::reloadGeneration();
    const QString chat = _selectedChatId();
    // Both halves must match to skip. After a reload for generation 7 and chat A, a second call
    // for 7 and A returns here, while 7 with chat B or 8 with chat A goes on.
    if (generation == AgentBranchSession::lastEditorReloadGeneration && chat == lastEditorReloadChatId)
        co_return;
    const AiRunnerOwner owner = _owner();
    AiIdePort &ide = m_environment.ide();
    // Sampled once: work that starts during the short delay does not lengthen it.
    const bool busy = m_controller.anyAgentWorkBusy() || ide.isPreviewBuildStarting();
    QCoro::Task<void> settle = Clock::delay(busy ? kBusyReloadDelayMs : kReloadDelayMs);
    co_await std::move(settle);
    if (owner.gone() || !_stillCurrent(generation, chat))
        co_return;
    // Marked only after the wait, so a call dropped by the check above leaves the key alone and a
    // later call for the same pair can still reload.
    AgentBranchSession::lastEditorReloadGeneration = generation;
    lastEditorReloadChatId = chat;
    ide.invalidateProjectDiskReadCache();

    const QStringList paths = ide.openFilePaths();
    if (paths.isEmpty()) {
        // With no file open there is nothing to reload, but the project tree may still differ
        // between branches.
        ide.notifyProjectTreeChanged({});
        co_return;
    }
    const QString project = projectId.trimmed();
    // The first open path does not wait for a starting preview build; the others do.
    QCoro::Task<bool> first = _reloadOnePath(project, paths.first(), generation, chat);
    const bool goOn = co_await std::move(first);
    if (!goOn || paths.size() == 1)
        co_return;
    // No time limit applies: the loop ends when the build has started, or when the owner,
    // generation or selected chat changes.
    while (ide.isPreviewBuildStarting()) {
        QCoro::Task<void> poll = Clock::delay(kPreviewPollMs);
        co_await std::move(poll);
        if (owner.gone() || !_stillCurrent(generation, chat))
            co_return;
    }
    // Starts at 1 because the first path is done. With four open files, three pauses of 32 ms add
    // at least 96 ms.
    for (qsizetype i = 1; i < paths.size(); ++i) {
        QCoro::Task<void> pace = Clock::delay(kBetweenFilesMs);
        co_await std::move(pace);
        if (owner.gone() || !_stillCurrent(generation, chat))
            co_return;
        QCoro::Task<bool> next = _reloadOnePath(project, paths.at(i), generation, chat);
        const bool reloaded = co_await std::move(next);
        // False can also mean that this object is gone, so nothing may be touched after it.
        if (!reloaded)
            co_return;
    }
}

QCoro::Task<bool> AiAssistantAgentBranch::_reloadOnePath(QString projectId, QString path, int generation,
                                                          QString chatId)
{
    const AiRunnerOwner owner = _owner();
    if (!projectId.isEmpty()) {
        // The pull must finish before the reload below, which reads the file from disk. Without a
        // project id the disk copy is used as it is.
        QCoro::Task<void> pulled = CloudWorkspaceFileCache::pullPathsFromGateway(QStringList{path}, projectId);
        co_await std::move(pulled);
        if (owner.gone() || !_stillCurrent(generation, chatId))
            co_return false;
    }
    AiIdePort &ide = m_environment.ide();
    ide.reloadPathsFromDisk(QStringList{path});
    ide.notifyProjectTreeChanged({});
    co_return true;
}

} // namespace orvane
