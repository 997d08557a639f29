/*
 * Drives the assistant controller through pauses, resumes, quit requests and project switches, and
 * checks what happens to a running cloud turn, its transcript and its queued work. The first
 * fixture puts one chat on screen and sets turn sessions by hand, so its tests need no real
 * stream. The second runs a turn against a scripted gateway while projects are swapped in front of
 * it. Time comes from the fixtures' clock, which the tests advance themselves, so waits are
 * checked to the millisecond. Durable checkpoints, message snapshots and installed hooks are
 * shared by the whole process, so tests put back or clear what they changed there.
 */
#include "app/ai/composer/ai_composer_context_history.h"
#include "app/ai/composer/ai_project_coordinator.h"
#include "app/ai/composer/ai_prompt_queue_item.h"
#include "app/ai/composer/ai_unfinished_outgoing_store.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_composer.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_project_files.h"
#include "app/ai/controller/ai_assistant_prompt_queue.h"
#include "app/ai/controller/ai_assistant_send.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_assistant_turn_stop.h"
#include "app/ai/controller/ai_live_reply_checkpoints.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/ai/runner/ai_assistant_live_reply_checkpoints.h"
#include "app/core/app_container.h"
#include "app/platform/app_constant.h"
#include "app/project/controller_project.h"
#include "app/project/dashboard/dashboard_controller_hooks.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "app/workspace/ai_cursor_durable_checkpoint_helper.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/forwarding_turn_runner.h"
#include "tests/fixtures/scoped_feature_hooks.h"
#include "tests/fixtures/task_runner.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <mutex>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kLifeChat = QStringLiteral("C");
const QString kLifeRun = QStringLiteral("run-L1");

// Stamps the same fixed creation time on each message, in microseconds, so results do not depend
// on when the test runs.
MessageModel lifecycleMessage(const QString &id, MessageRole role, const QString &text,
                              const QString &chatId = kLifeChat)
{
    MessageModel message = AssistantFixture::chatMessage(id, role, text, chatId);
    message.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(1'700'000'000'000'000);
    return message;
}

// The program's live-reply checkpoints, counting the pins of the live reply.
class PinCountingCheckpoints final : public AiLiveReplyCheckpoints {
public:
    // Keeps only a reference: the wrapped checkpoints belong to the forwarding runner's inner
    // runner and must live as long as this object.
    explicit PinCountingCheckpoints(AiLiveReplyCheckpoints &inner) : m_inner(inner) {}
    void pinLiveStreamIntoTranscript() override
    {
        // Counts calls, not changes to the transcript: a second pin that altered nothing would
        // still show up here.
        ++pins;
        m_inner.pinLiveStreamIntoTranscript();
    }
    void scheduleInFlightTranscriptCheckpoint(const TurnScope &scope) override
    {
        m_inner.scheduleInFlightTranscriptCheckpoint(scope);
    }
    bool sealInFlightStreamForUserInterrupt(const QString &chatId, const std::optional<ParsedAiChatDisplay> &display,
                                            const QString &projectId, const QString &streamText) override
    {
        return m_inner.sealInFlightStreamForUserInterrupt(chatId, display, projectId, streamText);
    }
    void persistDurableCheckpoints() override { m_inner.persistDurableCheckpoints(); }
    int pins = 0;

private:
    AiLiveReplyCheckpoints &m_inner;
};

// The program's runner, handing out the counting checkpoints.
class PinCountingRunner final : public ForwardingTurnRunner {
public:
    // The member initialiser may call inner() because the base class, which provides it, is
    // already constructed at that point.
    PinCountingRunner(ControllerAiAssistant &controller, CursorAgentService &service)
        : ForwardingTurnRunner(controller, service), m_checkpoints(inner().checkpoints())
    {
    }
    // Rebuilds the bundle with only the checkpoints swapped. The initialiser is positional, so its
    // entries have to stay in the order of the struct's members when that struct changes.
    AiTurnRunnerUnits units() override
    {
        AiTurnRunnerUnits real = ForwardingTurnRunner::units();
        return {real.agentBranches, real.openProject, real.files, m_checkpoints, real.startDisplay};
    }
    int pins() const { return m_checkpoints.pins; }

private:
    PinCountingCheckpoints m_checkpoints;
};

// Chat C of project P on screen with an answered first turn; the local
// stores are private, the gateway answers nothing it is not told to.
class AppLifecycleTest : public AssistantFixture {
public:
    AppLifecycleTest()
    {
        useAppStorage();
        auto runner = std::make_unique<PinCountingRunner>(assistant(), service);
        // The raw pointer is taken before ownership moves to the controller, and it is valid only
        // while the controller keeps this runner. Tests read the pin count through it.
        pins = runner.get();
        assistant().installTurnRunner(std::move(runner));
        // The chat's copy in memory is what its selection paints.
        AiChatMessageSnapshotCache::instance().put(
            kLifeChat, {lifecycleMessage(QStringLiteral("u1"), MessageRole::user, QStringLiteral("Add a footer")),
                        lifecycleMessage(QStringLiteral("a1"), MessageRole::assistant, QStringLiteral("Done."))});
        // Selection comes after the cache has been filled. The other way round, the chat would
        // open without u1 and a1, and the message counts in the tests would be off.
        assistant().selectChat(kLifeChat);
        pumpFrames();
    }
    // Background work is settled first, so that nothing still running can write a checkpoint or an
    // outgoing record after they were cleared. The checkpoint helper is a process-wide instance,
    // so a leftover for this chat would reach later tests.
    ~AppLifecycleTest() override
    {
        settleBackgroundWork();
        AiCursorDurableCheckpointHelper::instance().clear(kLifeChat, AiCursorCheckpointClearReason::terminalSuccess);
        AiUnfinishedOutgoingStore(assistant().chat().storage()).clear();
    }

    AiAssistantTurnStop &turnStop() { return assistant().turnStop(); }

    // Puts the chat's session by hand into the state of a turn in mid-reply, without starting a
    // runner or a stream. The prompt u2 is bound but is not in the transcript; it later appears as
    // the parent of the pinned reply. Ending such a turn takes clearing both the streaming and the
    // active flag, as the tests below do.
    std::shared_ptr<TurnSession> streamingTurn(const QString &text)
    {
        const std::shared_ptr<TurnSession> turn = assistant().core().ensureTurnSession(kLifeChat);
        turn->pinProjectId(kProjectId);
        turn->setStreaming(true);
        turn->setActiveTurn(true);
        turn->bindPrompt(QStringLiteral("u2"));
        turn->showStreamText(text);
        return turn;
    }

    PinCountingRunner *pins = nullptr;
};

} // namespace

