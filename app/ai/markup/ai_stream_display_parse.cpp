/*
 * Runs the full parse of a streaming reply on a worker and lands the result on the turn's session.
 * A request copies what the parse needs from the session, so the worker reads no session state.
 * While one parse is in flight, a further start only queues a refresh, which the running parse
 * triggers when it ends. On landing, a result that is still current is merged with the display
 * shown by then, stored in the session, and published if its fingerprint counts as changed.
 */
#include "app/ai/markup/ai_stream_display_parse.h"

#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/ai/markup/ai_chat_history_slim_helper.h"
#include "app/ai/markup/ai_stream_activity_seal_helper.h"
#include "app/ai/markup/ai_stream_display_fast_path.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/platform/background_isolate_helper.h"

#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace orvane {
namespace {

// The displays of a long reply hold thousands of items, and letting go of
// them takes milliseconds: a worker does it. Nothing in them is written
// once built, and their counts are atomic.
template <typename T>
void letGoOnWorker(T value)
{
    // The reset inside the task body makes the worker drop this reference, rather than whoever
    // destroys the task object. Data that another holder still shares survives it.
    auto held = std::make_shared<T>(std::move(value));
    const QFuture<void> letGo = QtConcurrent::run([held = std::move(held)]() mutable { held.reset(); });
    Q_UNUSED(letGo);
}

} // namespace

AiStreamDisplayParseResult parseAiChatDisplayForStream(const AiStreamDisplayParseRequest &request)
{
    AiStreamDisplayParseResult result;
    // The request is const, so the parse grows this copy of the cache and the result carries it
    // back to the session.
    result.fileDiffCache = request.fileDiffCache;
    const QString text =
        request.slimForHistory ? AiChatHistorySlimHelper::slimForHistory(request.content) : request.content;
    AiChatDisplayParseOptions options;
    options.isStreaming = request.isStreaming;
    options.processLogOnly = false;
    options.existingFiles = request.existingFiles;
    options.fileBaselines = request.fileBaselines;
    options.projectTypeId = request.projectTypeId;
    options.fileDiffCache = &result.fileDiffCache;
    result.display = AiChatDisplayHelper::parse(text, options);
    // A head start on the merge that accept makes later. Without a shown display there is no
    // draft, and accept merges from scratch.
    if (request.shownDisplay)
        result.mergeDraft = AiStreamActivitySealHelper::draftMerge(result.display, *request.shownDisplay);
    return result;
}

QCoro::Task<AiStreamDisplayParseResult> runAiChatDisplayParseForStream(AiStreamDisplayParseRequest request)
{
    BackgroundRunOptions options;
    // Read before the request is moved into the run call below.
    options.payloadBytes = request.content.size();
    options.force = true;
    auto entry = [](const AiStreamDisplayParseRequest &input) { return parseAiChatDisplayForStream(input); };
    QCoro::Task<AiStreamDisplayParseResult> running =
        BackgroundIsolateHelper::instance().run(entry, std::move(request), options);
    co_return co_await std::move(running);
}

AiStreamDisplayParseRequest AiStreamDisplayParseSequencer::streamingRequest(const AiStreamDisplayTurn &session,
                                                                            const std::optional<QString> &projectTypeId,
                                                                            const AiFileDiffCache &passedCache)
{
    // The turn's lightweight baselines serve as both maps.
    AiFileContents baselines;
    const QMap<QString, QString> &source = session.streamBaselinesForParse();
    baselines.reserve(source.size());
    for (auto it = source.cbegin(); it != source.cend(); ++it)
        baselines.append({it.key(), it.value()});
    AiStreamDisplayParseRequest request;
    // A snapshot: the reply can go on growing while this text is parsed.
    request.content = session.streamRecord().currentStreamText;
    request.existingFiles = baselines;
    request.fileBaselines = baselines;
    request.projectTypeId = projectTypeId;
    request.fileDiffCache = passedCache;
    request.isStreaming = true;
    request.slimForHistory = false;
    // The base of the merge draft. The session may show a newer display by the time the parse
    // lands.
    request.shownDisplay = session.streamDisplay();
    return request;
}

void AiStreamDisplayParseSequencer::start(const std::shared_ptr<AiStreamDisplayTurn> &session,
                                          AiStreamDisplayParseRequest request, AiStreamDisplayParseHooks hooks)
{
    if (!session)
        return;
    if (session->streamDisplayParseInFlight()) {
        // The request passed in is dropped here. The refresh that replaces it comes from the hooks
        // of the parse already running.
        session->queueStreamDisplayRefresh();
        return;
    }
    // Taken before the coroutine starts, so run can tell on landing whether its parse is still the
    // session's current one.
    const qint64 generation = session->beginStreamDisplayParse();
    spawn(run(session, std::move(request), std::move(hooks), generation),
          QStringLiteral("ControllerAiAssistant._runStreamDisplayRefresh"));
}

