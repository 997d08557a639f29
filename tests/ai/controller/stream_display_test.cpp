#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_assistant_turn_stop.h"
#include "app/ai/sessions/turn_session.h"
#include "app/core/clock.h"
#include "app/remote/ai_chat_local_transcript_store.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/task_runner.h"

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kChat = QStringLiteral("A");

// Chat A streams on screen; full parses are counted and, when `parseDelayMs`
// is set, finish that long after they start on the fake clock.
class StreamDisplayTest : public AssistantFixture {
public:
    StreamDisplayTest()
    {
        session = assistant().core().ensureTurnSession(kChat);
        session->setStreaming(true);
        session->setActiveTurn(true);
        selectChat(assistant(), kChat);
        QObject::connect(&assistant().streamSurface(), &ChangeNotifier::changed, [this] { ++streamRedraws; });
        display().parse = [this](AiStreamDisplayParseRequest request) -> QCoro::Task<AiStreamDisplayParseResult> {
            ++fullParses;
            parsedTexts << request.content;
            if (parseDelayMs > 0)
                co_await Clock::delay(parseDelayMs);
            co_return parseAiChatDisplayForStream(request);
        };
        startMs = clock.nowMs();
    }

    AiAssistantStreamDisplay &display() { return assistant().streamDisplay(); }

    // One applied message event carrying the reply so far.
    void event(const QString &text)
    {
        session->showStreamText(text);
        display()._notifyStreamUiThrottled(kChat);
        processEvents();
    }

    void refresh(const QString &text)
    {
        session->showStreamText(text);
        display()._refreshStreamDisplayCacheForChat(kChat);
        processEvents();
    }

    std::shared_ptr<TurnSession> session;
    int streamRedraws = 0;
    int fullParses = 0;
    QStringList parsedTexts;
    qint64 parseDelayMs = 0;
    qint64 startMs = 0;
};

AiActivityItemPtr streamDisplayTestFileDiff(const QString &path)
{
    AiFileDiffActivity diff;
    diff.pathHint = path;
    return AiActivityItem::ofFileDiff(diff);
}

TEST_F(StreamDisplayTest, EventsCloserThanTheIntervalShareOneTimer)
{
    // A new session's stamps are at the epoch: the first event refreshes at
    // once, with a full parse since nothing is shown yet.
    event(QStringLiteral("Looking at the header."));
    EXPECT_EQ(fullParses, 1);
    ASSERT_TRUE(session->streamDisplay());
    EXPECT_EQ(session->lastStreamUiNotifyAt(), startMs);
    EXPECT_FALSE(session->streamNotifyTimer().isActive());
    EXPECT_EQ(streamRedraws, 1);

    clock.advance(100);
    event(QStringLiteral("Looking at the header. It scrolls away"));
    ASSERT_TRUE(session->streamNotifyTimer().isActive());
    const qint64 dueIn = clock.nextDueIn();
    clock.advance(100);
    event(QStringLiteral("Looking at the header. It scrolls away with the page."));
    // The second event armed the one timer, 500 ms from itself; the third
    // added nothing.
    EXPECT_EQ(dueIn, 500);
    EXPECT_EQ(clock.nextDueIn(), 400);
    EXPECT_EQ(session->lastStreamDisplayParsedText(), QStringLiteral("Looking at the header."));

    clock.advance(399);
    EXPECT_EQ(session->lastStreamUiNotifyAt(), startMs);
    clock.advance(1);
    processEvents();
    // Appended prose goes onto the display without another parse.
    EXPECT_EQ(session->lastStreamUiNotifyAt(), startMs + 600);
    EXPECT_FALSE(session->streamNotifyTimer().isActive());
    EXPECT_EQ(fullParses, 1);
    EXPECT_EQ(session->lastStreamDisplayParsedText(),
              QStringLiteral("Looking at the header. It scrolls away with the page."));

    // Past the interval the next event refreshes at once again.
    clock.advance(500);
    event(QStringLiteral("Looking at the header. It scrolls away with the page. Pinning it."));
    EXPECT_EQ(session->lastStreamUiNotifyAt(), startMs + 1100);
    EXPECT_FALSE(session->streamNotifyTimer().isActive());
}

