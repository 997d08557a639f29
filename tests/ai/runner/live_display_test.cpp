/*
 * Feeds text and thoughts to the session of a streaming turn under a fake clock and checks when,
 * and how, they reach its live display. The timing tests append to the session, schedule or flush
 * a patch through the runner, advance the clock and read the session back; the order matters,
 * since elapsed time decides between an immediate patch and a timer. Others cover the switch to a
 * full parse for long replies, status labels, a billed one-off call and the memory a reply shares
 * with its parse.
 */
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/markup/ai_stream_display_fast_path.h"
#include "app/ai/markup/ai_stream_display_parse.h"
#include "app/ai/runner/ai_assistant_cursor_stream.h"
#include "app/ai/sessions/turn_session.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kChat = QStringLiteral("A");
const QString kOtherChat = QStringLiteral("B");

// The leading line break puts the fence at the start of a line even when the block is appended
// right after prose. The payload announces one added line, enough to count as one file diff.
QString fileBlock(const QString &path)
{
    return QStringLiteral("\n```orvane-file path=\"") + path
        + QStringLiteral("\"\n<!-- orvane-cursor-file-diff -->\n"
                         "{\"additions\":1,\"deletions\":0,\"previewLines\":[{\"t\":\"add\",\"text\":\"x\",\"n\":1}],"
                         "\"newContent\":\"x\\n\"}\n```\n");
}

qsizetype fileDiffCount(const std::optional<ParsedAiChatDisplay> &display)
{
    qsizetype count = 0;
    if (display) {
        for (const AiActivityItemPtr &item : display->activities)
            count += item->kind() == AiActivityKind::fileDiff ? 1 : 0;
    }
    return count;
}

// Chat A streams a turn; chat B is on screen and bound whenever the test
// schedules, so every patch has to find its own chat.
class LiveDisplayTest : public AssistantFixture {
public:
    LiveDisplayTest()
    {
        turn = assistant().core().ensureTurnSession(kChat);
        turn->setStreaming(true);
        // B streams too, so a patch that picked B by mistake would have a live turn to draw into
        // and the checks on B would notice.
        assistant().core().ensureTurnSession(kOtherChat)->setStreaming(true);
        AiAssistantChat &chat = assistant().chat();
        ChatSessionModel a;
        a.uid = kChat;
        ChatSessionModel b;
        b.uid = kOtherChat;
        chat._chats = {a, b};
        chat._selectedChatId = kOtherChat;
        // Being a member, the listener goes before the base fixture is torn down, and the
        // connection goes with it, so a late notification cannot reach the counter.
        QObject::connect(&assistant().streamSurface(), &ChangeNotifier::changed, &listener,
                         [this] { ++surfaceNotifications; });
    }

    AiAssistantCursorStream &runner() { return dynamic_cast<AiAssistantCursorStream &>(assistant().turnRunner()); }
    std::shared_ptr<TurnSession> otherTurn() { return assistant().core().turnSession(kOtherChat); }

    // Runs `body` while chat B is bound, as the event of another chat would.
    void whileOtherChatBound(const std::function<void()> &body)
    {
        assistant().core()._runWithTurnSync(kOtherChat, [&body](const TurnScope &) { body(); });
    }

    // Adds to the thought in A's session, then asks for a tip while B is bound. Successive texts
    // are joined as they are, which is why later ones begin with a space.
    void think(const QString &text)
    {
        turn->markThinkingFenceOpen();
        turn->pushLiveThinking(text);
        whileOtherChatBound([this] { runner()._scheduleThinkingTipPatch(kChat); });
    }

    QString shownThought() const { return turn->streamDisplay() ? turn->streamDisplay()->openThinking : QString(); }

    std::shared_ptr<TurnSession> turn;
    QObject listener;
    int surfaceNotifications = 0;
};

} // namespace