// The pin belongs to the pause: losing the front alone adds none, and a second pause without a
// resume in between adds none either. After a resume the next pause pins again, which brings the
// count to two.
TEST_F(AppLifecycleTest, TwoPausesPinTheLiveReplyOnceAndEachStayInTheBackgroundPinsAgain)
{
    streamingTurn(QStringLiteral("Moving the footer"));
    assistant().noteAppNotInFront();
    EXPECT_EQ(pins->pins(), 0);
    assistant().onAppLifecyclePaused();
    assistant().onAppLifecyclePaused();
    EXPECT_EQ(pins->pins(), 1);
    // The live reply is in the transcript and its local copy, once.
    const QList<MessageModel> &shown = assistant().transcript().messages();
    // Three messages are u1, a1 and the pinned reply. A pin that appended instead of replacing
    // would make this four after the second stay in the background.
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown.last().role, MessageRole::assistant);
    EXPECT_EQ(shown.last().content, QStringLiteral("Moving the footer"));
    EXPECT_EQ(shown.last().parentMessageId, QStringLiteral("u2"));
    // The fallback to an empty list turns an absent snapshot into a failed size check instead of
    // an access to an empty optional.
    EXPECT_EQ(AiChatMessageSnapshotCache::instance().peek(kLifeChat).value_or(QList<MessageModel>()).size(), 3);

    // Back in front and away again: the reply grew and replaces the pinned one.
    assistant().onAppLifecycleResumed();
    // Grows the text in the same session, so the next pin has a longer reply for the same prompt
    // u2 and must overwrite the earlier one.
    assistant().core().turnSession(kLifeChat)->showStreamText(QStringLiteral("Moving the footer down"));
    assistant().onAppLifecyclePaused();
    EXPECT_EQ(pins->pins(), 2);
    ASSERT_EQ(assistant().transcript().messages().size(), 3);
    EXPECT_EQ(assistant().transcript().messages().last().content, QStringLiteral("Moving the footer down"));
}

// Plays strings of events and compares the resulting flag. Two reasons for keeping the turn act
// independently: not being in front, and a requested quit. In "iqc" the cancelled close withdraws
// the quit, but the window is still not in front, so the turn is kept. In "qr" the resume ends
// only the first reason and the quit still holds. In "if" focus alone does not count as being back
// in front.
TEST_F(AppLifecycleTest, CloudTurnsAreKeptFromAQuitRequestAndWhileTheWindowIsNotInFront)
{
    struct Case {
        const char *events;
        bool keeps;
    };
    // i: inactive, p: paused, r: resumed, f: focus gained, q: quit requested,
    // c: close cancelled.
    const Case cases[] = {
        {"", false},  {"i", true},  {"ir", false}, {"pr", false}, {"if", true},
        {"q", true},  {"qc", false}, {"qr", true},  {"iqc", true}, {"qcq", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.events);
        // Each case starts in front with no quit asked for.
        assistant().onAppLifecycleResumed();
        assistant().releaseQuitKeepsCloudTurn();
        for (const char event : std::string(c.events)) {
            switch (event) {
            case 'i': assistant().noteAppNotInFront(); break;
            case 'p': assistant().onAppLifecyclePaused(); break;
            case 'r': assistant().onAppLifecycleResumed(); break;
            case 'f': assistant().onWindowFocusGained(); break;
            case 'q': assistant().keepCloudTurnOnLocalStreamDrop(); break;
            case 'c': assistant().releaseQuitKeepsCloudTurn(); break;
            }
        }
        EXPECT_EQ(assistant().quitKeepsCloudTurn(), c.keeps);
        // What the flag is for: a turn ended meanwhile is left running.
        const std::shared_ptr<TurnSession> turn = streamingTurn(QString());
        // The abort runs with the flag as the events left it. A kept turn still has its session
        // marked as streaming afterwards, while in the other cases the abort clears that mark.
        turnStop()._abortActiveTurn(kLifeChat, false, AiAbortOptions{false, std::nullopt, std::nullopt, false});
        EXPECT_EQ(turn->record().isStreaming, c.keeps);
        // Cleared by hand because a kept turn is still marked as running after the abort, and the
        // next case reuses the same chat's session.
        turn->setStreaming(false);
        turn->setActiveTurn(false);
    }
}

// Covers both halves of the foreground catch-up: focus without a resume schedules none, and after
// a resume each further call restarts the wait. The request count and the time of the last resync
// show whether a catch-up ran.
TEST_F(AppLifecycleTest, FocusWhileNotInFrontCatchesNothingUpAndResumingCatchesUpOnce900MsAfterTheLastCall)
{
    // What the selection asked of the gateway itself (the agent branches,
    // the machine's queue) is answered first and is no catch-up.
    ASSERT_TRUE(pumpUntil([&] { return !callsOnTheirWay(); }));
    // The baseline is read only once no call is under way, so a late answer to the selection
    // cannot be mistaken for a catch-up.
    const int selectionRequests = server.requestCount();
    // An empty transcript and a queued prompt: a catch-up would repair the
    // one and publish the other to the project machine.
    assistant().transcript()._messages.clear();
    AiPromptQueueItem queued;
    queued.id = QStringLiteral("q1");
    queued.chatId = kLifeChat;
    queued.text = QStringLiteral("And the header");
    holdQueuedPrompts(kLifeChat, {queued});

    assistant().noteAppNotInFront();
    assistant().onWindowFocusGained();
    // The full delay passes here, so a catch-up wrongly scheduled by the focus event would have
    // run before the checks below.
    clock.advance(AiAssistantTurnStop::kForegroundCatchUpDelayMs);
    pumpFrames();
    EXPECT_FALSE(turnStop().isForegroundCatchUpPending());
    EXPECT_EQ(turnStop().lastVisibleChatResyncAt(), std::nullopt);
    ASSERT_TRUE(pumpUntil([&] { return !callsOnTheirWay(); }));
    EXPECT_EQ(server.requestCount(), selectionRequests);
    EXPECT_TRUE(assistant().quitKeepsCloudTurn());

    // Each call starts the wait again.
    assistant().onAppLifecycleResumed();
    // The resume would be due after 900 ms, but the focus event at 500 ms starts the wait again,
    // which moves it to 1400 ms. At 1399 ms nothing has run; the last millisecond triggers it, and
    // the resync time equals the clock's present time.
    clock.advance(500);
    assistant().onWindowFocusGained();
    clock.advance(899);
    EXPECT_EQ(turnStop().lastVisibleChatResyncAt(), std::nullopt);
    clock.advance(1);
    EXPECT_EQ(turnStop().lastVisibleChatResyncAt(), clock.nowMs());
    ASSERT_TRUE(pumpUntil([&] { return server.requestCount() > selectionRequests; }));
    // The prompt was only put there to be published, so it is dropped before the fixture is torn
    // down.
    assistant().promptQueues().dropQueueOfChat(kLifeChat);
}

