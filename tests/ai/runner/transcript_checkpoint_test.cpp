/*
 * Checks how a streaming reply is kept as a checkpoint before its turn ends: in the shown
 * transcript, the snapshot cache and the local file, but not as a message document in the store.
 * streamingTurn prepares a session, growReply replaces its text, and a direct flush, a display
 * change, the exit flush or a pin then writes the checkpoint. The reply's message id lives on the
 * session record; it is random until a run id arrives, and then the kept copies move to the id
 * made from that run. Cache and file store are shared instances, so cases and tests clean up after
 * themselves.
 */
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_turn_runner.h"
#include "app/ai/model/cursor_stream_event.h"
#include "app/ai/runner/ai_assistant_cursor_stream.h"
#include "app/ai/runner/ai_assistant_live_reply_checkpoints.h"
#include "app/ai/sessions/cloud_assistant_message_id.h"
#include "app/ai/sessions/turn_session.h"
#include "app/platform/app_constant.h"
#include "app/platform/backend/query.h"
#include "app/remote/ai_chat_local_transcript_store.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "app/workspace/ai_cursor_durable_checkpoint_helper.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QUuid>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kChatA = QStringLiteral("A");
const QString kChatB = QStringLiteral("B");

// Reply text of exactly `length` characters, prose the history slimming
// keeps as it is.
QString replyText(qsizetype length)
{
    QString text;
    // Whole sentences are added until the text is long enough, then it is cut to size. A blank at
    // the cut becomes a full stop, so trimming can't shorten the text: length 4 gives "The." and
    // not "The ".
    while (text.size() < length)
        text += QStringLiteral("The header now holds the logo and the menu. ");
    text.truncate(length);
    while (text.endsWith(QLatin1Char(' ')))
        text[text.size() - 1] = QLatin1Char('.');
    return text;
}

QList<MessageModel> assistantMessagesOf(const QList<MessageModel> &messages)
{
    QList<MessageModel> replies;
    for (const MessageModel &message : messages) {
        if (message.role == MessageRole::assistant)
            replies.append(message);
    }
    return replies;
}

// Chat A of project P is on screen with its user message "u1"; chat B is
// another chat of P, with "u2", off screen. Both transcripts are cached.
class TranscriptCheckpointTest : public AssistantFixture {
public:
    TranscriptCheckpointTest()
    {
        useAppStorage();
        const QList<std::pair<QString, QString>> prompts = {{kChatA, QStringLiteral("u1")},
                                                            {kChatB, QStringLiteral("u2")}};
        for (const auto &[chat, user] : prompts) {
            MessageModel prompt = chatMessage(user, MessageRole::user, QStringLiteral("Add a header"), chat);
            // The prompt is dated one millisecond before the fixture clock, so it is older than a
            // reply stamped with the current time. With the clock at 5000 ms it gets 4999000
            // microseconds.
            prompt.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(clock.nowMs() * 1000 - 1000);
            AiChatMessageSnapshotCache::instance().put(chat, {prompt});
            // Only the chat on screen has its messages in the transcript; chat B exists in the
            // cache alone.
            if (chat == kChatA)
                assistant().transcript()._messages = {prompt};
        }
        selectChat(assistant(), kChatA);
    }
    ~TranscriptCheckpointTest() override
    {
        // Background work has to end first, or a late write could put a chat back after it was
        // removed. The instances cleared below outlive the test, and what stayed in them would
        // reach the next one.
        settleBackgroundWork();
        for (const QString &chat : {kChatA, kChatB}) {
            AiChatMessageSnapshotCache::instance().remove(chat);
            AiChatLocalTranscriptStore::instance().remove(chat, kProjectId);
            AiCursorDurableCheckpointHelper::instance().clear(chat, AiCursorCheckpointClearReason::terminalSuccess);
        }
    }

    // The chat back to its user message alone, without a turn or a file.
    void resetChat(const QString &chatId)
    {
        // Dropping the session also drops its message id and last checkpoint length, so the next
        // streamingTurn starts from nothing. The prompt must be the first message, as only that
        // one is kept.
        assistant().core()._removeTurnSession(chatId);
        if (chatId == kChatA)
            assistant().transcript()._messages = assistant().transcript()._messages.mid(0, 1);
        AiChatMessageSnapshotCache::instance().put(chatId, cached(chatId).mid(0, 1));
        AiChatLocalTranscriptStore::instance().remove(chatId, kProjectId);
    }