TEST_F(LiveDisplayTest, AThoughtIsPatchedAtMostEvery280MsAndABurstSharesOneTimer)
{
    // 300 ms since the session began is past the 280 ms gap, so the first thought is drawn without
    // a timer.
    clock.advance(300);
    think(QStringLiteral("Reading the header."));
    EXPECT_EQ(shownThought(), QStringLiteral("Reading the header."));
    EXPECT_FALSE(turn->thinkingTipPatchTimer().isActive());

    // 100 ms after that tip: one timer for the remaining 180 ms.
    clock.advance(100);
    const int pendingBefore = clock.pendingTimers();
    think(QStringLiteral(" Checking the footer."));
    EXPECT_TRUE(turn->thinkingTipPatchTimer().isActive());
    EXPECT_EQ(clock.pendingTimers(), pendingBefore + 1);
    clock.advance(50);
    think(QStringLiteral(" Both use the grid."));
    think(QStringLiteral(" Moving on."));
    EXPECT_EQ(clock.pendingTimers(), pendingBefore + 1);
    EXPECT_EQ(shownThought(), QStringLiteral("Reading the header."));

    // 100 + 50 + 129 makes 279 ms since the last tip, one short of the limit. The timer keeps its
    // first deadline; had the later thoughts restarted it, the tip would come after 280 ms.
    clock.advance(129);
    EXPECT_EQ(shownThought(), QStringLiteral("Reading the header."));
    clock.advance(1);
    // The timer reads the thought when it fires, not when it was set, so texts added in between
    // are in this one tip.
    EXPECT_EQ(shownThought(), QStringLiteral("Reading the header. Checking the footer. Both use the grid. Moving on."));
    EXPECT_FALSE(turn->thinkingTipPatchTimer().isActive());
    EXPECT_EQ(turn->lastThinkingTipPatchAt(), clock.nowMs());
    // Patched while another chat was bound and on screen: that chat's row
    // stays as it was, and the panel does not redraw for a chat it hides.
    EXPECT_FALSE(otherTurn()->streamDisplay());
    EXPECT_EQ(surfaceNotifications, 0);
}

TEST_F(LiveDisplayTest, ATimerOfAnEndedTurnPatchesNothing)
{
    // 100 ms lies within both the 280 ms and the 500 ms gap, so the tip and the process log each
    // have to wait on a timer.
    clock.advance(100);
    think(QStringLiteral("Planning."));
    ASSERT_TRUE(turn->thinkingTipPatchTimer().isActive());
    whileOtherChatBound([this] {
        turn->appendStreamingChunk(QStringLiteral("Reading the layout files."));
        runner()._scheduleLiveProcessLogPatch(kChat);
    });
    ASSERT_TRUE(turn->processLogPatchTimer().isActive());

    // The turn ends and the chat starts another before the timers fire.
    assistant().core()._removeTurnSession(kChat);
    const std::shared_ptr<TurnSession> next = assistant().core().ensureTurnSession(kChat);
    // The new turn gets a thought and an unread reply, so a timer that looked its turn up by chat
    // id alone would have something to draw.
    next->setStreaming(true);
    next->markThinkingFenceOpen();
    next->pushLiveThinking(QStringLiteral("A new thought."));
    next->appendStreamingChunk(QStringLiteral("A new reply."));
    clock.advance(1000);
    // Both old deadlines, 180 and 400 ms away when set, are long past. The dirty flag still being
    // set shows that the new reply was not even materialised.
    EXPECT_FALSE(next->streamDisplay());
    EXPECT_TRUE(next->record().streamingLegTextDirty);
    EXPECT_FALSE(turn->streamDisplay());
}