// Checks both sides of the spacing limit: a second catch-up 1900 ms after the first does not
// resume the checkpoint again, while one exactly 2000 ms later does.
TEST_F(AppLifecycleTest, CatchUpsLessThanTwoSecondsApartResumeTheCheckpointOnce)
{
    struct Case {
        qint64 gapMs;
        int resumes;
    };
    for (const Case &c : {Case{1900, 1}, Case{2000, 2}}) {
        SCOPED_TRACE(c.gapMs);
        logs.clear();
        // Far enough from the last case's catch-up.
        clock.advance(AiAssistantTurnStop::kCloudRunCatchUpSpacingMs);
        // Saved anew for each case, so that every round starts with a run id to resume whatever
        // became of the previous round's checkpoint.
        AiCursorDurableCheckpointHelper::instance().save(kLifeChat, kLifeRun, kProjectId, 3, QString());
        // A start that never got its stream, its billing still open: busy
        // across the resumes, which may pick it up. The gateway knows no
        // such run, so each resume keeps the partial work and says so.
        const std::shared_ptr<TurnSession> turn = assistant().core().ensureTurnSession(kLifeChat);
        turn->markBillingSettlementPending();
        turn->setPhaseLabel(QStringLiteral("Starting workspace…"));

        // Runs one whole catch-up: focus starts the wait, the clock passes it, and frames are
        // pumped until no chat is listed as resuming. Only then is the outcome in the log and the
        // count meaningful.
        const auto catchUp = [&] {
            assistant().onWindowFocusGained();
            clock.advance(AiAssistantTurnStop::kForegroundCatchUpDelayMs);
            pumpUntil([&] { return assistant().delivery().autoResumeRunningChatIds().isEmpty(); });
        };
        catchUp();
        // A hard check, because the gap measured next means something only if the first resume has
        // really run to its end.
        ASSERT_EQ(logs.count(QStringLiteral("AiCursorResume: outcome=keep_partial")), 1);
        // The helper itself spends the delay before it catches up, so that part is taken off here.
        // For a gap of 1900 ms the clock moves 1000 ms now and 900 ms inside the helper, which
        // puts the two catch-ups 1900 ms apart.
        clock.advance(c.gapMs - AiAssistantTurnStop::kForegroundCatchUpDelayMs);
        catchUp();
        EXPECT_EQ(logs.count(QStringLiteral("AiCursorResume:")), c.resumes);
        // The open billing is what kept the session busy across the resumes; clearing it lets the
        // next case set it up afresh.
        turn->clearBillingSettlementPending();
    }
}

// Each case stores a record of an outgoing prompt, schedules at most one event and measures how
// long the wait lasts. An end at 0 means the task finished without the clock moving at all. The
// record outlives the wait when the prompt is still uploading or the time runs out, and is gone in
// the other cases.
TEST_F(AppLifecycleTest, TheQuitWaitEndsWhenTheRunStartsThePromptIsAnsweredTheRecordGoesOrTwentyFiveSecondsPass)
{
    struct Case {
        const char *name;
        bool uploading;
        // When the run id shows up (-1: never), in the session or in a
        // checkpoint; when the record goes away.
        qint64 sessionRunAtMs;
        qint64 checkpointRunAtMs;
        qint64 recordGoneAtMs;
        qint64 endsAtMs;
        bool recordKept;
        // The recorded prompt: u1 is answered on screen, u2 is not there.
        const char *userMessageId = "u2";
    };
    // An event is noticed at the wait's next look, not at once: a run id appearing at 1100 ms ends
    // the wait at 1200 ms, and a record cleared at 500 ms ends it at 600 ms. The last row differs
    // from "nothing happens" only in its prompt id u1, which already has its answer on screen.
    const Case cases[] = {
        {"uploading", true, -1, -1, -1, 0, true},
        {"run id in the session", false, 1100, -1, -1, 1200, false},
        {"run id in a checkpoint", false, -1, 700, -1, 800, false},
        {"record gone, nothing busy", false, -1, -1, 500, 600, false},
        {"nothing happens", false, -1, -1, -1, AiAssistantTurnStop::kInFlightPromptWaitMs, true},
        {"its prompt already answered", false, -1, -1, -1, 0, false, "u1"},
    };
    AiUnfinishedOutgoingStore records(assistant().chat().storage());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AiUnfinishedOutgoing record;
        record.projectId = kProjectId;
        record.chatId = kLifeChat;
        record.userMessageId = QString::fromLatin1(c.userMessageId);
        record.prompt = QStringLiteral("And the header");
        record.uploading = c.uploading;
        records.save(record);
        const qint64 start = clock.nowMs();
        // Schedules an event on the test clock, counted from the start of this case; a negative
        // time means that the event does not occur in this case.
        const auto at = [&](qint64 ms, std::function<void()> fn) {
            if (ms >= 0)
                clock.singleShot(ms, std::move(fn));
        };
        at(c.sessionRunAtMs, [&] {
            assistant().core().ensureTurnSession(kLifeChat)->apply(TurnRunAdvanced{.runId = kLifeRun});
        });
        at(c.checkpointRunAtMs,
           [] { AiCursorDurableCheckpointHelper::instance().save(kLifeChat, kLifeRun, kProjectId, 0, QString()); });
        at(c.recordGoneAtMs, [&records] { records.clear(); });

        auto waiting = observe(assistant().letInFlightTextPromptReachTheProjectComputer());
        // Steps of 100 ms make each measured end a multiple of 100. The limit of 30 seconds lies
        // beyond the longest expected wait, so a wait that does not end fails the check below
        // instead of looping forever.
        while (!waiting->done && clock.nowMs() - start < 30000)
            clock.advance(100);
        ASSERT_TRUE(waiting->done);
        EXPECT_EQ(clock.nowMs() - start, c.endsAtMs);
        EXPECT_EQ(records.peek().has_value(), c.recordKept);

        // A record, checkpoint or run id left behind would decide the next case at its very start.
        // The session is looked up rather than created, because not every case has made one.
        records.clear();
        AiCursorDurableCheckpointHelper::instance().clear(kLifeChat, AiCursorCheckpointClearReason::terminalSuccess);
        if (const std::shared_ptr<TurnSession> turn = assistant().core().turnSession(kLifeChat))
            turn->forgetRun();
    }
}

