#include "app/ai/model/ai_active_turn_session.h"

#include "app/core/async.h"
#include "app/core/spawn.h"


#include <algorithm>
#include <array>
#include <utility>

namespace orvane {
namespace {

struct TurnStreamMarker {
    qint64 AiActiveTurnSession::*count;
    const char *text;
};

const std::array<TurnStreamMarker, 5> &turnStreamMarkers()
{
    static const std::array<TurnStreamMarker, 5> markers{{
        {&AiActiveTurnSession::fileDiffMarkerCount, "orvane-cursor-file-diff"},
        {&AiActiveTurnSession::fileFenceCount, "```orvane-file"},
        {&AiActiveTurnSession::exploreMarkerCount, "orvane-cursor-explore"},
        {&AiActiveTurnSession::shellMarkerCount, "orvane-cursor-shell"},
        {&AiActiveTurnSession::commandFenceCount, "```orvane-command"},
    }};
    return markers;
}

// Owns the cancel function while its task runs, so what it captured outlives
// an abandoned wait.
QCoro::Task<void> runTurnStreamCancel(std::function<QCoro::Task<void>()> cancel)
{
    QCoro::Task<void> cancelling = cancel();
    co_await std::move(cancelling);
}

QCoro::Task<void> runBillingLink(QFuture<void> previous, std::function<QCoro::Task<void>()> debit,
                                 std::shared_ptr<QPromise<void>> done)
{
    try {
        co_await previous;
    } catch (...) {
    }
    try {
        QCoro::Task<void> running = debit();
        co_await std::move(running);
    } catch (...) {
        // A failed debit ends its own link only.
    }
    done->finish();
}

} // namespace

AiTurnStreamSubscription AiTurnStreamSubscription::of(Subscription subscription)
{
    auto held = std::make_shared<Subscription>(std::move(subscription));
    return AiTurnStreamSubscription{[held]() -> QCoro::Task<void> {
        // Runs to the end before the first suspension, so the capture is
        // still there.
        held->cancel();
        co_return;
    }};
}

AiActiveTurnSession::AiActiveTurnSession(QString chatId) : chatId(std::move(chatId))
{
    lastShellOutputPatchAt = Clock::instance().nowMs();
    billingChain = QtFuture::makeReadyFuture();
}

AiActiveTurnSession::~AiActiveTurnSession() = default;

bool AiActiveTurnSession::isBusy() const
{
    return isStreaming || isActiveTurn || agentTurnCompleter != nullptr || billingSettlementPending;
}

qint64 AiActiveTurnSession::countMarker(const QString &text, const QString &marker)
{
    if (text.isEmpty() || marker.isEmpty())
        return 0;
    qint64 count = 0;
    qsizetype from = 0;
    while ((from = text.indexOf(marker, from)) >= 0) {
        ++count;
        from += marker.size();
    }
    return count;
}

void AiActiveTurnSession::appendStreamingChunk(const QString &chunk)
{
    if (chunk.isEmpty())
        return;
    streamingLegBuffer += chunk;
    streamingLegTextDirty = true;

    const QString window = markerScanTail + chunk;
    for (const TurnStreamMarker &marker : turnStreamMarkers()) {
        const QString text = QString::fromLatin1(marker.text);
        this->*marker.count += countMarker(window, text) - countMarker(markerScanTail, text);
    }
    markerScanTail = window.right(kMarkerScanTailLength);

    const QChar last = chunk.back();
    legEndsWithWhitespace = last == QLatin1Char('\n') || last == QLatin1Char(' ') || last == QLatin1Char('\t');
}

void AiActiveTurnSession::materializeStreamingLegText()
{
    if (!streamingLegTextDirty || streamingLegBuffer.size() > kMaterializeLimit)
        return;
    materializeWholeStreamingLegText();
}

void AiActiveTurnSession::materializeWholeStreamingLegText()
{
    if (!streamingLegTextDirty)
        return;
    // Both texts are the whole leg, so they share one copy of it. The shared
    // copy is let go of first: held twice, the new tail could not be
    // appended in place.
    currentStreamText = QString();
    followLegBuffer(streamingLegText, streamingLegBuffer);
    currentStreamText = streamingLegText;
    streamingLegTextDirty = false;
}

void AiActiveTurnSession::followLegBuffer(QString &text, const QString &buffer)
{
    const qsizetype have = text.size();
    if (have > buffer.size() || QStringView(buffer).first(have) != QStringView(text)) {
        text = buffer;
        return;
    }
    if (have == buffer.size())
        return;
    // When the text must move (a reader still holds it, or it is full), it
    // moves once, with room for as much again: taking the exact size would
    // move it again on the next tick.
    if (!text.isDetached() || text.capacity() < buffer.size())
        text.reserve(std::max(buffer.size() * 2, text.capacity()));
    text.append(QStringView(buffer).sliced(have));
}

void AiActiveTurnSession::pushLiveThinking(const QString &text)
{
    if (text.isEmpty())
        return;
    liveThinkingText += text;
    if (liveThinkingText.size() > kLiveThinkingLimit)
        liveThinkingText = liveThinkingText.right(kLiveThinkingLimit);
}

bool AiActiveTurnSession::streamMarkersNeedMerge(const ParsedAiChatDisplay *display) const
{
    const qint64 expectedDiffs = std::max(fileDiffMarkerCount, fileFenceCount);
    const qint64 expectedCommands = std::max(shellMarkerCount, commandFenceCount);
    const qint64 expectedExplores = exploreMarkerCount;
    if (expectedDiffs == 0 && expectedCommands == 0 && expectedExplores == 0)
        return false;
    if (!display || display->activities.isEmpty())
        return true;
    qint64 diffs = 0;
    qint64 commands = 0;
    qint64 explores = 0;
    for (const AiActivityItemPtr &item : display->activities) {
        switch (item->kind()) {
        case AiActivityKind::fileDiff:
            ++diffs;
            break;
        case AiActivityKind::command:
            ++commands;
            break;
        case AiActivityKind::explore:
            ++explores;
            break;
        default:
            break;
        }
    }
    return diffs < expectedDiffs || commands < expectedCommands || explores < expectedExplores;
}

void AiActiveTurnSession::resetAttachmentStaging()
{
    stagedAttachmentPaths.clear();
    pendingAttachmentOverlay.reset();
}

QCoro::Task<void> AiActiveTurnSession::cancelStreamSubscription()
{
    std::optional<AiTurnStreamSubscription> taken = std::exchange(streamSubscription, std::nullopt);
    // Nothing of the session is touched after the first suspension: the
    // controller may remove it meanwhile.
    if (!taken || !taken->cancel)
        co_return;
    try {
        QCoro::Task<void> cancelling = runTurnStreamCancel(std::move(taken->cancel));
        QCoro::Task<bool> bounded = waitAtMost(std::move(cancelling), kCancelSubscriptionWaitMs);
        co_await std::move(bounded);
    } catch (...) {
        // A failed cancel is abandoned like a slow one.
    }
}

QFuture<void> AiActiveTurnSession::chainBillingDebit(std::function<QCoro::Task<void>()> debit)
{
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> previous = std::exchange(billingChain, done->future());
    spawn(runBillingLink(std::move(previous), std::move(debit), done), QStringLiteral("AiActiveTurnSession.billingChain"));
    return billingChain;
}

} // namespace orvane