TEST_F(LiveDisplayTest, AnAnnouncedFileChangeTheDisplayLacksTurnsATipIntoAProcessLogPatch)
{
    // 600 ms is past both gaps, so neither patch has to wait and the choice between them rests on
    // the announced file alone.
    clock.advance(600);
    turn->appendStreamingChunk(QStringLiteral("Updating the page.") + fileBlock(QStringLiteral("lib/a.dart")));
    think(QStringLiteral("The button needs a label."));
    // The process log drew the change; the tip did not draw the thought.
    EXPECT_EQ(fileDiffCount(turn->streamDisplay()), 1);
    EXPECT_FALSE(shownThought().contains(QStringLiteral("The button needs a label.")));
    EXPECT_FALSE(turn->record().streamingLegTextDirty);

    // With the change on screen the next tip draws the thought, keeping it.
    clock.advance(300);
    // 300 ms after the process log is too early for another one to run at once, so this has to be
    // a tip: it draws the whole thought and leaves the card in place.
    think(QStringLiteral(" Adding it."));
    EXPECT_EQ(shownThought(), QStringLiteral("The button needs a label. Adding it."));
    EXPECT_EQ(fileDiffCount(turn->streamDisplay()), 1);
}

TEST_F(LiveDisplayTest, TheProcessLogIsPatchedAtMostEvery500MsAndAFlushPatchesAtOnce)
{
    const auto schedule = [this](const QString &chunk) {
        whileOtherChatBound([this, &chunk] {
            turn->appendStreamingChunk(chunk);
            runner()._scheduleLiveProcessLogPatch(kChat);
        });
    };
    // An appended chunk marks the reply text dirty and a patch brings it up to date, so the flag
    // shows whether the latest chunk has been taken in.
    const auto patched = [this] { return turn->streamDisplay() && !turn->record().streamingLegTextDirty; };

    // The session began now: the first event waits out the 500 ms.
    clock.advance(200);
    const int pendingBefore = clock.pendingTimers();
    // The fence is never closed, so the text behind it is read as a thought still open.
    schedule(QStringLiteral("```orvane-thinking\nReading"));
    EXPECT_FALSE(patched());
    clock.advance(50);
    schedule(QStringLiteral(" the files"));
    EXPECT_EQ(clock.pendingTimers(), pendingBefore + 1);
    // 200 + 50 + 249 is 499 ms; the next millisecond completes the 500.
    clock.advance(249);
    EXPECT_FALSE(patched());
    clock.advance(1);
    EXPECT_TRUE(patched());
    EXPECT_EQ(turn->streamDisplay()->openThinking, QStringLiteral("Reading the files"));
    EXPECT_EQ(turn->lastProcessLogPatchAt(), clock.nowMs());

    // A flush does not wait for the pending timer, and drops it.
    clock.advance(100);
    schedule(QStringLiteral(" again"));
    ASSERT_TRUE(turn->processLogPatchTimer().isActive());
    whileOtherChatBound([this] { runner()._flushLiveProcessLogPatch(kChat); });
    EXPECT_TRUE(patched());
    EXPECT_EQ(turn->streamDisplay()->openThinking, QStringLiteral("Reading the files again"));
    EXPECT_FALSE(turn->processLogPatchTimer().isActive());

    // 500 ms after the flush an event is patched at once.
    clock.advance(500);
    // The gap runs from the flush and its end counts: at exactly 500 ms no timer is needed.
    schedule(QStringLiteral(" and once more"));
    EXPECT_TRUE(patched());
    EXPECT_FALSE(turn->processLogPatchTimer().isActive());
    EXPECT_FALSE(otherTurn()->streamDisplay());
}

TEST_F(LiveDisplayTest, FromA24576CharacterReplyTheProcessLogGivesWayToTheFullRefresh)
{
    const struct {
        qsizetype length;
        bool fullRefresh;
    } cases[] = {{24575, false}, {24576, true}};
    for (const auto &c : cases) {
        // A new session for each round, so the display and reply of the shorter case cannot answer
        // for the longer one.
        assistant().core()._removeTurnSession(kChat);
        turn = assistant().core().ensureTurnSession(kChat);
        turn->setStreaming(true);
        int fullParses = 0;
        // Takes the place of the parse step to count full parses, but still does the real parse,
        // so the display is filled in as usual.
        assistant().streamDisplay().parse = [&fullParses](AiStreamDisplayParseRequest request)
            -> QCoro::Task<AiStreamDisplayParseResult> {
            ++fullParses;
            co_return parseAiChatDisplayForStream(request);
        };
        // Ten characters times 2500 gives 25000, enough to cut both lengths from.
        turn->appendStreamingChunk(QStringLiteral("The page. ").repeated(2500).left(c.length));
        ASSERT_EQ(turn->record().streamingLegBuffer.size(), c.length);
        whileOtherChatBound([this] { runner()._flushLiveProcessLogPatch(kChat); });
        settleWrites();
        EXPECT_EQ(fullParses, c.fullRefresh ? 1 : 0) << c.length;
        EXPECT_TRUE(turn->streamDisplay()) << c.length;
        EXPECT_EQ(turn->record().currentStreamText.size(), c.length);
    }
}