ParsedAiChatDisplay AiStreamDisplayParseSequencer::accept(
    AiStreamDisplayTurn &session, const AiStreamDisplayParseResult &result, const QString &parsedText,
    const std::function<ParsedAiChatDisplay(const ParsedAiChatDisplay &)> &applyOrchestrationSteps)
{
    AiFileDiffCache replacedCache = session.replaceStreamFileDiffCache(result.fileDiffCache);
    const AiStreamDisplayMergeDraft *draft = result.mergeDraft ? &*result.mergeDraft : nullptr;
    // Must read the session's display before replaceStreamDisplay below: this merge carries over
    // what the user sees now, not what was shown when the request was made.
    ParsedAiChatDisplay merged = AiStreamActivitySealHelper::mergeDisplay(result.display, session.streamDisplay(), draft);
    if (applyOrchestrationSteps)
        merged = applyOrchestrationSteps(merged);
    std::optional<ParsedAiChatDisplay> replaced = session.replaceStreamDisplay(merged);
    // The text that was parsed, which may be shorter than what the session holds by now.
    session.noteStreamDisplayParsed(parsedText);
    letGoOnWorker(std::make_pair(std::move(replaced), std::move(replacedCache)));
    return merged;
}

// Holds the session weakly while the parse runs, so a pending parse doesn't keep a removed turn
// alive.
QCoro::Task<void> AiStreamDisplayParseSequencer::run(std::weak_ptr<AiStreamDisplayTurn> weakSession,
                                                     AiStreamDisplayParseRequest request,
                                                     AiStreamDisplayParseHooks hooks, qint64 generation)
{
    // Copied first, because the request is moved away below.
    const QString parsedText = request.content;
    std::optional<AiStreamDisplayParseResult> result;
    QString failure;
    try {
        QCoro::Task<AiStreamDisplayParseResult> parsing =
            hooks.parse ? hooks.parse(std::move(request)) : runAiChatDisplayParseForStream(std::move(request));
        result = co_await std::move(parsing);
    } catch (...) {
        // A failed parse leaves the result empty and goes on, so the in-flight state still gets
        // ended below.
        failure = errorText(std::current_exception());
    }

    // A session removed meanwhile has nobody left to show the result to.
    const std::shared_ptr<AiStreamDisplayTurn> session = weakSession.lock();
    if (!session)
        co_return;
    const AiActiveTurnSession &turn = session->streamRecord();

    try {
        if (!result) {
            log(QStringLiteral("ControllerAiAssistant._runStreamDisplayRefresh: ") + errorWithStack(failure));
        } else {
            const bool internal = hooks.isInternalPhase && hooks.isInternalPhase();
            // With a generation of 4 from start and 5 in the session on landing, the result is
            // discarded. So is one for a turn that stopped streaming, or one landing in an
            // internal phase without orchestration display.
            const bool stale = !turn.isStreaming || session->streamDisplayParseGeneration() != generation
                || (internal && !turn.cursorOrchestrationDisplayActive);
            if (!stale) {
                const ParsedAiChatDisplay merged = accept(*session, *result, parsedText, hooks.applyOrchestrationSteps);
                session->noteStreamDisplayFullParse(Clock::instance().nowMs());
                // Gets the parse's own display, before the merge and the orchestration steps;
                // publish gets the merged one.
                if (hooks.accepted)
                    hooks.accepted(result->display);
                const QString fingerprint = AiStreamDisplayFastPath::fingerprint(merged);
                // The fingerprint is noted first, so the session records it even when there is no
                // publish hook.
                if (session->noteStreamDisplayFingerprint(fingerprint) && hooks.publish)
                    hooks.publish(merged);
            }
        }
    } catch (...) {
        // Catches what a hook or the merge throws, so control still reaches the end of the parse
        // below.
        log(QStringLiteral("ControllerAiAssistant._runStreamDisplayRefresh: ")
            + errorWithStack(errorText(std::current_exception())));
    }

    // The parse's own items that the merge replaced by shown ones go with it.
    if (result)
        letGoOnWorker(*std::exchange(result, std::nullopt));
    // Reached after success, failure and a stale result alike; otherwise start would queue every
    // later refresh and never parse again. Ending comes before the queued refresh, so that a start
    // made from the hook doesn't find this parse in flight.
    if (session->endStreamDisplayParse() && hooks.runQueuedRefresh)
        hooks.runQueuedRefresh();
}

} // namespace orvane