    AiAssistantCursorStream &runner() { return dynamic_cast<AiAssistantCursorStream &>(assistant().turnRunner()); }

    // A chat's turn streaming `length` characters of reply.
    std::shared_ptr<TurnSession> streamingTurn(const QString &chatId, qsizetype length)
    {
        // ensureTurnSession may be called for a chat that is off screen, which is how chat B gets
        // a streaming turn without being selected.
        const std::shared_ptr<TurnSession> turn = assistant().core().ensureTurnSession(chatId);
        turn->pinProjectId(kProjectId);
        turn->setStreaming(true);
        turn->setActiveTurn(true);
        turn->markStreamStarted(clock.nowMs());
        turn->bindPrompt(chatId == kChatA ? QStringLiteral("u1") : QStringLiteral("u2"));
        // The promise is started but not finished here, so the turn looks like one still under way
        // to code that waits for its completer.
        auto completer = std::make_shared<QPromise<void>>();
        completer->start();
        turn->holdTurnCompleter(completer);
        growReply(*turn, length);
        return turn;
    }

    // The leg as the runner leaves it when it rewrites it.
    static void growReply(TurnSession &turn, qsizetype length)
    {
        // The text is replaced, not appended to, so length is the new total: after 1000, a call
        // with 1399 means 399 more characters.
        turn.replaceLegText(replyText(length));
    }

    void checkpoint(const QString &chatId, bool force)
    {
        // Calls the flush directly and waits for it, without the timer that display changes go
        // through. force lifts the limits on length and growth.
        runTask(runner().checkpoints().flushInFlightTranscriptCheckpoint(chatId, force));
    }

    // The display of chat A changes as a new phase label shows.
    void changeDisplay(const QString &label)
    {
        // The label is the only part that varies, so two calls in a row with the same label commit
        // equal displays and the second counts as no change.
        ParsedAiChatDisplay display = ParsedAiChatDisplay::empty(true);
        display.streamingStatusLabel = label;
        assistant().core()._runWithTurnSync(kChatA, [&](const TurnScope &scope) {
            assistant().streamDisplay()._commitStreamDisplayIfChanged(scope, display);
        });
    }

    // The chat's local file as a restart reads it.
    QList<MessageModel> reloadedFile(const QString &chatId)
    {
        // File writes are debounced, so pending ones are pushed out before loading; otherwise the
        // file could still hold an older state. A chat without a file gives an empty list.
        runTask(AiChatLocalTranscriptStore::instance().flushPending());
        const std::optional<AiChatLocalTranscriptSnapshot> stored =
            runTask(AiChatLocalTranscriptStore::instance().loadAsync(chatId, kProjectId));
        return stored ? stored->messages : QList<MessageModel>();
    }

    static QList<MessageModel> cached(const QString &chatId)
    {
        return AiChatMessageSnapshotCache::instance().peek(chatId).value_or(QList<MessageModel>());
    }

    QList<MessageModel> shownReplies() { return assistantMessagesOf(assistant().transcript()._messages); }

    // Message documents of the chat in the store.
    int storedMessageDocuments(const QString &chatId)
    {
        // Asks the backend store itself, not the cache or the local file, so a result of 0 means
        // that no checkpoint became a document.
        const QString path =
            AppConstant::projectDocumentPath(kProjectId) + QStringLiteral("/Chats/") + chatId + QStringLiteral("/Messages");
        return int(runTask(store.shared()->get(Query(path))).docs.size());
    }
};

} // namespace

TEST_F(TranscriptCheckpointTest, TheRunIdGivesTheReplyItsId)
{
    struct Case {
        QString runId;
        QString expected;
    };
    // Long run ids are cut so that the whole message id has 700 characters: 5 for "asst_" and 695
    // of the 800 given here.
    const QString longRun(800, QLatin1Char('r'));
    const QList<Case> cases = {
        {QStringLiteral("run/1 a"), QStringLiteral("asst_run_1_a")},
        {QStringLiteral("  run-7_x  "), QStringLiteral("asst_run-7_x")},
        {longRun, QStringLiteral("asst_") + longRun.left(695)},
        {QString(), QString()},
        {QStringLiteral("   "), QString()},
    };
    // Blanks around the run id are trimmed, while a slash or blank inside becomes an underscore:
    // "run/1 a" gives "asst_run_1_a". An empty or blank run id gives no message id.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.runId.left(20).toStdString());
        EXPECT_EQ(CloudAssistantMessageId::forRun(c.runId), c.expected);
        // The session takes it from its run; without one it keeps none.
        TurnSession session(kChatA);
        session.apply(TurnRunAdvanced{.runId = c.runId});
        runner().checkpoints().bindCloudAssistantDocId(session);
        EXPECT_EQ(session.record().inFlightAssistantMessageId.value_or(QString()), c.expected);
    }
    EXPECT_EQ(CloudAssistantMessageId::forRun(longRun).size(), 700);
}