TEST_F(StreamDisplayTest, FullParseIntervalGrowsWithTheReply)
{
    const QList<std::pair<qsizetype, qint64>> table{
        {0, 0},           {20'000, 0},      {20'001, 2'000},  {40'000, 2'000},  {40'001, 3'000},
        {80'000, 3'000},  {80'001, 4'500},  {120'000, 4'500}, {120'001, 6'000}, {200'000, 6'000},
        {200'001, 8'000}, {900'000, 8'000},
    };
    for (const auto &[length, interval] : table)
        EXPECT_EQ(AiAssistantStreamDisplay::fullParseIntervalMs(length), interval) << length;
    EXPECT_EQ(AiAssistantStreamDisplay::remainingFullParseWaitMs(20'001, 600), 1'400);
    EXPECT_EQ(AiAssistantStreamDisplay::remainingFullParseWaitMs(20'001, 5'000), 0);
    EXPECT_EQ(AiAssistantStreamDisplay::remainingFullParseWaitMs(20'001, -50), 2'000);
    EXPECT_EQ(AiAssistantStreamDisplay::remainingFullParseWaitMs(20'000, 0), 0);
}

TEST_F(StreamDisplayTest, LongRepliesWaitBetweenFullParses)
{
    // At 20,000 characters every structural change is parsed in full.
    const QString code = QStringLiteral("\n```dart\nvoid main() {}\n```\n");
    QString text(20'000 - code.size(), QLatin1Char('a'));
    refresh(text);
    EXPECT_EQ(fullParses, 1);
    clock.advance(100);
    text += code;
    ASSERT_EQ(text.size(), 20'000);
    refresh(text);
    EXPECT_EQ(fullParses, 2);
    EXPECT_FALSE(session->streamNotifyTimer().isActive());

    // One character more and a full parse waits 2,000 ms after the last one,
    // the display following by live tips meanwhile.
    clock.advance(600);
    text += QStringLiteral("\n```\nmore");
    ASSERT_GT(text.size(), 20'000);
    refresh(text);
    EXPECT_EQ(fullParses, 2);
    EXPECT_TRUE(session->streamNotifyTimer().isActive());
    EXPECT_EQ(clock.nextDueIn(), 1'400);
    EXPECT_EQ(session->lastStreamDisplayParsedText()->size(), 20'000);
    const qint64 parsedAt = session->lastStreamDisplayFullParseAt();

    clock.advance(1'399);
    EXPECT_EQ(fullParses, 2);
    clock.advance(1);
    processEvents();
    EXPECT_EQ(fullParses, 3);
    EXPECT_EQ(parsedTexts.last(), text);
    EXPECT_EQ(session->lastStreamDisplayFullParseAt(), parsedAt + 2'000);
    EXPECT_EQ(session->lastStreamDisplayParsedText(), text);
}

TEST_F(StreamDisplayTest, ParsesRunOnCopiesAndStaleResultsAreDropped)
{
    parseDelayMs = 300;
    const QString first = QStringLiteral("Reading the layout.\n```dart\nfinal a = 1;\n```\n");
    refresh(first);
    EXPECT_TRUE(session->streamDisplayParseInFlight());
    // The reply grows while the worker parses: the worker keeps its copy, and
    // the refresh asked for meanwhile waits for it.
    const QString second = first + QStringLiteral("```dart\nfinal b = 2;\n```\n");
    refresh(second);
    EXPECT_EQ(fullParses, 1);
    EXPECT_TRUE(session->streamDisplayRefreshQueued());
    clock.advance(300);
    processEvents();
    ASSERT_TRUE(session->streamDisplay());
    EXPECT_EQ(session->lastStreamDisplayParsedText(), first);
    // Short replies are not spaced: the queued refresh parsed at once.
    EXPECT_EQ(parsedTexts, (QStringList{first, second}));
    EXPECT_TRUE(session->streamDisplayParseInFlight());

    // A clear during the parse voids its result.
    const int redrawsBefore = streamRedraws;
    assistant().core()._runWithTurnSync(
        kChat, [this](const TurnScope &scope) { display()._clearStreamDisplayCache(scope); });
    clock.advance(300);
    processEvents();
    EXPECT_FALSE(session->streamDisplay());
    EXPECT_FALSE(session->lastStreamDisplayParsedText());
    EXPECT_FALSE(session->record().cachedStreamingStatusLabel);
    EXPECT_FALSE(session->streamDisplayParseInFlight());
    EXPECT_EQ(streamRedraws, redrawsBefore);
}

// A full parse of a turn that shows orchestration carries the plan's steps
// and the turn's phase; without a plan it stands as the parse found it.
TEST_F(StreamDisplayTest, AFullParseOfAnOrchestratedTurnCarriesThePlansStepsAndThePhase)
{
    session->drawOrchestrationSteps(true);
    session->setPhaseLabel(QStringLiteral("Executing\u2026"));
    refresh(QStringLiteral("Reading the layout."));
    ASSERT_TRUE(session->streamDisplay());
    EXPECT_TRUE(session->streamDisplay()->statusSteps.isEmpty());

    AiTurnPlan plan;
    plan.todo = {QStringLiteral("Add the header"), QStringLiteral("Wire the login")};
    session->adoptPlan(plan);
    refresh(QStringLiteral("Reading the layout, then the header."));
    ASSERT_TRUE(session->streamDisplay());
    ASSERT_EQ(session->streamDisplay()->statusSteps.size(), 2);
    EXPECT_EQ(session->streamDisplay()->streamingStatusLabel, QStringLiteral("Executing\u2026"));
    EXPECT_EQ(fullParses, 2);
}

TEST_F(StreamDisplayTest, UnchangedDisplayNotifiesNobody)
{
    ParsedAiChatDisplay shown = ParsedAiChatDisplay::empty(true);
    shown.streamingStatusLabel = QStringLiteral("Reading files");
    const auto commit = [this](const QString &chatId, const ParsedAiChatDisplay &next) {
        assistant().core()._runWithTurnSync(
            chatId, [&](const TurnScope &scope) { display()._commitStreamDisplayIfChanged(scope, next); });
    };
    commit(kChat, shown);
    commit(kChat, shown);
    EXPECT_EQ(streamRedraws, 1);
    shown.streamingStatusLabel = QStringLiteral("Editing files");
    commit(kChat, shown);
    EXPECT_EQ(streamRedraws, 2);
    // Another chat's display changes off screen.
    assistant().core().ensureTurnSession(QStringLiteral("B"));
    commit(QStringLiteral("B"), shown);
    EXPECT_EQ(streamRedraws, 2);
}

TEST_F(StreamDisplayTest, UnboundRefreshFollowsTheStreamingChatAndBusyTurnsGetAPlaceholder)
{
    // Chat B is on screen while chat A streams: the unbound refresh serves A.
    assistant().core().ensureTurnSession(QStringLiteral("B"));
    selectChat(assistant(), QStringLiteral("B"));
    assistant().core()._setStreamingChatId(TurnScope::unbound(), kChat);
    session->showStreamText(QStringLiteral("Reading the layout."));
    display()._refreshStreamDisplayCache(TurnScope::unbound());
    processEvents();
    EXPECT_EQ(fullParses, 1);
    ASSERT_TRUE(session->streamDisplay());
    EXPECT_EQ(streamRedraws, 0);

    // A busy turn with a blank reply and nothing shown gets "Working…"; one
    // that shows something keeps it.
    TurnSession &waiting = *assistant().core().ensureTurnSession(QStringLiteral("B"));
    waiting.setActiveTurn(true);
    waiting.showStreamText(QStringLiteral("  "));
    AiAssistantStreamDisplay::_ensureMinimumStreamingChrome(waiting);
    ASSERT_TRUE(waiting.streamDisplay());
    EXPECT_EQ(waiting.record().cachedStreamingStatusLabel, QStringLiteral("Working…"));
    EXPECT_EQ(waiting.streamDisplay()->streamingStatusLabel, QStringLiteral("Working…"));
    EXPECT_TRUE(waiting.streamDisplay()->isStreaming);
    EXPECT_EQ(display().streamingStatusLabel(), QStringLiteral("Working…"));

    ParsedAiChatDisplay shown = ParsedAiChatDisplay::empty(true);
    shown.activities << streamDisplayTestFileDiff(QStringLiteral("lib/main.dart"));
    session->replaceStreamDisplay(shown);
    session->setPhaseLabel(std::nullopt);
    session->clearCurrentStreamText();
    AiAssistantStreamDisplay::_ensureMinimumStreamingChrome(*session);
    EXPECT_FALSE(session->record().cachedStreamingStatusLabel);
    EXPECT_EQ(session->streamDisplay()->activities.size(), 1);
    TurnSession idle(QStringLiteral("C"));
    AiAssistantStreamDisplay::_ensureMinimumStreamingChrome(idle);
    EXPECT_FALSE(idle.streamDisplay());
}

TEST(StreamDisplayStatusLine, DerivesFromTheParsedDisplay)
{
    struct Case {
        const char *name;
        QString label;
        AiActivityItemList activities;
        QList<AiStatusStep> steps;
        QStringList thinking;
        std::optional<QString> expected;
    };
    AiStatusStep running;
    running.label = QStringLiteral("Run the tests");
    running.isActive = true;
    AiStatusStep saved;
    saved.label = QStringLiteral("Saved");
    saved.isActive = true;
    AiStatusActivity finished;
    finished.label = QStringLiteral("Finished setup");
    finished.isActive = true;
    AiCommandActivity command;
    command.title = QStringLiteral("flutter test");
    const QList<Case> cases{
        {"meta label, last activity edits", QStringLiteral("Done"),
         {AiActivityItem::ofCommand(command), streamDisplayTestFileDiff(QStringLiteral("lib/src/app.dart"))}, {}, {},
         QStringLiteral("Editing app.dart")},
        {"own label", QStringLiteral("  Planning the layout "), {}, {}, {}, QStringLiteral("Planning the layout")},
        {"meta status activity skipped", QStringLiteral("Completed"),
         {AiActivityItem::ofCommand(command), AiActivityItem::ofStatus(finished)}, {}, {},
         QStringLiteral("flutter test")},
        {"active step", QStringLiteral("saved"), {}, {running, saved}, {}, QStringLiteral("Run the tests")},
        {"thinking", QString(), {}, {}, {QStringLiteral("why")}, QStringLiteral("Thinking…")},
        {"nothing", QStringLiteral("Done"), {}, {}, {}, QStringLiteral("Working…")},
        {"a word beginning with a meta word", QStringLiteral("Doneness check"), {}, {}, {},
         QStringLiteral("Doneness check")},
    };
    TurnSession turn(QStringLiteral("A"));
    turn.setStreaming(true);
    for (const Case &c : cases) {
        ParsedAiChatDisplay display = ParsedAiChatDisplay::empty(true);
        display.streamingStatusLabel = c.label;
        display.activities = c.activities;
        display.statusSteps = c.steps;
        display.thinkingBlocks = c.thinking;
        EXPECT_EQ(AiAssistantStreamDisplay::_statusLabelForDisplay(turn.record(), display), c.expected) << c.name;
    }
    turn.setStreaming(false);
    EXPECT_EQ(AiAssistantStreamDisplay::_statusLabelForDisplay(turn.record(), ParsedAiChatDisplay::empty(true)),
              std::nullopt);
}

} // namespace

namespace {

MessageModel resyncTestMessage(const QString &id, MessageRole role, const QString &content)
{
    MessageModel message;
    message.uid = id;
    message.projectId = AssistantFixture::kProjectId;
    message.chatId = kChat;
    message.role = role;
    message.content = content;
    return message;
}

// Chat A is on screen when the window comes back to the front; redraws of
// the live row and of the whole controller are counted.
class ForegroundResyncTest : public AssistantFixture {
public:
    ForegroundResyncTest()
    {
        selectChat(assistant(), kChat);
        QObject::connect(&assistant().streamSurface(), &ChangeNotifier::changed, [this] { ++streamRedraws; });
        QObject::connect(&assistant(), &ChangeNotifier::changed, [this] { ++controllerRedraws; });
    }

    void resync() { assistant().streamDisplay()._resyncVisibleChatUiAfterForeground(); }
    AiAssistantTranscript &transcript() { return assistant().transcript(); }
    AiAssistantTurnStop &turnStop() { return assistant().turnStop(); }

    QStringList visibleIds()
    {
        QStringList ids;
        for (const MessageModel &message : transcript()._messages)
            ids << message.uid;
        return ids;
    }

    const MessageModel ask =
        resyncTestMessage(QStringLiteral("m1"), MessageRole::user, QStringLiteral("Add a login screen"));
    const MessageModel reply = resyncTestMessage(QStringLiteral("asst_run_1"), MessageRole::assistant,
                                                 QStringLiteral("Added the login screen."));
    int streamRedraws = 0;
    int controllerRedraws = 0;
};

} // namespace

TEST_F(ForegroundResyncTest, ABusyBlankTurnGetsTheWorkingPlaceholderAndASecondResyncSoonAfterDoesNothing)
{
    const std::shared_ptr<TurnSession> turn = assistant().core().ensureTurnSession(kChat);
    turn->setStreaming(true);
    turn->setActiveTurn(true);
    transcript()._messages = {ask};
    const qint64 revision = transcript()._transcriptRevision;

    resync();
    EXPECT_EQ(turn->record().cachedStreamingStatusLabel, QStringLiteral("Working…"));
    ASSERT_TRUE(turn->streamDisplay());
    EXPECT_EQ(turn->streamDisplay()->streamingStatusLabel, QStringLiteral("Working…"));
    EXPECT_TRUE(turn->streamDisplay()->isStreaming);
    EXPECT_EQ(assistant().streamDisplay().streamingStatusLabel(), QStringLiteral("Working…"));
    EXPECT_EQ(streamRedraws, 1);
    EXPECT_EQ(turnStop()._lastVisibleChatResyncAt, clock.nowMs());
    // Only the live row was touched: the transcript stays as it is.
    EXPECT_EQ(transcript()._transcriptRevision, revision);
    EXPECT_EQ(visibleIds(), QStringList{ask.uid});

    // 100 ms later the same chat is left alone, even with its row blank again.
    const qint64 firstAt = clock.nowMs();
    turn->setPhaseLabel(std::nullopt);
    turn->clearStreamDisplay();
    clock.advance(100);
    resync();
    processEvents();
    EXPECT_EQ(turn->record().cachedStreamingStatusLabel, std::nullopt);
    EXPECT_EQ(streamRedraws, 1);
    EXPECT_EQ(controllerRedraws, 0);
    EXPECT_EQ(turnStop()._lastVisibleChatResyncAt, firstAt);

    // 300 ms after the first it runs again.
    clock.advance(200);
    resync();
    EXPECT_EQ(turn->record().cachedStreamingStatusLabel, QStringLiteral("Working…"));
    EXPECT_EQ(streamRedraws, 2);

    // An idle chat whose transcript ends with its reply has nothing to repair.
    assistant().core()._removeTurnSession(kChat);
    transcript()._messages = {ask, reply};
    clock.advance(300);
    resync();
    clock.advance(100);
    resync();
    processEvents();
    EXPECT_EQ(streamRedraws, 2);
    EXPECT_EQ(controllerRedraws, 0);
    EXPECT_EQ(transcript()._transcriptRevision, revision);
}

TEST_F(ForegroundResyncTest, AReplySealedOffScreenComesBackFromTheChatsCachedCopy)
{
    const MessageModel followUp =
        resyncTestMessage(QStringLiteral("m2"), MessageRole::user, QStringLiteral("Now add a password reset"));
    const MessageModel secondReply = resyncTestMessage(QStringLiteral("asst_run_2"), MessageRole::assistant,
                                                       QStringLiteral("Added the reset flow."));
    AiChatMessageSnapshotCache::instance().put(kChat, {ask, reply});
    transcript()._messages = {ask, reply};
    transcript()._isLoadingMessages = true;
    turnStop()._visibleChatNeedsResync = true;
    const qint64 revision = transcript()._transcriptRevision;

    // Nothing richer in the copy: the transcript stays, but the flag is used up.
    resync();
    EXPECT_EQ(visibleIds(), (QStringList{ask.uid, reply.uid}));
    EXPECT_FALSE(turnStop()._visibleChatNeedsResync);
    EXPECT_EQ(transcript()._transcriptRevision, revision + 1);
    EXPECT_EQ(controllerRedraws, 1) << "notified at once, not after the event";

    // A turn finished off screen: its reply is in the copy only.
    AiChatMessageSnapshotCache::instance().put(kChat, {ask, reply, followUp, secondReply});
    transcript()._messages = {ask, reply, followUp};
    clock.advance(100);
    // The last message is an unanswered user turn, so the 300 ms spacing
    // does not hold the repair back.
    ASSERT_TRUE(transcript()._selectedChatHasOrphanUserTurn());
    resync();
    EXPECT_EQ(visibleIds(), (QStringList{ask.uid, reply.uid, followUp.uid, secondReply.uid}));
    EXPECT_EQ(transcript()._restoredMessages.size(), 4);
    EXPECT_FALSE(transcript()._isLoadingMessages);
    EXPECT_EQ(transcript()._transcriptRevision, revision + 3);
    EXPECT_EQ(controllerRedraws, 2);
    EXPECT_EQ(streamRedraws, 2);
    EXPECT_FALSE(transcript()._selectedChatHasOrphanUserTurn());

    // A copy without any reply never replaces what is shown.
    AiChatMessageSnapshotCache::instance().put(kChat, {ask, followUp, followUp, followUp});
    transcript()._messages = {ask};
    clock.advance(400);
    resync();
    EXPECT_EQ(visibleIds(), QStringList{ask.uid});
}

TEST_F(ForegroundResyncTest, AnEmptyVisibleChatIsReadBackFromItsLocalCopy)
{
    runTask(AiChatLocalTranscriptStore::instance().saveNow(kChat, {ask, reply}, kProjectId));
    ASSERT_TRUE(transcript()._messages.isEmpty());

    resync();
    ASSERT_TRUE(pumpUntil([this] { return !transcript()._messages.isEmpty(); }));
    EXPECT_EQ(visibleIds(), (QStringList{ask.uid, reply.uid}));
    EXPECT_EQ(transcript()._restoredMessages.size(), 2);
    EXPECT_FALSE(transcript()._isLoadingMessages);
    // Once for the repair, once for the messages read back.
    EXPECT_EQ(controllerRedraws, 2);
}

TEST_F(ForegroundResyncTest, CatchUpShowsWorkingForAPhaseTheRowNeverNames)
{
    const QString hidden = QStringLiteral("Status: running \u2014 indexing");
    const std::shared_ptr<TurnSession> turn = assistant().core().ensureTurnSession(kChat);
    turn->setActiveTurn(true);
    turn->setPhaseLabel(hidden);
    AiAssistantStreamDisplay &display = assistant().streamDisplay();

    // Without a display the status line itself says that work goes on.
    display._catchUpVisibleStreamSurface();
    EXPECT_EQ(turn->record().cachedStreamingStatusLabel, QStringLiteral("Working…"));
    EXPECT_FALSE(turn->streamDisplay());
    EXPECT_EQ(streamRedraws, 1);

    // With one, the display does and is shown as streaming.
    turn->setPhaseLabel(hidden);
    ParsedAiChatDisplay hiddenPhase = ParsedAiChatDisplay::empty(false);
    hiddenPhase.streamingStatusLabel = hidden;
    turn->replaceStreamDisplay(hiddenPhase);
    display._catchUpVisibleStreamSurface(kChat);
    EXPECT_EQ(turn->record().cachedStreamingStatusLabel, hidden);
    EXPECT_EQ(turn->streamDisplay()->streamingStatusLabel, QStringLiteral("Working…"));
    EXPECT_TRUE(turn->streamDisplay()->isStreaming);
    EXPECT_EQ(streamRedraws, 2);

    // A chat that is not on screen is left alone.
    const std::shared_ptr<TurnSession> other = assistant().core().ensureTurnSession(QStringLiteral("B"));
    other->setActiveTurn(true);
    display._catchUpVisibleStreamSurface(QStringLiteral("B"));
    EXPECT_EQ(other->record().cachedStreamingStatusLabel, std::nullopt);
    EXPECT_EQ(streamRedraws, 2);
}