// Tries the deferred save twice, during a turn and after it. The first try must leave the save
// queued rather than drop it, or the second would have nothing to run.
TEST_F(AppLifecycleTest, TheDeferredCloudSaveWaitsForTheVisibleProjectsTurnWork)
{
    int shares = 0;
    // The coordinator's hooks are process-wide, so the installed ones are kept aside and put back
    // at the end of the test.
    AiProjectCoordinator::Hooks saved = AiProjectCoordinator::installedHooks();
    AiProjectCoordinator::install({[] { return true; }, [&shares]() -> QCoro::Task<std::optional<QString>> {
                                       ++shares;
                                       co_return QStringLiteral("nothing to share");
                                   }});
    // The engine is dropped after the hooks were replaced, so the coordinator fetched next comes
    // from a new one. The reference is taken after the reset because one taken earlier would point
    // into the discarded engine.
    assistant().core()._engineInstance.reset();
    AiSaveCoordinator &save = assistant().core()._engine().saveCoordinator();
    save.queueGitStatusRefresh();
    const std::shared_ptr<TurnSession> turn = streamingTurn(QStringLiteral("…"));
    runTask(turnStop()._maybeFlushDeferredAssistantCloudSave());
    EXPECT_EQ(shares, 0);
    EXPECT_TRUE(save.isQueued());

    turn->setStreaming(false);
    turn->setActiveTurn(false);
    runTask(turnStop()._maybeFlushDeferredAssistantCloudSave());
    EXPECT_EQ(shares, 1);
    EXPECT_FALSE(save.isQueued());
    // The text returned by the share hook ends up in the log line, which ties the logged outcome
    // to this one share.
    EXPECT_EQ(logs.count(QStringLiteral("AiSaveCoordinator.shareAfterAiTurn: nothing to share")), 1);
    // The replacement hook refers to the local counter, so the earlier hooks return before that
    // counter goes out of scope.
    AiProjectCoordinator::install(saved);
}

// Separates two effects of a turn's end: writing the applied files to the local disk happens with
// auto-save on and off, while queuing the version save follows the setting.
TEST_F(AppLifecycleTest, ATurnsEndWritesItsAppliedFilesLocallyAndQueuesTheVersionSaveOnlyWithAutoSave)
{
    for (const bool autoSave : {true, false}) {
        SCOPED_TRACE(autoSave ? "auto-save on" : "auto-save off");
        // A new directory for each round, so the file written in the first cannot satisfy the
        // checks of the second.
        QTemporaryDir project;
        world.ide.root = project.path();
        world.ide.localDisk = true;
        world.ide.cloudAutoSave = autoSave;
        assistant().core()._engineInstance.reset();
        FileModel applied;
        applied.uid = FileModel::uidForPath(QStringLiteral("lib/a.dart"));
        applied.projectId = kProjectId;
        applied.path = QStringLiteral("lib/a.dart");
        applied.content = QStringLiteral("void main() {}\n");
        FileModel untouched = applied;
        untouched.uid = FileModel::uidForPath(QStringLiteral("lib/b.dart"));
        untouched.path = QStringLiteral("lib/b.dart");
        for (const FileModel &file : {applied, untouched})
            assistant().updateFileContentLocal(file.content, file.path);
        const std::shared_ptr<TurnSession> turn = assistant().core().ensureTurnSession(kLifeChat);
        // The two lists overlap in one path only. a.dart is applied and has content, b.dart has
        // content but was not applied, and gone.dart was applied but has no content. So just
        // a.dart may appear on disk.
        turn->markFilesApplied({QStringLiteral("lib/a.dart"), QStringLiteral("lib/gone.dart")});

        AiAssistantTurnStop &stop = turnStop();
        // The finalizer needs a turn scope, and running it through the core's turn wrapper is how
        // the test obtains one for this chat.
        runTask(assistant().core()._runWithTurn<void>(
            kLifeChat, [&stop](TurnScope scope) { return stop._finalizeAssistantTurnCloudSave(scope); }));

        QFile written(project.filePath(QStringLiteral("lib/a.dart")));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(written.readAll()), applied.content);
        EXPECT_FALSE(QFileInfo::exists(project.filePath(QStringLiteral("lib/b.dart"))))
            << "only what the turn applied is written";
        EXPECT_FALSE(QFileInfo::exists(project.filePath(QStringLiteral("lib/gone.dart"))));
        EXPECT_EQ(assistant().core()._engine().saveCoordinator().isQueued(), autoSave);
        // The session and the fixture's world outlast the round. The applied paths are forgotten
        // and the disk root is unset, because the temporary directory is removed when the round
        // ends.
        turn->forgetAppliedFilePaths();
        world.ide.localDisk = false;
        world.ide.root.reset();
    }
}