TEST_F(TranscriptCheckpointTest, ACheckpointWritesFrom40CharactersAndAfterAChangeOf400)
{
    // written is the length kept after the step, not the amount it added, so it repeats the
    // earlier value when a step writes nothing.
    struct Step {
        qsizetype length;
        bool force;
        // Length of the reply the transcript holds afterwards; 0: none.
        qsizetype written;
    };
    struct Case {
        const char *what;
        QList<Step> steps;
    };
    // Both limits are tested from each side: 39 and 40 characters for the first checkpoint, then
    // growth of 399 and 400 since the last one. From 1000, a reply of 1399 is left alone and one
    // of 1400 is written.
    const QList<Case> cases = {
        {"39 characters", {{39, false, 0}}},
        {"39 characters forced", {{39, true, 39}}},
        {"40 characters", {{40, false, 40}}},
        {"less than 400 more", {{1000, false, 1000}, {1399, false, 1000}, {1400, false, 1400}}},
        {"a forced one whatever changed", {{1000, false, 1000}, {1001, true, 1001}}},
        {"a long reply slimmed off the UI loop", {{9000, true, 9000}, {9399, false, 9000}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The turn begins with one character, and each step sets its own length before the flush.
        const std::shared_ptr<TurnSession> turn = streamingTurn(kChatA, 1);
        for (const Step &step : c.steps) {
            growReply(*turn, step.length);
            checkpoint(kChatA, step.force);
            const QList<MessageModel> replies = shownReplies();
            // A skipped first checkpoint must not hand out a message id either, or the session
            // would name a reply that no list contains.
            if (step.written == 0) {
                EXPECT_TRUE(replies.isEmpty());
                EXPECT_FALSE(turn->record().inFlightAssistantMessageId);
                continue;
            }
            ASSERT_EQ(replies.size(), 1);
            EXPECT_EQ(replies.first().content, replyText(step.written));
            EXPECT_EQ(replies.first().uid, turn->record().inFlightAssistantMessageId.value_or(QString()));
            // This recorded length is what the next growth is measured from, so it must stay at
            // the last written value when a step is skipped.
            EXPECT_EQ(turn->record().lastCheckpointTextLength, step.written);
            EXPECT_EQ(assistantMessagesOf(cached(kChatA)).size(), 1);
        }
        // No checkpoint is a document: the cloud run writes the reply's.
        EXPECT_EQ(storedMessageDocuments(kChatA), 0);
        resetChat(kChatA);
    }
}

TEST_F(TranscriptCheckpointTest, DisplayChangesCheckpointTheReplyAtMostOnceEvery4Seconds)
{
    // With 500 characters the reply is past the minimum length from the start, so only the timer
    // holds the first checkpoint back.
    const std::shared_ptr<TurnSession> turn = streamingTurn(kChatA, 500);
    changeDisplay(QStringLiteral("Thinking\u2026"));
    clock.advance(3999);
    growReply(*turn, 1000);
    // A change while the timer waits arms nothing more.
    changeDisplay(QStringLiteral("Executing\u2026"));
    EXPECT_TRUE(shownReplies().isEmpty());
    // The timer runs from the first change, not from the second, so it fires at 4000 ms. It saves
    // the text as it is then, 1000 characters, not the 500 present when it was armed.
    clock.advance(1);
    ASSERT_EQ(shownReplies().size(), 1);
    EXPECT_EQ(shownReplies().first().content.size(), 1000);

    // Once the timer has fired, the next change arms it again for a full 4 seconds.
    growReply(*turn, 2000);
    changeDisplay(QStringLiteral("Thinking\u2026"));
    clock.advance(3999);
    EXPECT_EQ(shownReplies().first().content.size(), 1000);
    clock.advance(1);
    EXPECT_EQ(shownReplies().first().content.size(), 2000);

    // A display that did not change arms nothing.
    growReply(*turn, 3000);
    changeDisplay(QStringLiteral("Thinking\u2026"));
    clock.advance(10000);
    EXPECT_EQ(shownReplies().first().content.size(), 2000);
    // A reply no longer streaming is not checkpointed.
    changeDisplay(QStringLiteral("Executing\u2026"));
    // The change above has armed the timer, and the text has grown by 1000 since the last
    // checkpoint, so the end of streaming is the only thing that stops this write.
    turn->setStreaming(false);
    clock.advance(4000);
    EXPECT_EQ(shownReplies().first().content.size(), 2000);
    EXPECT_EQ(storedMessageDocuments(kChatA), 0);
}

TEST_F(TranscriptCheckpointTest, AReplyKeptBeforeItsRunIdMovesToThatIdEverywhere)
{
    struct Case {
        const char *what;
        QString chatId;
        // How the run id arrives.
        std::function<void(TranscriptCheckpointTest &, const QString &)> arrive;
    };
    // The run event is applied in the scope of the chat passed in, so the same lambda serves the
    // shown chat and the one off screen.
    const auto event = [](TranscriptCheckpointTest &t, const QString &chatId) {
        CursorStreamEvent run = CursorStreamEvent::make(CursorStreamEventKind::run);
        run.runId = QStringLiteral("run/7 b");
        t.assistant().core()._runWithTurnSync(
            chatId, [&](const TurnScope &scope) { t.runner()._applyCursorStreamEvent(scope, run, kProjectId); });
    };
    const QList<Case> cases = {
        {"on screen, by the run's event", kChatA, event},
        {"off screen, by the run's event", kChatB, event},
        {"on screen, at the finish", kChatA,
         [](TranscriptCheckpointTest &t, const QString &chatId) {
             t.assistant().delivery()._resetTurnFinishGuards(chatId);
             // Here the session learns the run id without the run event being handled, so the
             // finish itself has to move the reply to the new id.
             t.assistant().core().turnSession(chatId)->apply(TurnRunAdvanced{.runId = QStringLiteral("run/7 b")});
             std::function<QCoro::Task<void>(TurnScope)> body = [&t](TurnScope scope) {
                 return t.runner()._finishAgentStream(std::move(scope), kProjectId, replyText(600));
             };
             auto out = observe(t.assistant().core()._runWithTurn<void>(chatId, std::move(body)));
             t.drain(out, 1000);
             // A failed ASSERT leaves only this lambda, not the test around it, so the checks
             // after arrive still run.
             ASSERT_TRUE(out->done);
             ASSERT_FALSE(out->error) << failureOf(out).toStdString();
         }},
    };
    const QString runReply = QStringLiteral("asst_run_7_b");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::shared_ptr<TurnSession> turn = streamingTurn(c.chatId, 500);
        // The checkpoint has to come before the run id: the reply is then kept under a random
        // UUID, and that is the id to be replaced in every copy.
        checkpoint(c.chatId, true);
        const QString first = turn->record().inFlightAssistantMessageId.value_or(QString());
        EXPECT_EQ(QUuid::fromString(first).version(), QUuid::Random) << first.toStdString();
        ASSERT_EQ(assistantMessagesOf(reloadedFile(c.chatId)).size(), 1);

        c.arrive(*this, c.chatId);
        // The move to the new id also reaches the file, so writes are settled before the copies
        // are read.
        settleWrites();

        EXPECT_EQ(turn->record().inFlightAssistantMessageId, runReply);
        QList<QList<MessageModel>> copies = {cached(c.chatId), reloadedFile(c.chatId)};
        // The transcript counts as a third copy only for the chat on screen. For chat B it must
        // hold no reply, as an id change off screen may not bring one into the shown chat.
        if (c.chatId == kChatA)
            copies.prepend(assistant().transcript()._messages);
        else
            EXPECT_TRUE(shownReplies().isEmpty());
        for (const QList<MessageModel> &copy : copies) {
            const QList<MessageModel> replies = assistantMessagesOf(copy);
            // Exactly one reply per copy shows that the message was renamed; adding it under the
            // new id and keeping the old one would give two.
            ASSERT_EQ(replies.size(), 1);
            EXPECT_EQ(replies.first().uid, runReply);
        }
        resetChat(c.chatId);
    }
}

TEST_F(TranscriptCheckpointTest, ARunReplyAlreadyShownKeepsTheCheckpointWhereItIs)
{
    const std::shared_ptr<TurnSession> turn = streamingTurn(kChatA, 500);
    checkpoint(kChatA, true);
    const QString first = turn->record().inFlightAssistantMessageId.value_or(QString());
    // The run's own reply has already landed under the id the checkpoint would move to, with other
    // text: 80 characters against 500.
    MessageModel landed = chatMessage(QStringLiteral("asst_run-9"), MessageRole::assistant, replyText(80), kChatA);
    assistant().transcript()._messages.append(landed);

    turn->apply(TurnRunAdvanced{.runId = QStringLiteral("run-9")});
    runner().checkpoints().bindCloudAssistantDocId(*turn);
    // The session still takes the run's id, but the checkpoint message keeps its random one.
    // Renaming it as well would leave two messages with the same id in the list.
    EXPECT_EQ(turn->record().inFlightAssistantMessageId, QStringLiteral("asst_run-9"));
    QStringList ids;
    for (const MessageModel &reply : shownReplies())
        ids << reply.uid;
    EXPECT_EQ(ids, (QStringList{first, QStringLiteral("asst_run-9")}));
}

TEST_F(TranscriptCheckpointTest, TheExitFlushWritesEveryStreamingChat)
{
    // 39 characters is one below the usual minimum, so this reply is only written if the exit
    // flush forces its checkpoints. Chat B covers a turn that is off screen.
    const std::shared_ptr<TurnSession> shown = streamingTurn(kChatA, 39);
    const std::shared_ptr<TurnSession> other = streamingTurn(kChatB, 700);
    changeDisplay(QStringLiteral("Thinking\u2026"));
    // Makes sure a timer is really waiting; without it, the later check that the flush stopped the
    // timer would prove nothing.
    ASSERT_TRUE(shown->record().transcriptCheckpointTimer.isActive());

    runTask(runner().flushInFlightTranscriptsForExit());

    EXPECT_FALSE(shown->record().transcriptCheckpointTimer.isActive());
    const struct {
        QString chatId;
        qsizetype length;
    } expected[] = {{kChatA, 39}, {kChatB, 700}};
    for (const auto &e : expected) {
        SCOPED_TRACE(e.chatId.toStdString());
        // Written at once: the file holds it without a flush of the debounce.
        const std::optional<AiChatLocalTranscriptSnapshot> file =
            runTask(AiChatLocalTranscriptStore::instance().loadAsync(e.chatId, kProjectId));
        ASSERT_TRUE(file);
        const QList<MessageModel> replies = assistantMessagesOf(file->messages);
        ASSERT_EQ(replies.size(), 1);
        EXPECT_EQ(replies.first().content, replyText(e.length));
        EXPECT_EQ(assistantMessagesOf(cached(e.chatId)).size(), 1);
        EXPECT_EQ(storedMessageDocuments(e.chatId), 0);
    }
    // The shown transcript must hold chat A's reply alone, though chat B's was written in the same
    // flush.
    ASSERT_EQ(shownReplies().size(), 1);
    EXPECT_EQ(shownReplies().first().content.size(), 39);
    EXPECT_FALSE(logs.contains(QStringLiteral("flushInFlightTranscriptsForExit")));
}

TEST_F(TranscriptCheckpointTest, APinOnPauseKeepsTheLiveTextAndNeverShortensIt)
{
    const std::shared_ptr<TurnSession> turn = streamingTurn(kChatA, 120);
    // The pin is a plain call with no task to wait for, and the reply must be in the transcript as
    // soon as it returns. With no run id yet, it is kept under a random UUID.
    runner().checkpoints().pinLiveStreamIntoTranscript();
    const QString id = turn->record().inFlightAssistantMessageId.value_or(QString());
    EXPECT_EQ(QUuid::fromString(id).version(), QUuid::Random) << id.toStdString();
    ASSERT_EQ(shownReplies().size(), 1);
    EXPECT_EQ(shownReplies().first().content, replyText(120));

    // A longer copy is there already: the pin leaves it.
    assistant().transcript()._messages.last().content = replyText(300);
    // The live text now has 200 characters against 300 in the transcript, so writing it would lose
    // text that is already shown.
    growReply(*turn, 200);
    runner().checkpoints().pinLiveStreamIntoTranscript();
    EXPECT_EQ(shownReplies().first().content.size(), 300);

    // Growth from 300 to 400 is only 100 characters, less than an ordinary checkpoint asks for,
    // yet the pin writes it because the live text is longer.
    growReply(*turn, 400);
    runner().checkpoints().pinLiveStreamIntoTranscript();
    EXPECT_EQ(shownReplies().first().content, replyText(400));
    EXPECT_EQ(assistantMessagesOf(reloadedFile(kChatA)).first().content, replyText(400));
    EXPECT_EQ(storedMessageDocuments(kChatA), 0);
}