TEST_F(LiveDisplayTest, APhaseWithoutStepsOnlyNotifiesAndABlankPreparationLineChangesNothing)
{
    // With A on screen its changes reach the panel; the fixture's choice of B would keep them from
    // the counter.
    assistant().chat()._selectedChatId = kChat;
    const auto bound = [this](const std::function<void(const TurnScope &)> &body) {
        assistant().core()._runWithTurnSync(kChat, body);
    };

    // Without a plan there are no steps to draw: the label is stored and the panel told, but no
    // display is made.
    bound([this](const TurnScope &scope) { assistant().streamDisplay()._patchStreamDisplayForTurnPhase(scope, QStringLiteral("Getting ready…")); });
    EXPECT_EQ(turn->record().cachedStreamingStatusLabel, QStringLiteral("Getting ready…"));
    EXPECT_FALSE(turn->streamDisplay());
    EXPECT_EQ(surfaceNotifications, 1);

    // With a plan the phase draws the plan's steps under its label.
    AiTurnPlan plan;
    plan.todo = {QStringLiteral("Build the header"), QStringLiteral("Wire the menu")};
    turn->adoptPlan(plan);
    bound([this](const TurnScope &scope) { assistant().streamDisplay()._patchStreamDisplayForTurnPhase(scope, QStringLiteral("Executing…")); });
    ASSERT_TRUE(turn->streamDisplay());
    EXPECT_EQ(turn->streamDisplay()->streamingStatusLabel, QStringLiteral("Executing…"));
    EXPECT_EQ(turn->streamDisplay()->statusSteps.size(), 2);
    EXPECT_EQ(surfaceNotifications, 2);

    const ParsedAiChatDisplay before = *turn->streamDisplay();
    bound([this](const TurnScope &scope) { assistant().streamDisplay()._patchOutgoingPrepDisplay(scope, QStringLiteral(" \n\t ")); });
    EXPECT_EQ(turn->record().cachedStreamingStatusLabel, QStringLiteral("Executing…"));
    EXPECT_EQ(AiStreamDisplayFastPath::fingerprint(*turn->streamDisplay()),
              AiStreamDisplayFastPath::fingerprint(before));
    EXPECT_EQ(surfaceNotifications, 2);

    // The label is trimmed, and the plan's two steps survive the change of label.
    bound([this](const TurnScope &scope) { assistant().streamDisplay()._patchOutgoingPrepDisplay(scope, QStringLiteral(" Uploading files… ")); });
    EXPECT_EQ(turn->record().cachedStreamingStatusLabel, QStringLiteral("Uploading files…"));
    EXPECT_EQ(turn->streamDisplay()->streamingStatusLabel, QStringLiteral("Uploading files…"));
    EXPECT_EQ(turn->streamDisplay()->statusSteps.size(), 2);
    EXPECT_EQ(surfaceNotifications, 3);
}