// A save is already queued when the test clears the prompt queue twice. With no prompts waiting
// the save stays where it is; clearing a real prompt sets it off.
TEST_F(AppLifecycleTest, ClearingAQueueRunsTheVersionSaveTheQueuedTurnsHeldBack)
{
    int shares = 0;
    AiProjectCoordinator::Hooks saved = AiProjectCoordinator::installedHooks();
    AiProjectCoordinator::install({[] { return true; }, [&shares]() -> QCoro::Task<std::optional<QString>> {
                                       ++shares;
                                       co_return std::nullopt;
                                   }});
    assistant().core()._engineInstance.reset();
    AiSaveCoordinator &save = assistant().core()._engine().saveCoordinator();
    save.queueGitStatusRefresh();

    // Nothing queued: nothing to clear, nothing saved.
    assistant().clearPromptQueue();
    pumpFrames();
    EXPECT_EQ(shares, 0);

    AiPromptQueueItem queued;
    queued.id = QStringLiteral("q1");
    queued.chatId = kLifeChat;
    queued.text = QStringLiteral("then a header");
    holdQueuedPrompts(kLifeChat, {queued});
    assistant().clearPromptQueue();
    // The save is not finished when the clearing call returns, so the test pumps until the hook
    // has been entered before it looks at the coordinator.
    ASSERT_TRUE(pumpUntil([&shares] { return shares == 1; }));
    EXPECT_FALSE(save.isQueued());
    EXPECT_EQ(assistant().chat().queuedPromptCountForChat(kLifeChat), 0);
    AiProjectCoordinator::install(saved);
}

namespace {

const QString kOtherProject = QStringLiteral("Q");
const QString kParkedRun = QStringLiteral("run-A");

ChatSessionModel parkedChat(const QString &id, const QString &projectId)
{
    ChatSessionModel chat;
    chat.uid = id;
    chat.projectId = projectId;
    chat.title = QStringLiteral("Conversation ") + id;
    chat.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(1'700'000'000'000'000);
    chat.updatedAt = chat.createdAt;
    return chat;
}

// Builds one event of the run's stream as the gateway would send it. The text goes into the JSON
// as it is, without escaping, so callers must pass text free of quotes, backslashes and line
// breaks. The number inside the event should match the one given to addEvent, which is what the
// gateway script filters on.
QByteArray parkedTextEvent(int seq, const QString &text)
{
    return R"({"seq":)" + QByteArray::number(seq) +
           R"(,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":")" +
           text.toUtf8() + R"("}]}}})";
}

// Keeps the order of the messages, so comparing the lists checks order as well as content.
QStringList parkedIds(const QList<MessageModel> &messages)
{
    QStringList ids;
    for (const MessageModel &message : messages)
        ids << message.uid;
    return ids;
}

// What the panel shows right after a project was loaded.
struct ForegroundSeen {
    QString projectId;
    QStringList tabs;
    std::optional<QString> selected;
    QStringList messageIds;
    bool chatsLoading = false;
    bool messagesLoading = false;
};

// The project controller's assistant port, pointed at the fixture's
// controller, which reads the project controller's open project; it notes
// what the foreground looks like the moment each load returns.
class SwitchingProjectAssistant final : public FakeProjectAssistant {
public:
    SwitchingProjectAssistant(ControllerAiAssistant &assistant, AssistantWorld &world, ControllerProject &projects)
        : m_assistant(assistant), m_world(world), m_projects(projects)
    {
    }
    QCoro::Task<void> prepareForProjectSwitch(QString previousProjectId) override
    {
        return m_assistant.prepareForProjectSwitch(std::move(previousProjectId));
    }
    void loadForProject() override
    {
        // The world's open project is set before the load, because the controller reads it from
        // there to decide which project to bind. With no project open it becomes empty rather than
        // keeping the last one.
        const std::optional<ProjectModel> &open = m_projects.project();
        m_world.openProjectId = open ? std::optional<QString>(open->uid) : std::nullopt;
        m_assistant.loadForProject();
        const AiAssistantChat &chat = m_assistant.chat();
        // Copies the state before control returns to the project controller, so later frames and
        // replies cannot change what was noted. The values are positional and follow the member
        // order of ForegroundSeen; having no project is noted as an empty id.
        seen.append({chat.foregroundProjectId().value_or(QString()), chat.openChatTabIds(), chat.selectedChatId(),
                     parkedIds(m_assistant.transcript().messages()), chat.isChatListLoading(),
                     m_assistant.transcript().isLoadingMessages()});
    }
    QList<ForegroundSeen> seen;

private:
    ControllerAiAssistant &m_assistant;
    AssistantWorld &m_world;
    ControllerProject &m_projects;
};

// The project controller with the switching port over it, and the two
// projects a test moves between.
struct ProjectSwitch {
    ProjectSwitch(ControllerAiAssistant &assistant, AssistantWorld &world)
        : port(std::make_shared<SwitchingProjectAssistant>(assistant, world, projects))
    {
        p.uid = AssistantFixture::kProjectId;
        q.uid = kOtherProject;
    }
    // Declared ahead of the port because the port's initialiser passes this controller on. Members
    // are built in this order and destroyed in reverse, so the port goes away before the
    // controller it refers to.
    ControllerProject projects;
    ScopedPort<ProjectAssistant, SwitchingProjectAssistant> port;
    ProjectModel p;
    ProjectModel q;
};

// Projects P and Q of the user, P open with chats A1 and A2 in tabs and A1's
// transcript on screen; the gateway runs A1's turn from a script that grows
// while the test goes on.
class BackgroundProjectsTest : public AssistantFixture {
public:
    // Stores both projects and their chats before anything is opened. Project Q is a copy of P's
    // document with another uid, so the two differ in nothing else. The user's message is put both
    // in the store and in the memory snapshot, which lets A1 be painted at once on selection.
    BackgroundProjectsTest()
    {
        useAppStorage();
        QVariantMap other = *store.read(AppConstant::projectDocumentPath(kProjectId));
        other.insert(QStringLiteral("uid"), kOtherProject);
        store.put(AppConstant::projectDocumentPath(kOtherProject), other);
        for (const QString &id : {QStringLiteral("A1"), QStringLiteral("A2")})
            store.put(QStringLiteral("Projects/P/Chats/") + id, parkedChat(id, kProjectId).toMap(false));
        store.put(QStringLiteral("Projects/Q/Chats/B1"), parkedChat(QStringLiteral("B1"), kOtherProject).toMap(false));
        userTurn = lifecycleMessage(QStringLiteral("u1"), MessageRole::user, QStringLiteral("Keep the footer"),
                                    QStringLiteral("A1"));
        store.put(QStringLiteral("Projects/P/Chats/A1/Messages/u1"), userTurn.toMap(false));
        AiChatMessageSnapshotCache::instance().put(QStringLiteral("A1"), {userTurn});
        server.setHandler([this](const FakeRequest &request) { return answer(request); });
    }
    // Background work settles while the script can still answer it. The handler is then replaced
    // by one that does not capture this object, because the script and its mutex are destroyed
    // before the server of the base fixture.
    ~BackgroundProjectsTest() override
    {
        settleBackgroundWork();
        server.setHandler([](const FakeRequest &) { return json(404, R"({"error":"not_found"})"); });
    }

