/*
 * Takes an outgoing prompt from prepared plan to finished agent run. _launchAgentTurn leads to
 * _runLaunchBody, which marks the turn as streaming, builds the contents, gathers and stages
 * attachments, starts the runner and waits for the turn to end. Attachment bytes pass through a
 * memo that lasts one launch and a size-limited cache that outlives it. After a wait the launch
 * has to check that the controller still exists before touching it, and at set points whether the
 * user has aborted. Separately, the runner's queue reports are turned into a waiting line shown in
 * the live reply.
 */
#include "app/ai/controller/ai_assistant_launch.h"

#include "app/ai/composer/ai_parked_project_session.h"
#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_assistant_turn_stop.h"
#include "app/ai/controller/ai_turn_start_display.h"
#include "app/ai/controller/ai_turn_runner.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/model/ai_model_catalog.h"
#include "app/core/app_container.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/product_analytics_helper.h"
#include "app/platform/runner_wait_copy.h"
#include "app/project/project_workspace_helper.h"
#include "app/remote/crud_firebase_storage.h"
#include "app/workspace/ai_cursor_delivery_helper.h"

#include <QFuture>
#include <QPromise>

#include <qcoro/qcorofuture.h>

namespace orvane {
namespace {

const QString &launchWaitingForNode()
{
    static const QString state = QStringLiteral("waiting_for_node");
    return state;
}

// Bytes read once per launch, by storage path (else attachment id); a
// missing read is remembered too.
using LaunchByteMemo = QHash<QString, std::optional<QByteArray>>;

// The id stands in for an empty path; otherwise attachments without a path would share one memo
// entry.
QString launchAttachmentKey(const MessageAttachmentModel &attachment)
{
    const QString path = attachment.storagePath.trimmed();
    return path.isEmpty() ? attachment.id : path;
}

bool launchIsReadableImage(const MessageAttachmentModel &attachment)
{
    // SVG is vector markup and not pixel data, so it is not counted among the readable images.
    return attachment.mimeType.startsWith(QLatin1String("image/")) &&
           attachment.mimeType != QLatin1String("image/svg+xml");
}

QString launchStagedPath(const QString &path)
{
    // With forward slashes throughout, "img\a.png" and "img/a.png" become one entry in the set of
    // staged paths.
    QString normalized = path.trimmed();
    normalized.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return normalized;
}

} // namespace

// ---- Launch ----------------------------------------------------------------------------

AiAssistantLaunch::AiAssistantLaunch(ControllerAiAssistant &controller, AiAssistantCore &core,
                                     const AiAssistantChat &chat, AiAssistantBilling &billing,
                                     AiAssistantDelivery &delivery, AiAssistantTurnStop &turnStop,
                                     AiAssistantStreamDisplay &streamDisplay, AiAssistantToolsCore &toolsCore)
    : m_controller(controller), m_core(core), m_chat(chat), m_billing(billing), m_delivery(delivery),
      m_turnStop(turnStop), m_streamDisplay(streamDisplay), m_toolsCore(toolsCore)
{
}

// Maps free error text to a fixed code by searching it in lower case. The order decides when
// several words occur: "runner_starting: timeout" gives runner_asleep, because the runner state is
// tested before the timeout. No error text at all gives attachment_stage_failed.
QString AiAssistantLaunch::_attachmentStageErrorCode(const std::optional<QString> &error)
{
    const QString lowered = error.value_or(QString()).toLower();
    if (lowered.contains(QLatin1String("quota_exceeded")))
        return QStringLiteral("quota_exceeded");
    if (lowered.contains(QLatin1String("runner_asleep")) || lowered.contains(QLatin1String("runner_starting")))
        return QStringLiteral("runner_asleep");
    if (lowered.contains(QLatin1String("timeout")) || lowered.contains(QLatin1String("future not completed")))
        return QStringLiteral("startturn_timeout");
    return QStringLiteral("attachment_stage_failed");
}

void AiAssistantLaunch::_bindLiveComposerConfigForTurn(const TurnScope &scope)
{
    AiAssistantBilling &billing = m_billing;
    TurnSession &turn = m_core._turn(scope);
    // Rates and tier are both taken from this one model, so they cannot describe different
    // choices.
    const AiModelOption model = billing._billingExecutionModel();
    billing._bindTurnBillingRates(turn, model);
    turn.setBillingModelTier(model.firebaseModelId);
    // A halt left from earlier billing would make the launch end this turn as billing_halted right
    // after the runner returns.
    m_core._setStreamBillingHalted(scope, false);
    turn.forgetModelParams();
    turn.bindBackEndModel(m_chat._resolvedFirebaseModelId());
}

// Returns true when the turn was failed here, which tells the caller not to launch. No session or
// a blank error returns false and changes nothing.
QCoro::Task<bool> AiAssistantLaunch::_failOutgoingTurnIfComposerBlocked(TurnScope scope, QString chatId)
{
    const std::shared_ptr<TurnSession> session = m_core._turnOrNull(chatId);
    if (!session)
        co_return false;
    const QString error = session->record().composerError.value_or(QString()).trimmed();
    if (error.isEmpty())
        co_return false;
    // The user's message is marked failed before the turn is aborted, while the turn it belongs to
    // is still active. The error is a copy, so ending the turn cannot change the text.
    QCoro::Task<void> failed = m_delivery._markPendingUserTurnFailed(scope, error);
    co_await std::move(failed);
    m_turnStop._abortActiveTurn(chatId, true);
    m_core._notifyUi();
    co_return true;
}

QCoro::Task<void> AiAssistantLaunch::_launchAgentTurn(QString chatId, AiContextPlan plan, QString projectId,
                                                         QString text, QList<MessageAttachmentModel> attachments)
{
    QCoro::Task<void> run = _runSingleAgentStream(chatId, plan, projectId, text, attachments);
    co_await std::move(run);
}

QCoro::Task<void> AiAssistantLaunch::_runSingleAgentStream(QString chatId, AiContextPlan plan, QString projectId,
                                                              QString text, QList<MessageAttachmentModel> attachments)
{
    // Captures by value and passes by value, so the launch body's coroutine keeps its own copies
    // of the plan and attachments across its waits.
    std::function<QCoro::Task<void>(TurnScope)> body = [this, chatId, plan, projectId, text,
                                                        attachments](TurnScope scope) {
        return _runLaunchBody(std::move(scope), chatId, plan, projectId, text, attachments);
    };
    QCoro::Task<void> bound = m_core._runWithTurn<void>(chatId, std::move(body));
    co_await std::move(bound);
}

QCoro::Task<std::optional<QByteArray>> AiAssistantLaunch::_loadLaunchAttachmentBytes(
    std::shared_ptr<QHash<QString, std::optional<QByteArray>>> memo, MessageAttachmentModel attachment)
{
    const QString key = launchAttachmentKey(attachment);
    // Tests for the key, because a stored empty optional means the read was tried and gave
    // nothing; it is not tried again during this launch.
    if (memo->contains(key)) {
        std::optional<QByteArray> seen = memo->value(key);
        co_return seen;
    }
    QCoro::Task<std::optional<QByteArray>> read = _readAttachmentBytesForCursor(attachment);
    std::optional<QByteArray> bytes = co_await std::move(read);
    memo->insert(key, bytes);
    co_return bytes;
}

QCoro::Task<void> AiAssistantLaunch::_runLaunchBody(TurnScope scope, QString chatId, AiContextPlan plan,
                                                       QString projectId, QString text,
                                                       QList<MessageAttachmentModel> attachments)
{
    AiTurnRunner &runner = m_controller.turnRunner();
    // The controller may be gone when a wait ends: nothing resumes into it.
    const std::shared_ptr<const bool> alive = m_core.aliveFlag();
    // Checked before any streaming state is set, so an abort during preparation does not briefly
    // show a live reply.
    if (m_core._isUserAbortedTurn(chatId)) {
        m_turnStop._finalizeAbortedOutgoingPipeline(chatId);
        co_return;
    }

    // This reference serves only up to the first wait. Later steps look the turn up again through
    // the scope.
    TurnSession &turn = m_core._turn(scope);
    // A retry that resumes the chat's cloud run keeps following that run.
    turn.dropRunUnlessResumed();

    m_core._setStreamingChatId(scope, chatId);
    m_core._setActiveTurnChatId(scope, chatId);
    m_core._setIsStreaming(scope, true);
    turn.beginLiveReply();
    m_streamDisplay._patchStreamDisplayForTurnPhase(scope, QStringLiteral("Starting AI assistant…"));
    runner.units().startDisplay.armStartAttachTimeout(scope);
    // The promise is started now so that its future counts as running until the turn is completed.
    // The end of this method waits on that future.
    auto completer = std::make_shared<QPromise<void>>();
    completer->start();
    turn.holdTurnCompleter(completer);
    m_core._notifyUi();

    QCoro::Task<QList<AiChatContent>> building = m_toolsCore._buildContents(plan, text);
    const QList<AiChatContent> contents = co_await std::move(building);
    // Has to come before the abort check, which already reads a member of the controller's parts.
    if (!*alive)
        co_return;
    if (m_core._isUserAbortedTurn(chatId)) {
        m_turnStop._finalizeAbortedOutgoingPipeline(chatId);
        co_return;
    }

    // One memo serves the image, video and media steps below, so an attachment that several of
    // them need is read once. The loader holds a share of it for as long as any step keeps the
    // loader.
    auto memo = std::make_shared<LaunchByteMemo>();
    const AiCursorSendImagesHelper::ByteLoader loader = [this, memo](const MessageAttachmentModel &attachment) {
        return _loadLaunchAttachmentBytes(memo, attachment);
    };

    TurnSession &pinned = m_core._turn(scope);
    const QString composerRoot = m_core._composerProjectRoot().value_or(QString()).trimmed();
    // The project is fixed for the turn before the long attachment work, from the root the turn
    // already has, the composer's root and the project id.
    pinned.pinProject(
        projectId,
        AiParkedProjectSessionHelper::resolveProjectRoot(pinned.record().projectRoot, composerRoot, projectId));

    QCoro::Task<QList<CursorSendImage>> resolving = AiCursorSendImagesHelper::resolveForAttachments(attachments, loader);
    QList<CursorSendImage> resolved = co_await std::move(resolving);
    QCoro::Task<QList<CursorSendImage>> preparing = AiCursorSendImagesHelper::prepareVisionImages(resolved);
    QList<CursorSendImage> images = co_await std::move(preparing);
    if (!*alive)
        co_return;

    // The callback can fire while frames are being extracted, so it checks for an abort itself;
    // otherwise a stopped turn would still show reading progress.
    const AiChatVideoKeyframeHelper::StepCallback onStep = [this, scope, chatId](const AiChatVideoReadStep &step) {
        if (!m_core._isUserAbortedTurn(chatId))
            _publishChatVideoReadStep(scope, step);
    };
    QCoro::Task<AiChatVideoKeyframeResult> sampling =
        _videoKeyframes->extractForAttachments(attachments, onStep, loader);
    const AiChatVideoKeyframeResult keyframes = co_await std::move(sampling);
    if (!*alive)
        co_return;
    // Frames go behind the attached images and carry no path yet. They are added before staging so
    // that they are staged along with the images.
    for (const AiChatVideoKeyframe &frame : keyframes.frames)
        images.append(CursorSendImage{frame.base64Data, std::nullopt, frame.mimeType});

    // An injected writer replaces the disk writer for both staging steps below.
    const AiCursorSendImagesHelper::ProjectFileWriter writer =
        _projectFileWriter ? _projectFileWriter
                           : AiCursorSendImagesHelper::ProjectFileWriter(&ProjectWorkspaceHelper::writeBinaryFile);
    // Without a project root there is no folder to stage into, so the images go on as they are.
    if (!composerRoot.isEmpty()) {
        QCoro::Task<QList<CursorSendImage>> staging =
            AiCursorSendImagesHelper::stageVisionImagesForWorkspace(images, composerRoot, writer);
        images = co_await std::move(staging);
        if (!*alive)
            co_return;
    }

    // Collects the names of images whose bytes could really be loaded. An image that failed to
    // load or came back empty stays out, and media staging receives the set to tell the two apart.
    QSet<QString> readableNames;
    for (const MessageAttachmentModel &attachment : attachments) {
        if (!launchIsReadableImage(attachment))
            continue;
        QCoro::Task<std::optional<QByteArray>> reading = loader(attachment);
        const std::optional<QByteArray> bytes = co_await std::move(reading);
        if (!*alive)
            co_return;
        if (bytes && !bytes->isEmpty())
            readableNames.insert(attachment.fileName);
    }

    QList<StagedChatImageAttachment> staged;
    std::optional<QString> stageError;
    if (!composerRoot.isEmpty()) {
        try {
            QCoro::Task<QList<StagedChatImageAttachment>> stagingMedia = AiCursorSendImagesHelper::stageMediaAttachments(
                attachments, composerRoot, m_core._selectedProjectTypeId().value_or(QString()), loader, readableNames,
                writer);
            staged = co_await std::move(stagingMedia);
        } catch (...) {
            // A staging error does not leave the method here. It is kept as text and the list is
            // emptied, so that the check further down can fail the turn with a fitting code.
            stageError = errorText(std::current_exception());
            log(QStringLiteral("AiAssistantController: attachment stage failed: ") + *stageError);
            staged.clear();
        }
        if (!*alive)
            co_return;
    }

    QSet<QString> stagedPaths;
    for (const StagedChatImageAttachment &media : staged)
        stagedPaths.insert(launchStagedPath(media.relativePath));
    for (const CursorSendImage &image : images) {
        const QString path = launchStagedPath(image.path.value_or(QString()));
        // Only project-relative paths are collected: "img/a.png" is added, while an absolute
        // "/tmp/a.png" or an image without a path is not.
        if (!path.isEmpty() && !path.startsWith(QLatin1Char('/')))
            stagedPaths.insert(path);
    }
    m_core._turn(scope).stageAttachments(stagedPaths);

    // Stageable media with nothing staged ends the launch, since the agent would be told of files
    // it cannot open. An empty project root ends here too: staging was skipped, so there is no
    // error text and the code is attachment_stage_failed.
    if (AiCursorSendImagesHelper::hasStageableMedia(attachments) && staged.isEmpty()) {
        const QString code = _attachmentStageErrorCode(stageError);
        runner.units().startDisplay.setCursorComposerError(scope, code);
        // The text recorded on the turn is preferred; the general message for the code is used
        // only if none was set.
        QString shown = m_core._turn(scope).record().composerError.value_or(QString()).trimmed();
        if (shown.isEmpty())
            shown = AiCursorDeliveryHelper::userMessageFor(code);
        QCoro::Task<void> failed = m_delivery._markPendingUserTurnFailed(scope, shown);
        co_await std::move(failed);
        if (!*alive)
            co_return;
        m_turnStop._abortActiveTurn(chatId, true);
        co_return;
    }

    // A turn without attachments sets none explicitly, which removes an overlay from an earlier
    // launch of the same turn.
    m_core._turn(scope).setAttachmentOverlay(
        attachments.isEmpty() ? std::nullopt
                              : std::optional<QString>(AiCursorSendImagesHelper::buildAgentOverlay(
                                    attachments, staged, keyframes.frameToolsMissing, keyframes.frameCounts)));

    const AiAssistantChat &chat = m_chat;
    // Automatic choice wins over max mode when both flags are set.
    const QString modelMode = chat._autoModel  ? QStringLiteral("auto")
                              : chat._maxMode ? QStringLiteral("max")
                                              : QStringLiteral("manual");
    ProductAnalyticsHelper &analytics = appContainer().read<ProductAnalyticsHelper>();
    analytics.aiPromptSent(attachments.size(), false, modelMode);
    // Taken after the attachments are prepared, so the reported duration covers the agent run and
    // not the loading and staging.
    const qint64 startedAt = Clock::instance().nowMs();

    QString outcome = QStringLiteral("success");
    std::exception_ptr failure;
    // Reset just before the run, so that the flag read after it can only come from this run.
    m_core._turn(scope).clearEndedOnFailure();
    try {
        QCoro::Task<void> running = runner.startAgentStream(chatId, contents, images, projectId);
        co_await std::move(running);
        if (!*alive)
            co_return;
        if (m_core._isUserAbortedTurn(chatId)) {
            outcome = QStringLiteral("aborted");
            m_turnStop._finalizeAbortedOutgoingPipeline(chatId);
        } else if (m_core._streamBillingHalted(scope)) {
            // Nothing else finishes a halted turn on this path, so streaming, cached display and
            // pending billing are cleared before the turn is completed.
            outcome = QStringLiteral("billing_halted");
            m_core._setIsStreaming(scope, false);
            m_streamDisplay._clearStreamDisplayCache(scope);
            m_core._turn(scope).clearPendingBilling();
            m_delivery._completeAgentTurn(chatId);
            m_core._notifyUi();
        } else if (const std::shared_ptr<QPromise<void>> waiter = m_core._turn(scope).record().agentTurnCompleter) {
            // The local shared pointer keeps the promise alive during the wait, even if the turn
            // lets go of its own.
            QFuture<void> ended = waiter->future();
            co_await ended;
            // The abort check is repeated after the wait because the user may have stopped the
            // turn while the agent was working.
            if (!*alive)
                co_return;
            if (m_core._isUserAbortedTurn(chatId)) {
                outcome = QStringLiteral("aborted");
                m_turnStop._finalizeAbortedOutgoingPipeline(chatId);
            }
        }
    } catch (...) {
        // An error is not a successful run, whatever the run got to.
        failure = std::current_exception();
        outcome = QStringLiteral("aborted");
    }
    // An exception can arrive here without passing a liveness check, so it is made again before
    // the turn and the analytics are used.
    if (!*alive)
        co_return;
    // Nor is a run the runner ended on a failure it reported on the chat.
    if (outcome == QLatin1String("success") && m_core._turn(scope).record().endedOnFailure)
        outcome = QStringLiteral("aborted");
    analytics.aiRunFinished(Clock::instance().nowMs() - startedAt, outcome, outcome == QLatin1String("success"));
    // Rethrown only now, so that a failed run is still reported to analytics before the caller
    // sees the error.
    if (failure)
        std::rethrow_exception(failure);
}

// Tries the cache, then the storage download. An attachment without a storage path yields none. A
// failed download is not cached here but only in the launch's memo, so the next launch tries it
// again.
QCoro::Task<std::optional<QByteArray>> AiAssistantLaunch::_readAttachmentBytesForCursor(
    MessageAttachmentModel attachment)
{
    const QString path = attachment.storagePath.trimmed();
    if (path.isEmpty())
        co_return std::nullopt;
    if (std::optional<QByteArray> cached = _cachedAttachmentBytes(path))
        co_return cached;
    QCoro::Task<std::optional<QByteArray>> download = CRUDFirebaseStorage::instance().downloadBytes(path);
    std::optional<QByteArray> bytes = co_await std::move(download);
    if (bytes)
        _cacheAttachmentBytes(path, *bytes);
    co_return bytes;
}

void AiAssistantLaunch::_publishChatVideoReadStep(const TurnScope &scope, const AiChatVideoReadStep &step)
{
    TurnSession &turn = m_core._turn(scope);
    // A step the turn does not accept as news causes no redraw, nor does one that arrives after
    // streaming has ended.
    if (!turn.record().isStreaming || !turn.noteVideoReadStep(step))
        return;
    m_controller.turnRunner().units().startDisplay.patchLiveProcessLogDisplay(scope);
}

// ---- Attachment bytes -----------------------------------------------------------------

void AiAssistantLaunch::_cacheAttachmentBytes(const QString &storagePath, const QByteArray &bytes)
{
    // The old size is taken off before the new one is added, or a replaced entry would count
    // twice: 3 bytes replaced by 5 has to raise the total by 2. Removing the path keeps it in the
    // recency list once.
    if (const auto known = _attachmentBytesCache.constFind(storagePath); known != _attachmentBytesCache.cend()) {
        _attachmentBytesCacheSize -= known->size();
        _attachmentBytesRecency.removeOne(storagePath);
    }
    _attachmentBytesCache.insert(storagePath, bytes);
    _attachmentBytesRecency.append(storagePath);
    _attachmentBytesCacheSize += bytes.size();
    // The front of the list is the least recently used path. With a limit of 10 and sizes 4, 4 and
    // 5, the total of 13 drops the first and leaves 9. An entry larger than the limit on its own
    // is evicted as well, leaving the cache empty.
    while (_attachmentBytesCacheSize > kAttachmentBytesCacheLimit && !_attachmentBytesRecency.isEmpty()) {
        const QString oldest = _attachmentBytesRecency.takeFirst();
        _attachmentBytesCacheSize -= _attachmentBytesCache.take(oldest).size();
    }
}

std::optional<QByteArray> AiAssistantLaunch::_cachedAttachmentBytes(const QString &storagePath)
{
    const auto known = _attachmentBytesCache.constFind(storagePath);
    if (known == _attachmentBytesCache.cend())
        return std::nullopt;
    // A hit moves the path to the back, so it is evicted later than entries not read since. The
    // iterator stays valid because only the list changes.
    _attachmentBytesRecency.removeOne(storagePath);
    _attachmentBytesRecency.append(storagePath);
    return *known;
}

// ---- Runner wait line ---------------------------------------------------------------

void AiAssistantLaunch::noteRunnerQueueState(const QString &reason)
{
    // An empty reason leaves the current state standing; ending the wait is the job of
    // clearRunnerWait.
    if (reason.isEmpty())
        return;
    _runnerQueueState = reason;
    if (reason == launchWaitingForNode()) {
        // Repeated reports keep the first start: the countdown goes on.
        if (!_runnerWaitStartedAt)
            _runnerWaitStartedAt = Clock::instance().nowMs();
        // One ticker is enough: repeated reports would otherwise stack timers that all redraw the
        // same line each second.
        if (!_runnerWaitTicker.isActive())
            _runnerWaitTicker = Clock::instance().periodic(1000, m_core.timerContext(),
                                                           [this](const TimerHandle &) { _patchRunnerWaitLine(); });
    } else {
        // Any other reason has no countdown. Dropping the start time also means that a later
        // return to waiting for a node counts from zero again.
        _runnerWaitTicker.cancel();
        _runnerWaitTicker = TimerHandle();
        _runnerWaitStartedAt.reset();
    }
    // Draws at once, so the new line does not wait for the first tick, and reasons without a
    // ticker are shown too.
    _patchRunnerWaitLine();
}

void AiAssistantLaunch::clearRunnerWait()
{
    // Resets the wait completely but redraws nothing, so the line last drawn stays until something
    // else updates the display.
    _runnerWaitTicker.cancel();
    _runnerWaitTicker = TimerHandle();
    _runnerWaitStartedAt.reset();
    _runnerQueueState.clear();
}

std::optional<QString> AiAssistantLaunch::runnerWaitLine() const
{
    if (_runnerQueueState == launchWaitingForNode()) {
        QString line = QStringLiteral("Getting this prompt ready.");
        // The countdown is given the elapsed milliseconds: a start at 10000 and a clock at 17000
        // pass 7000.
        if (_runnerWaitStartedAt)
            line += QLatin1Char(' ') + RunnerWaitCopy::countdownLine(Clock::instance().nowMs() - *_runnerWaitStartedAt);
        return line;
    }
    if (_runnerQueueState == QLatin1String("pod_booting"))
        return QStringLiteral("Opening this project…");
    if (_runnerQueueState == QLatin1String("workspace_busy"))
        return QStringLiteral("This project is busy. Waiting for a turn.");
    if (_runnerQueueState == QLatin1String("project_runner_busy"))
        return QStringLiteral("Another prompt is still running on this project.");
    // A reason not listed above has no text, and _patchRunnerWaitLine then leaves the display
    // alone.
    return std::nullopt;
}

void AiAssistantLaunch::_patchRunnerWaitLine()
{
    const std::optional<QString> line = runnerWaitLine();
    if (!line)
        return;
    // The line lives in the live reply of the turn being started; without
    // one streaming there is nothing to draw it in.
    if (m_core._turn(TurnScope::unbound()).record().isStreaming)
        m_streamDisplay._patchOutgoingPrepDisplay(TurnScope::unbound(), *line);
    m_core._notifyUi();
}

} // namespace orvane
