/*
 * Computes the diff card of a file the agent is editing while its turn streams, then merges it
 * into what the chat shows. A request is checked and given its baseline and cached text on the
 * calling side, a coroutine hands that input to a worker, and the finished card comes back through
 * a frame callback. The set of in-flight paths ties these steps together: a path enters it before
 * the coroutine is spawned and leaves it when the callback runs or the computation fails. The card
 * is applied only while the turn that asked for it is still the chat's streaming turn.
 */
#include "app/ai/runner/ai_assistant_turn_files.h"

#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/ai/controller/ai_turn_file_baselines.h"
#include "app/ai/markup/ai_chat_history_slim_helper.h"
#include "app/ai/markup/ai_cursor_file_diff_helper.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/core/path_confinement.h"
#include "app/core/spawn.h"
#include "app/core/after_frame.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/background_isolate_helper.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/platform/project_disk_sync_helper.h"
#include "app/workspace/cloud_workspace_file_cache.h"

namespace orvane {

namespace {

// What the live diff worker gets: the request, and for a cloud project the
// file's text as the cloud file cache holds it (that cache belongs to the
// UI thread, so it is read before the worker starts).
struct LiveDiffWorkerInput {
    LiveFileDiffIsolateRequest request;
    std::optional<QString> cachedText;
};

// Runs on the worker, so it works from its input alone. Without a cached text the file is read
// from disk; otherwise the card is built by hand from the baseline and the cached text.
AiFileDiffActivity liveDiffCardOnWorker(const LiveDiffWorkerInput &input)
{
    if (!input.cachedText)
        return liveFileDiffFromDisk(input.request);
    AiFileDiffActivity card;
    card.pathHint = input.request.targetPath;
    card.oldContent = input.request.baselineText;
    card.isStreaming = true;
    // A missing baseline and an empty one both count as a new file.
    card.isNewFile = !input.request.baselineText || input.request.baselineText->isEmpty();
    // A placeholder stands in for omitted text. Diffed as content it would show the whole file as
    // replaced, so the card goes back without new content or counts.
    if (AiChatHistorySlimHelper::isOmittedPlaceholder(input.cachedText))
        return card;
    card.newContent = input.cachedText;
    return AiCursorFileDiffHelper::ensureDiffCounts(card);
}

// Empty text and the omitted placeholder both count as no text, which lets the baseline search
// move on to its next source.
bool liveDiffUsableText(const std::optional<QString> &text)
{
    return text && !text->isEmpty() && !AiChatHistorySlimHelper::isOmittedPlaceholder(text);
}

bool liveDiffCardShowsChange(const AiFileDiffActivity &card)
{
    return card.additions + card.deletions > 0 || !card.previewLines.isEmpty();
}

} // namespace

void AiAssistantTurnFiles::ensureLiveFileDiffCardForPath(const QString &chatId, const QString &path)
{
    const QString chat = chatId.trimmed();
    const std::shared_ptr<TurnSession> session = m_core._turnOrNull(chat);
    if (chat.isEmpty() || !session || !session->record().isStreaming)
        return;
    QString slashed = path;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (slashed.trimmed().isEmpty())
        return;
    // The worker reads the file under the root: a path the agent named that
    // leaves the project reaches no read.
    const std::optional<QString> confined = confinedAgentPath(slashed);
    if (!confined || !ProjectDiskSyncHelper::shouldIncludeInCloudSync(*confined))
        return;
    const QString target = *confined;
    // A shown card with no counts and no preview lines does not stop the work, so a later call can
    // still fill it in.
    if (session->streamDisplay()) {
        const AiActivityItemList &activities = session->streamDisplay()->activities;
        const qsizetype index = _indexOfFileDiffForPath(activities, target);
        if (index >= 0 && liveDiffCardShowsChange(*activities.at(index)->fileDiff()))
            return;
    }
    const QString root = m_environment.ide().projectRoot().value_or(QString()).trimmed();
    // The set is keyed by path alone: a second request for a path being computed is dropped, not
    // queued, whichever chat it comes from.
    if (_liveDiffPathsInFlight.contains(target) || root.isEmpty())
        return;
    // A link that leads out of a local project is refused as well.
    if (!CloudWorkspaceHelper::isVirtualRoot(root) && !PathConfinement::resolveRelative(root, target)) {
        log(QStringLiteral("ControllerAiAssistant: refused agent file path outside the project: ") + target);
        return;
    }
    _liveDiffPathsInFlight.insert(target);

    LiveFileDiffIsolateRequest request;
    request.rootPath = root;
    request.targetPath = target;
    // The lambda fills the request by reference, so it has to run before the request is moved into
    // the coroutine below.
    m_core._runWithTurnSync(chat, [&](const TurnScope &scope) {
        request.baselineText = memoryBaselineForLiveDiff(scope, target);
    });
    std::optional<QString> cachedText;
    // For a local project this stays empty, which is what sends the worker to the disk.
    if (CloudWorkspaceHelper::isVirtualRoot(root))
        cachedText = CloudWorkspaceFileCache::content(target);
    spawn(_runLiveFileDiff(chat, session, std::move(request), std::move(cachedText)),
          QStringLiteral("ControllerAiAssistant._ensureLiveFileDiffCardForPath"));
}

// The parameters are taken by value because the coroutine outlives its caller. The session is held
// weakly, so a running computation does not keep an ended turn alive.
QCoro::Task<void> AiAssistantTurnFiles::_runLiveFileDiff(QString chatId, std::weak_ptr<TurnSession> session,
                                                            LiveFileDiffIsolateRequest request,
                                                            std::optional<QString> cachedText)
{
    // Taken before the first suspension: after the await this object may be destroyed, and the
    // local copy can still be asked before a member is touched.
    const AiRunnerOwner owner = _owner();
    const QString path = request.targetPath;
    try {
        LiveDiffWorkerInput input{request, cachedText};
        BackgroundRunOptions options;
        // The size is the baseline's length plus a flat 4096: a baseline of 10000 characters gives
        // 14096, none at all gives 4096.
        options.payloadBytes = request.baselineText.value_or(QString()).size() + 4096;
        options.force = true;
        QCoro::Task<AiFileDiffActivity> computing =
            BackgroundIsolateHelper::instance().run(&liveDiffCardOnWorker, std::move(input), options);
        const AiFileDiffActivity card = co_await std::move(computing);
        if (owner.gone())
            co_return;
        // A worker that finished at once would otherwise hand the card back
        // inside the caller's own event handling, which may be rewriting the
        // same leg text: the card always waits for the frame.
        afterFrame(m_core.timerContext(), [this, owner, chatId, session, card, path] {
            if (owner.gone())
                return;
            // Released before the checks on the turn, since an early return below would otherwise
            // leave the path blocked for later requests.
            _liveDiffPathsInFlight.remove(path);
            // The card belongs to the turn that asked for it: a chat whose
            // turn ended (or was replaced by a new one) meanwhile gets nothing.
            const std::shared_ptr<TurnSession> started = session.lock();
            if (!started || started != m_core._turnOrNull(chatId) || !started->record().isStreaming)
                return;
            // This callback runs outside the coroutine's own try block, which would not catch what
            // is thrown here.
            try {
                m_core._runWithTurnSync(chatId,
                                        [&](const TurnScope &scope) { applyLiveFileDiffCard(scope, card, path); });
            } catch (...) {
                log(QStringLiteral("ControllerAiAssistant._ensureLiveFileDiffCardForPath: ")
                    + errorWithStack(errorText(std::current_exception())));
            }
        });
        // Leaves without releasing the path: it stays in flight until the frame callback has run,
        // so no second computation starts in between.
        co_return;
    } catch (...) {
        log(QStringLiteral("ControllerAiAssistant._ensureLiveFileDiffCardForPath: ")
            + errorWithStack(errorText(std::current_exception())));
    }
    // Reached only after a failure, when no callback will release the path.
    if (!owner.gone())
        _liveDiffPathsInFlight.remove(path);
}

// The first usable source wins. If the stream baseline is an empty string and the session holds
// "a", the result is "a". The IDE's clean copy comes last and is returned as it is, even when
// empty.
std::optional<QString> AiAssistantTurnFiles::memoryBaselineForLiveDiff(const TurnScope &scope,
                                                                           const QString &path) const
{
    const std::optional<QString> streamed =
        AiTurnFileBaselines::baselineLookup(m_core._turn(scope).streamBaselines(), path);
    if (liveDiffUsableText(streamed))
        return streamed;
    const QString current = m_baselines.sessionContentForBaseline(path);
    if (!current.isEmpty())
        return current;
    const AiIdePort &ide = m_environment.ide();
    const std::optional<QString> reviewed = AiTurnFileBaselines::baselineLookup(ide.aiDiffBaselinesSnapshot(), path);
    if (liveDiffUsableText(reviewed))
        return reviewed;
    // A failed lookup only means there is no baseline; the diff is still computed, without old
    // text.
    try {
        return ide.syncedCleanContentForPath(path);
    } catch (...) {
        return std::nullopt;
    }
}

// Slashes are unified on both sides before comparing, so a card with the hint "src\main.cpp" is
// found for the path "src/main.cpp". The helper then gets trimmed forms for looser matches.
qsizetype AiAssistantTurnFiles::_indexOfFileDiffForPath(const AiActivityItemList &activities, const QString &path)
{
    QString wanted = path.trimmed();
    wanted.replace(QLatin1Char('\\'), QLatin1Char('/'));
    for (qsizetype i = 0; i < activities.size(); ++i) {
        const std::optional<AiFileDiffActivity> &card = activities.at(i)->fileDiff();
        if (!card)
            continue;
        QString hint = card->pathHint;
        hint.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (hint == path || AiCursorFileDiffHelper::pathsReferToSameFile(hint.trimmed(), wanted))
            return i;
    }
    return -1;
}

void AiAssistantTurnFiles::applyLiveFileDiffCard(const TurnScope &scope, const AiFileDiffActivity &card,
                                                     const QString &path)
{
    TurnSession &turn = m_core._turn(scope);
    // A full copy, so the new display is built beside the shown one and replaces it in one step at
    // the end.
    const ParsedAiChatDisplay previous = turn.streamDisplay().value_or(ParsedAiChatDisplay::empty(true));
    const qsizetype existingIndex = _indexOfFileDiffForPath(previous.activities, path);
    AiFileDiffActivity next = card;
    std::optional<AiFileDiffActivity> existing;
    if (existingIndex >= 0) {
        existing = *previous.activities.at(existingIndex)->fileDiff();
        // The merged card is what gets shown, but the test below compares the incoming card with
        // the existing one. With 5 additions and 2 deletions shown, an incoming 4 and 1 is dropped
        // if its richness is no higher either; an incoming 6 and 3 goes through.
        next = AiCursorFileDiffHelper::preferRicher(*existing, card);
        // A card that knows no more than the one shown changes nothing.
        if (existing->additions + existing->deletions >= card.additions + card.deletions
            && AiCursorFileDiffHelper::cardRichness(*existing) >= AiCursorFileDiffHelper::cardRichness(card))
            return;
    }

    // The leg text gets the card as a fenced block. When no block can be made, the leg text stays
    // as it was and the display is still updated.
    if (const std::optional<QString> block = AiCursorFileDiffHelper::fileDiffFenceFromActivity(next))
        turn.apply(TurnFileChanged{next.pathHint, *block, std::nullopt, false});

    // The same item goes into both the activity list and the timeline, so the two agree on the
    // card.
    const AiActivityItemPtr item = AiActivityItem::ofFileDiff(next);
    AiActivityItemList activities = previous.activities;
    if (existingIndex >= 0)
        activities[existingIndex] = item;
    else
        activities.append(item);

    AiChatTimeline timeline = previous.timeline;
    if (timeline.isEmpty()) {
        timeline.append(makeTimelineItem(AiChatTimelineActivities{{item}}));
    } else {
        // A card already in the timeline is replaced where it stands, so it does not jump as its
        // counts grow. The search ends at the first group that holds the path.
        bool placed = false;
        for (qsizetype i = 0; i < timeline.size() && !placed; ++i) {
            const AiChatTimelineActivities *group = timeline.at(i)->as<AiChatTimelineActivities>();
            if (!group)
                continue;
            const qsizetype inGroup = _indexOfFileDiffForPath(group->items, path);
            if (inGroup < 0)
                continue;
            // The group is only readable through the timeline, so a changed copy takes its slot.
            AiChatTimelineActivities replaced = *group;
            replaced.items[inGroup] = item;
            timeline[i] = makeTimelineItem(std::move(replaced));
            placed = true;
        }
        // A new card joins the last entry if that is an activity group. After an entry of another
        // kind it opens a group of its own, which keeps the order in which things happened.
        if (!placed) {
            const AiChatTimelineActivities *last = timeline.constLast()->as<AiChatTimelineActivities>();
            if (last) {
                AiChatTimelineActivities extended = *last;
                extended.items.append(item);
                timeline.last() = makeTimelineItem(std::move(extended));
            } else {
                timeline.append(makeTimelineItem(AiChatTimelineActivities{{item}}));
            }
        }
    }

    ParsedAiChatDisplay display = previous;
    display.activities = activities;
    display.timeline = timeline;
    display.hasFileDiffActivity = true;
    // Counted from the updated list, so a replaced card is not counted twice.
    display.uniqueFileDiffCount = AiCursorFileDiffHelper::uniqueUserVisibleFileDiffCount(activities);
    display.isStreaming = true;
    turn.replaceStreamDisplay(display);
    m_streamDisplay._commitStreamDisplayIfChanged(scope, display);
}

} // namespace orvane