    AiAssistantChat &chat() { return assistant().chat(); }

    // Routes by the workspace method and path carried in the headers. Starting a turn returns the
    // fixed run id, reading that run's events returns those after the given number, and anything
    // else gets a 404. The lock covers the event list, which the test extends while requests are
    // being served.
    FakeResponse answer(const FakeRequest &request)
    {
        const QByteArray method = request.headers.value("x-orvane-workspace-method");
        const QString path = QString::fromUtf8(request.headers.value("x-orvane-workspace-path"));
        std::lock_guard<std::mutex> lock(mutex);
        if (method == "POST" && path == QLatin1String("/v1/turns"))
            return json(200, R"({"runId":")" + kParkedRun.toUtf8() + R"("})");
        const QString eventsPrefix = QStringLiteral("/v1/runs/") + kParkedRun + QStringLiteral("/events?");
        if (method == "GET" && path.startsWith(eventsPrefix)) {
            // A missing or unreadable number converts to 0, which returns the whole script since
            // events are numbered from 1. With events 1 and 2 stored, after=1 returns only event
            // 2.
            const qint64 after = QUrlQuery(path.mid(eventsPrefix.size())).queryItemValue("after").toLongLong();
            QByteArray body = "[";
            for (const auto &[seq, event] : events) {
                // The body starts as a lone bracket, so a length above 1 means an event is already
                // in it and a comma is due.
                if (seq > after)
                    body += (body.size() > 1 ? "," : "") + event;
            }
            return json(200, R"({"events":)" + body + "]}");
        }
        return json(404, R"({"error":"not_found"})");
    }
    void addEvent(int seq, const QByteArray &event)
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.append({seq, event});
    }

    MessageModel userTurn;
    std::mutex mutex;
    QList<QPair<int, QByteArray>> events;
};

} // namespace