TEST_F(LiveDisplayTest, TheBilledOneOffCallSendsItsPromptsAndRaisesWhatFailed)
{
    QTemporaryDir project;
    world.ide.root = project.path();
    ASSERT_TRUE(openBilledTurn(kChat));
    scriptRun(QStringLiteral("run-M1"),
              {R"({"seq":1,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":"Calm palette."}]}}})",
               R"({"seq":2,"event":"done","payload":{"status":"finished","runId":"run-M1"}})"});
    auto out = observe(assistant().core()._runWithTurn<QString>(kChat, [this](TurnScope scope) {
        return runner()._billedMetaAiCall(scope, QStringLiteral("Orvane AI turn — reference design extract"),
                                          QStringLiteral("A bakery page."), QStringLiteral("Extract a brief."));
    }));
    drain(out, 1000);
    ASSERT_FALSE(out->error) << failureOf(out).toStdString();
    EXPECT_EQ(out->value, QStringLiteral("Calm palette."));
    QStringList messages;
    for (const FakeRequest &request : server.requests()) {
        if (request.headers.value("x-orvane-workspace-path") == "/v1/turns")
            messages << QJsonDocument::fromJson(request.body).object().value(QStringLiteral("message")).toString();
    }
    // The call is given the page first and the instruction second; the message sent turns them
    // round, with a separator between, and leaves the label out.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Extract a brief.\n\n---\n\nA bakery page.")});

    // Without a project folder the call fails, and the caller hears of it.
    world.ide.root.reset();
    auto failed = observe(assistant().core()._runWithTurn<QString>(kChat, [this](TurnScope scope) {
        return runner()._billedMetaAiCall(scope, QStringLiteral("label"), QStringLiteral("U"), QStringLiteral("S"));
    }));
    drain(failed, 1000);
    ASSERT_TRUE(failed->error);
    EXPECT_EQ(failureOf(failed), QStringLiteral("Project folder is not ready on disk."));
}

// A full parse is taken in on the UI loop while the reply keeps growing: the
// session keeps the text it was built from without holding on to the
// reply's own copy, so the next tick appends in place instead of copying a
// reply that may be a megabyte long.
TEST(LiveDisplayParseTest, AnAcceptedParseLeavesTheReplyGrowingInPlace)
{
    FakeClock clock;
    TurnSession turn(kChat);
    turn.setStreaming(true);
    // With room for 65536 characters the append below never has to grow the buffer, so a changed
    // address can only mean that a shared text was copied.
    turn.reserveStreamText(1 << 16);
    turn.appendStreamingChunk(QStringLiteral("Reading the layout.\n```orvane-thinking\nThe header is crowded."));
    turn.materializeWholeStreamingLegText();
    const QChar *replyAt = turn.record().currentStreamText.constData();
    {
        // The request, the result and the stored display end with this block. QString copies on
        // write, so one of them still sharing the reply's buffer would force the append to copy
        // it.
        const AiStreamDisplayParseRequest request =
            AiStreamDisplayParseSequencer::streamingRequest(turn, std::nullopt, turn.record().streamFileDiffCache);
        const AiStreamDisplayParseResult result = parseAiChatDisplayForStream(request);
        const ParsedAiChatDisplay stored = AiStreamDisplayParseSequencer::accept(turn, result, request.content);
        ASSERT_TRUE(turn.streamDisplay());
        EXPECT_EQ(AiStreamDisplayFastPath::fingerprint(*turn.streamDisplay()),
                  AiStreamDisplayFastPath::fingerprint(stored));
        EXPECT_EQ(turn.streamDisplay()->openThinking, QStringLiteral("The header is crowded."));
    }
    EXPECT_EQ(turn.lastStreamDisplayParsedText(), turn.record().currentStreamText);

    turn.appendStreamingChunk(QStringLiteral(" Moving the menu."));
    turn.materializeWholeStreamingLegText();
    EXPECT_EQ(turn.record().currentStreamText.constData(), replyAt);
    EXPECT_EQ(turn.record().streamingLegText.constData(), replyAt);
    EXPECT_TRUE(turn.record().currentStreamText.endsWith(QStringLiteral("crowded. Moving the menu.")));
    // The text kept from the parse is still the earlier, shorter one; growing the reply did not
    // change it.
    EXPECT_TRUE(turn.record().currentStreamText.startsWith(*turn.lastStreamDisplayParsedText()));
}