// Follows one turn through P to Q and back to P, adding a part of the reply at each stop. The
// port's notes, one per load, show whether the foreground was right immediately and not merely
// after later loading.
TEST_F(BackgroundProjectsTest, LeavingForAnotherProjectAndBackRestoresTabsAndTranscriptWhileTheTurnStreamedOn)
{
    ProjectSwitch projectSwitch(assistant(), world);
    ControllerProject &projects = projectSwitch.projects;
    auto &port = projectSwitch.port;
    const ProjectModel &p = projectSwitch.p;
    const ProjectModel &q = projectSwitch.q;

    auto opening = observe(projects.selectProject(false, p));
    ASSERT_TRUE(driveUntil([&] { return opening->done && !chat().isChatListLoading(); }, 1000));
    // A1 and A2 opened, back on A1, whose copy in memory is painted.
    for (const QString &id : {QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A1")})
        assistant().selectChat(id);

    const std::shared_ptr<TurnSession> a1 = assistant().core().ensureTurnSession(QStringLiteral("A1"));
    a1->bindPrompt(userTurn.uid);
    // Put into the script before the turn starts, so the stream has something to read from the
    // beginning.
    addEvent(1, parkedTextEvent(1, QStringLiteral("First part.")));
    auto turn = observe(assistant().turnRunner().startAgentStream(
        QStringLiteral("A1"), {AiChatContent::user(userTurn.content)}, {}, kProjectId));
    ASSERT_TRUE(
        driveUntil([&] { return a1->record().currentStreamText.contains(QStringLiteral("First part.")); }, 1000));

    auto leaving = observe(projects.selectProject(false, q));
    ASSERT_TRUE(driveUntil([&] { return leaving->done; }, 1000));
    // One note for opening P and one for moving to Q. At the second, Q's chat list is still
    // loading and no message of P may remain on screen.
    ASSERT_EQ(port->seen.size(), 2);
    EXPECT_EQ(port->seen.at(1).projectId, kOtherProject);
    EXPECT_TRUE(port->seen.at(1).chatsLoading);
    EXPECT_TRUE(port->seen.at(1).messageIds.isEmpty());
    EXPECT_NE(chat().parkedProjects().find(kProjectId), chat().parkedProjects().end());

    // Q in front, P's turn goes on.
    addEvent(2, parkedTextEvent(2, QStringLiteral("Second part.")));
    // The session of A1 receives the second part although its project is parked, so reading the
    // run does not depend on which project is in front.
    ASSERT_TRUE(
        driveUntil([&] { return a1->record().currentStreamText.contains(QStringLiteral("Second part.")); }, 1000));
    EXPECT_TRUE(a1->record().isStreaming);
    EXPECT_FALSE(turn->done);

    auto returning = observe(projects.selectProject(false, p));
    ASSERT_TRUE(driveUntil([&] { return returning->done; }, 1000));
    ASSERT_EQ(port->seen.size(), 3);
    const ForegroundSeen &back = port->seen.at(2);
    EXPECT_EQ(back.projectId, kProjectId);
    EXPECT_EQ(back.tabs, (QStringList{QStringLiteral("A1"), QStringLiteral("A2")}));
    EXPECT_EQ(back.selected, QStringLiteral("A1"));
    // Only the user's message is in the restored transcript. The partial reply is held in the turn
    // session, which is checked below to be the very same object as before.
    EXPECT_EQ(back.messageIds, QStringList{userTurn.uid});
    EXPECT_FALSE(back.chatsLoading);
    EXPECT_FALSE(back.messagesLoading);
    // Returning takes P out of the parked projects and parks Q in its place; a project in front is
    // not parked at the same time.
    EXPECT_EQ(chat().parkedProjects().find(kProjectId), chat().parkedProjects().end());
    EXPECT_NE(chat().parkedProjects().find(kOtherProject), chat().parkedProjects().end());
    EXPECT_EQ(assistant().core().turnSession(QStringLiteral("A1")), a1);
    EXPECT_TRUE(a1->record().isStreaming);

    // This closing event is what lets the turn's task complete, and the test waits for that before
    // it closes the project.
    addEvent(3, R"({"seq":3,"event":"done","payload":{"status":"finished","runId":"run-A"}})");
    ASSERT_TRUE(driveUntil([&] { return turn->done; }, 1000));
    projects.clearProject();
}

TEST_F(BackgroundProjectsTest, TheComposerStaysWithTheChatItWasWrittenFor)
{
    ProjectSwitch projectSwitch(assistant(), world);
    ControllerProject &projects = projectSwitch.projects;
    const ProjectModel &p = projectSwitch.p;
    const ProjectModel &q = projectSwitch.q;
    // The pick below lands in the process's recent picks: later menus must
    // not find it there.
    struct ForgetPicks {
        // Done in a destructor so that the stored pick is also removed when a failed assertion
        // leaves the test early.
        ~ForgetPicks() { GetStorageHelper::instance().getStorage().remove(AiComposerContextHistory::recentKey); }
    } forgetPicks;
    const auto chipIds = [this] {
        QStringList ids;
        for (const AiComposerContextChip &chip : assistant().composerContextChips())
            ids << chip.id;
        return ids;
    };

    auto opening = observe(projects.selectProject(false, p));
    ASSERT_TRUE(driveUntil([&] { return opening->done && !chat().isChatListLoading(); }, 1000));
    assistant().selectChat(QStringLiteral("A1"));
    // The composer takes text once the switch is painted.
    pumpFrames();
    // A file picked from the mention menu of P's chat, behind some text.
    AiComposerSlashItem file;
    file.id = QStringLiteral("at:current:lib/main.dart");
    file.category = AiComposerSlashCategory::files;
    file.label = QStringLiteral("@main.dart");
    file.insertText = QStringLiteral("@lib/main.dart");
    file.path = QStringLiteral("lib/main.dart");
    assistant().setPromptText(QStringLiteral("Tidy @ma"));
    // The range 5 to 8 is the typed "@ma" at the end of "Tidy @ma": the sign is at index 5 and the
    // text is 8 characters long. The selection becomes a chip and the range is removed, which
    // leaves "Tidy " with its trailing space, as checked at the end.
    assistant().applyComposerSlashSelection(file, 5, 8);
    const QStringList picked = chipIds();
    ASSERT_EQ(picked.size(), 1);

    // In Q the composer is Q's: empty before its chats come and after.
    auto leaving = observe(projects.selectProject(false, q));
    ASSERT_TRUE(driveUntil([&] { return leaving->done; }, 1000));
    // Checked before Q's chats have arrived, when the chip and text of P's chat could still show
    // through; the same checks follow once B1 is selected.
    EXPECT_TRUE(chipIds().isEmpty());
    EXPECT_EQ(assistant().composer().promptText(), QString());
    ASSERT_TRUE(driveUntil([&] { return !chat().isChatListLoading(); }, 1000));
    assistant().selectChat(QStringLiteral("B1"));
    pumpFrames();
    EXPECT_TRUE(chipIds().isEmpty());
    EXPECT_EQ(assistant().composer().promptText(), QString());

    // Back in P, A1's composer is as it was left.
    auto returning = observe(projects.selectProject(false, p));
    ASSERT_TRUE(driveUntil([&] { return returning->done; }, 1000));
    EXPECT_EQ(chat().selectedChatId(), QStringLiteral("A1"));
    EXPECT_EQ(chipIds(), picked);
    EXPECT_EQ(assistant().composer().promptText(), QStringLiteral("Tidy "));
    projects.clearProject();
}

// Detaches twice, with a project open and with none, then discards the parked one. The second
// detach must neither add an entry nor overwrite what was parked for P.
TEST_F(BackgroundProjectsTest, DetachingParksTheOpenProjectOnlyAndADiscardedProjectStartsAfresh)
{
    assistant().selectChat(QStringLiteral("A1"));
    const std::shared_ptr<TurnSession> a1 = assistant().core().ensureTurnSession(QStringLiteral("A1"));
    a1->setStreaming(true);
    ASSERT_TRUE(assistant().enqueuePrompt(QStringLiteral("And the header"), QStringLiteral("A1")));
    const qint64 generation = assistant().transcript().transcriptGeneration();

    struct Case {
        const char *name;
        std::optional<QString> openBefore;
        qsizetype parkedAfter;
    };
    const Case cases[] = {{"with P open", kProjectId, 1}, {"with nothing open", std::nullopt, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chat().foregroundProjectId(), c.openBefore);
        assistant().detachForegroundKeepBackgroundTurns();
        EXPECT_EQ(chat().parkedProjects().size(), c.parkedAfter);
        EXPECT_EQ(chat().foregroundProjectId(), std::nullopt);
        EXPECT_TRUE(chat().openChatTabIds().isEmpty());
        EXPECT_EQ(chat().selectedChatId(), std::nullopt);
        EXPECT_TRUE(assistant().transcript().messages().isEmpty());
        EXPECT_TRUE(chat().isChatListLoading());
        EXPECT_FALSE(assistant().transcript().isLoadingMessages());
    }
    // Both detaches advance the generation by one, including the one with nothing open.
    EXPECT_EQ(assistant().transcript().transcriptGeneration(), generation + 2);
    // The turn and the queue are not the foreground's.
    EXPECT_TRUE(a1->record().isStreaming);
    EXPECT_EQ(chat().queuedPromptCountForChat(QStringLiteral("A1")), 1);
    // A reference into the parked map, usable only until P is discarded below.
    const AiParkedProjectSession &parked = chat().parkedProjects().at(kProjectId);
    EXPECT_EQ(parked.openChatTabs, QStringList{QStringLiteral("A1")});
    EXPECT_EQ(parkedIds(parked.messages), QStringList{userTurn.uid});

    // A blank id discards nothing, while " P " is trimmed and matches P.
    assistant().discardParkedProject(QStringLiteral("  "));
    EXPECT_EQ(chat().parkedProjects().size(), 1);
    assistant().discardParkedProject(QStringLiteral(" P "));
    EXPECT_TRUE(chat().parkedProjects().empty());
    // With the parked state gone, P is bound as if new: no transcript and a chat list still
    // loading, instead of the restored view a parked project would give.
    assistant().loadForProject();
    EXPECT_EQ(chat().foregroundProjectId(), kProjectId);
    EXPECT_TRUE(assistant().transcript().messages().isEmpty());
    EXPECT_TRUE(chat().isChatListLoading());
    assistant().promptQueues().dropQueueOfChat(QStringLiteral("A1"));
    a1->setStreaming(false);
}

// Five chats each differ in one condition. Only S-new passes all of them from the second load;
// S-other belongs to another project, S-blank has no agent id, S-old is too old, and S-kept
// already has an agent.
TEST_F(BackgroundProjectsTest, StickyAgentIdsComeFromTheProjectsFreshCheckpointsWithoutReplacingOnesKept)
{
    AiCursorDurableCheckpointHelper &checkpoints = AiCursorDurableCheckpointHelper::instance();
    const QStringList chats{QStringLiteral("S-old"), QStringLiteral("S-new"), QStringLiteral("S-kept"),
                            QStringLiteral("S-other"), QStringLiteral("S-blank")};
    // A chat whose agent was chosen earlier keeps it.
    checkpoints.save(QStringLiteral("S-kept"), QStringLiteral("r2"), kProjectId, 1, QStringLiteral("ag-chosen"));
    // This first load sees only S-kept and records ag-chosen. The later checkpoint for that chat
    // carries ag-2, which must not take its place.
    assistant().loadForProject();
    checkpoints.save(QStringLiteral("S-old"), QStringLiteral("r0"), kProjectId, 1, QStringLiteral("ag-old"));
    // One second more than six hours, which makes S-old's checkpoint stale while those saved after
    // this line are fresh.
    clock.advance(6 * 3600 * 1000 + 1000);
    checkpoints.save(QStringLiteral("S-new"), QStringLiteral("r1"), kProjectId, 1, QStringLiteral(" ag-new "));
    checkpoints.save(QStringLiteral("S-kept"), QStringLiteral("r2"), kProjectId, 1, QStringLiteral("ag-2"));
    checkpoints.save(QStringLiteral("S-other"), QStringLiteral("r3"), kOtherProject, 1, QStringLiteral("ag-3"));
    checkpoints.save(QStringLiteral("S-blank"), QStringLiteral("r4"), kProjectId, 1, QString());
    // Taken before the second load and compared after it, so it relies on the accessor returning
    // the live table and not a copy.
    const QHash<QString, QString> &sticky = assistant().delivery().stickyAgentIdsByChatId();

    assistant().loadForProject();
    // The id saved as " ag-new " is expected without its surrounding spaces.
    const QHash<QString, QString> expected{{QStringLiteral("S-new"), QStringLiteral("ag-new")},
                                           {QStringLiteral("S-kept"), QStringLiteral("ag-chosen")}};
    EXPECT_EQ(sticky, expected);
    for (const QString &id : chats)
        checkpoints.clear(id, AiCursorCheckpointClearReason::terminalSuccess);
}

// The dashboard's teardown of a project being deleted reaches the program's
// assistant through the hooks the start-up installs.
TEST(BackgroundProjectsHooksTest, TheDashboardDetachesAndDiscardsThroughTheInstalledHooks)
{
    // Works on the program's own container instead of the fixture's controller, since the hooks
    // under test reach the assistant they find there. The container is reset first so that no
    // assistant from another test is picked up.
    StoreFixture store;
    appContainer().resetForTest();
    ScopedFeatureHooks startUp;
    startUp.install();
    auto &assistant = appContainer().read<ControllerAiAssistant>();
    // Sets the project id directly, which is enough for the detach to have something to park
    // without loading a project.
    assistant.chat()._projectId = QStringLiteral("P");
    assistant.selectChat(QStringLiteral("A1"));

    DashboardControllerHooks &hooks = DashboardControllerHooks::installed();
    runTask(hooks.detachForegroundKeepBackgroundTurns());
    EXPECT_EQ(assistant.chat().foregroundProjectId(), std::nullopt);
    ASSERT_EQ(assistant.chat().parkedProjects().size(), 1);
    EXPECT_EQ(assistant.chat().parkedProjects().at(QStringLiteral("P")).openChatTabs, QStringList{QStringLiteral("A1")});
    hooks.discardParkedProject(QStringLiteral("P"));
    EXPECT_TRUE(assistant.chat().parkedProjects().empty());

    // This drops the assistant used above, so its reference must not be used from here on. The
    // default ports are then registered again for the tests that follow in the same process.
    appContainer().resetForTest();
    registerDefaultPorts();
}

// Binds P from storage with a stored chat selected and then with a local draft. Only the stored
// chat has messages to wait for, so only there is the transcript marked as loading.
TEST_F(BackgroundProjectsTest, AFreshlyBoundProjectWaitsForTheSelectedChatsMessagesUnlessItIsALocalDraft)
{
    struct Case {
        const char *name;
        bool draft;
        bool messagesLoading;
    };
    for (const Case &c : {Case{"stored chat", false, true}, Case{"local draft", true, false}}) {
        SCOPED_TRACE(c.name);
        world.openProjectId = kProjectId;
        assistant().loadForProject();
        QString selected = QStringLiteral("A1");
        if (c.draft) {
            selected = chat()._createLocalDraftChat(QStringLiteral("Draft")).value_or(QString());
            ASSERT_FALSE(selected.isEmpty());
        } else {
            assistant().selectChat(selected);
        }
        // The selection and the open tab must have reached storage before the memory is dropped,
        // as the next load has nothing else to restore them from.
        settleWrites();
        // Nothing kept in memory: the project is bound from what was stored.
        assistant().detachForegroundKeepBackgroundTurns();
        // Detaching alone would park P, and the load would restore it from memory. Discarding the
        // parked copy forces the path through storage.
        assistant().discardParkedProject(kProjectId);
        assistant().loadForProject();
        EXPECT_EQ(chat().selectedChatId(), selected);
        EXPECT_TRUE(chat().openChatTabIds().contains(selected));
        EXPECT_EQ(chat().isDraftChat(selected), c.draft);
        EXPECT_EQ(assistant().transcript().isLoadingMessages(), c.messagesLoading);
        EXPECT_TRUE(chat().isLoadingProjectFiles());
        settleWrites();
        // Leaves no project open or parked, so the next case also starts from a fresh binding.
        assistant().detachForegroundKeepBackgroundTurns();
        assistant().discardParkedProject(kProjectId);
    }
}
