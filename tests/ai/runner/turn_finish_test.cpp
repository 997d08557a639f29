/*
 * Checks how the end of an assistant turn settles the stored reply, the cached and on-screen
 * transcripts, the user message's delivery status, the prompt queue and the live row. A fixture
 * puts chat A in mid-stream with chat B selected. The tests then call the runner's finish
 * directly, seal the stream as a stop does, or play a scripted gateway run to its end. Results are
 * read from the document store, the snapshot cache and the turn's record, which outlive a single
 * finish, so looping tests reset them before each case. The last part draws finished rows from the
 * sealed display and looks at where prose, diagrams and file cards end up.
 */
#include "app/ai/blocks/ai_agent_activity_log_widget.h"
#include "app/ai/blocks/ai_block_header_widget.h"
#include "app/ai/blocks/ai_collapsible_activity_log_widget.h"
#include "app/ai/blocks/ai_commentary_block_widget.h"
#include "app/ai/blocks/ai_markdown_summary_widget.h"
#include "app/ai/composer/ai_project_coordinator.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_edited_files.h"
#include "app/ai/controller/ai_assistant_prompt_queue.h"
#include "app/ai/markup/ai_stream_display_parse.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_assistant_turn_stop.h"
#include "app/ai/controller/ai_live_reply_checkpoints.h"
#include "app/ai/controller/ai_turn_runner.h"
#include "app/ai/markup/ai_message_display_cache.h"
#include "app/ai/markup/ai_reliability_notice_helper.h"
#include "app/ai/panel/ai_assistant_message_body.h"
#include "app/ai/runner/ai_assistant_cursor_stream.h"
#include "app/platform/app_constant.h"
#include "app/platform/backend/embedded_document_store.h"
#include "app/platform/backend/query.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "app/remote/message_firestore_persistence_helper.h"
#include "tests/fixtures/assistant_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace orvane;
using namespace orvane::test;

namespace {

// Replies of scripted runs are looked up under "asst_" followed by the run id, so the scripted run
// "run-F1" gives this same id. Tests that call the finish directly bind it to the turn by hand.
const QString kReplyId = QStringLiteral("asst_run-F1");
// The finish treats this text as a filler reply: a live summary takes its place, and it is stored
// as it stands when the live summary is the same text.
const QString kRecap = QStringLiteral("I updated the project. Open Play to try it, or tell me what you want changed.");
const QString kLiveSummary = QStringLiteral("Added a login screen with email sign-in.");

// Chat A's turn has streamed and is about to be finished; its user message
// "u1" waits for the reply. Chat B is on screen unless a test selects A.
class TurnFinishTest : public AssistantFixture {
public:
    // The cache receives a copy of the user message here. A test that changes userTurn afterwards
    // has to put it into the cache again, or the finish works on the unchanged copy. Chat B is
    // selected before the turn is prepared, so a test starts with A's turn running off screen.
    TurnFinishTest()
    {
        userTurn = chatMessage(QStringLiteral("u1"), MessageRole::user, QStringLiteral("Add a login screen"),
                               QStringLiteral("A"));
        // Pending is the state the finish has to resolve. The tests expect none for an answered
        // message, failed for an error or an empty reply, and pending still when the cloud keeps
        // the run.
        userTurn.assistantDeliveryStatus = MessageAssistantDeliveryStatus::pending;
        AiChatMessageSnapshotCache::instance().put(QStringLiteral("A"), {userTurn});
        assistant().core().ensureTurnSession(QStringLiteral("B"));
        selectChat(assistant(), QStringLiteral("B"));
        prepareTurn();
    }

    // A streaming turn of chat A, as the run leaves it before its finish.
    void prepareTurn()
    {
        // The guards make a second finish of the same turn write nothing. Tests that finish
        // several times in a loop call this method per case, and without the reset the later cases
        // would be taken for repeats of the first.
        assistant().delivery()._resetTurnFinishGuards(QStringLiteral("A"));
        turn = assistant().core().ensureTurnSession(QStringLiteral("A"));
        turn->pinProjectId(kProjectId);
        turn->bindPrompt(userTurn.uid);
        // The finish stores the reply under the bound id. A test that wants another id binds it
        // again after this method, as the one for the before-texts of a stop does.
        turn->bindReplyId(kReplyId);
        turn->setActiveTurn(true);
        turn->setStreaming(true);
        // The start time, the stream text, the phase label and the completer below are put in
        // place so that expectTurnEnded can tell that the finish cleared them. On a turn that had
        // none of them those checks would prove nothing.
        turn->markStreamStarted(Clock::instance().nowMs());
        turn->showStreamText(QStringLiteral("streamed so far"));
        turn->setPhaseLabel(QStringLiteral("Executing\u2026"));
        // The promise is started but not finished, which is how a turn that is still under way
        // looks to whoever waits on its future. The turn shares ownership of it, and the finish
        // has to let go of it.
        auto completer = std::make_shared<QPromise<void>>();
        completer->start();
        turn->holdTurnCompleter(completer);
    }

    // Selecting the chat comes first and the visible list is set by hand after it, so the test
    // knows exactly what is on screen whatever the selection loaded. The cache is left alone, and
    // tests that compare both fill it themselves.
    void showChatA()
    {
        selectChat(assistant(), QStringLiteral("A"));
        assistant().transcript()._messages = {userTurn};
    }

    // The cast to a reference throws std::bad_cast if the controller runs another kind of runner,
    // so a wrong setup stops the test here rather than at a null pointer later.
    AiAssistantCursorStream &runner()
    {
        return dynamic_cast<AiAssistantCursorStream &>(assistant().turnRunner());
    }

    // Runs the runner's finish bound to chat A, as the run's end does.
    void finish(const QString &text, bool markTurnSucceeded = true)
    {
        // The finish needs the scope that _runWithTurn hands to its body, which ties the work to
        // chat A although B may be selected. The text is captured by value, so the body does not
        // depend on the caller's string.
        std::function<QCoro::Task<void>(TurnScope)> body = [this, text, markTurnSucceeded](TurnScope scope) {
            return runner()._finishAgentStream(std::move(scope), kProjectId, text, markTurnSucceeded);
        };
        auto out = observe(assistant().core()._runWithTurn<void>(QStringLiteral("A"), std::move(body)));
        drain(out, 1000);
        // A failed ASSERT returns from this helper and not from the test that called it, so the
        // test's own checks still run and may report follow-up failures. The first failure in the
        // output is the one to look at.
        ASSERT_TRUE(out->done);
        ASSERT_FALSE(out->error) << failureOf(out).toStdString();
        // Callers look at the stored documents straight after this, so writes the finish has
        // started must be through before the helper returns.
        settleWrites();
    }

    // Runs chat A's turn through the runner on the loopback gateway.
    void runTurnForA()
    {
        // This takes the longer way to the finish: the runner starts the stream, reads the events
        // set up by scriptRun and finishes the turn itself. The script therefore has to be in
        // place before this call. The reply id comes from the run and not from the one prepareTurn
        // bound.
        auto out = observe(assistant().turnRunner().startAgentStream(
            QStringLiteral("A"), {AiChatContent::user(userTurn.content)}, {}, kProjectId));
        drain(out, 1000);
        ASSERT_TRUE(out->done);
        ASSERT_FALSE(out->error) << failureOf(out).toStdString();
        settleWrites();
    }

    static QString messagesPath()
    {
        return AppConstant::projectDocumentPath(kProjectId) + QStringLiteral("/Chats/A/Messages");
    }

    // Reads the store directly and not through the cache, so a reply that reached the cache but
    // not the store shows up as a difference. Overflow parts come back as documents of their own,
    // next to the primary one.
    QList<QVariantMap> messageDocuments()
    {
        const QuerySnapshot snapshot = runTask(store.shared()->get(Query(messagesPath())));
        QList<QVariantMap> docs;
        for (const DocumentSnapshot &doc : snapshot.docs) {
            QVariantMap data = doc.data;
            // The id belongs to the snapshot and not to its data, so it is added under "uid" to
            // let tests find a document by message id.
            data.insert(QStringLiteral("uid"), doc.id);
            docs << data;
        }
        return docs;
    }

    // A chat without a cache entry gives an empty list, the same as a chat with an empty
    // transcript. Tests that need an entry check the size or look a message up first.
    static QList<MessageModel> cachedTranscriptOfA()
    {
        return AiChatMessageSnapshotCache::instance().peek(QStringLiteral("A")).value_or(QList<MessageModel>());
    }

    // Returns a copy, so the result stays as it was at the moment of the call. A test that
    // finishes again has to ask again to see the new state.
    static std::optional<MessageModel> cachedMessage(const QString &id)
    {
        for (const MessageModel &message : cachedTranscriptOfA()) {
            if (message.uid == id)
                return message;
        }
        return std::nullopt;
    }

    // What the finish leaves of the turn in every case: nothing streams,
    // the live reply is gone and the turn is over.
    void expectTurnEnded()
    {
        EXPECT_FALSE(turn->record().isStreaming);
        EXPECT_FALSE(turn->record().isBusy());
        EXPECT_TRUE(turn->record().currentStreamText.isEmpty());
        EXPECT_FALSE(turn->record().streamStartedAt);
        EXPECT_FALSE(turn->record().cachedStreamingStatusLabel);
        EXPECT_FALSE(turn->record().agentTurnCompleter);
        EXPECT_FALSE(assistant().core().isTurnBusy(QStringLiteral("A")));
    }

    MessageModel userTurn;
    // Assigned again by each prepareTurn. Shared ownership keeps the record readable after the
    // finish, when tests check the error texts and the cleared fields on it.
    std::shared_ptr<TurnSession> turn;
};

} // namespace

TEST_F(TurnFinishTest, TheReplyIsStoredOnceAndASecondFinishOfTheTurnWritesNothing)
{
    finish(QStringLiteral("The login screen is in place."));
    // The second text is longer on purpose. Where stored and new text are merged, a longer text
    // can win, so a shorter one here could be dropped by that rule and would not prove that the
    // repeated finish was turned away.
    finish(QStringLiteral("Another text for the same turn, longer than the first."));

    const QList<QVariantMap> docs = messageDocuments();
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs.at(0).value(QStringLiteral("uid")).toString(), kReplyId);
    EXPECT_EQ(docs.at(0).value(QStringLiteral("content")).toString(), QStringLiteral("The login screen is in place."));
    const QList<MessageModel> cached = cachedTranscriptOfA();
    ASSERT_EQ(cached.size(), 2);
    // Two cached messages are expected, the user message first and its reply after it. The user
    // message goes from pending to none, which marks it as answered.
    EXPECT_EQ(cached.at(0).assistantDeliveryStatus, MessageAssistantDeliveryStatus::none);
    EXPECT_EQ(cached.at(1).uid, kReplyId);
    EXPECT_EQ(cached.at(1).content, QStringLiteral("The login screen is in place."));
    EXPECT_EQ(cached.at(1).parentMessageId, userTurn.uid);
    EXPECT_FALSE(assistant().promptQueues()._isPromptQueueDrainBlocked(QStringLiteral("A")));
    EXPECT_FALSE(assistant().delivery()._feedbackSuppressedMessageIds.contains(kReplyId));
    expectTurnEnded();
}

TEST_F(TurnFinishTest, AReplyThatDidNotSucceedIsStoredWithoutFeedbackAndKeepsTheQueueWaiting)
{
    // The false flag says that the turn did not succeed although it has a text. The text is kept,
    // but the reply offers no rating and the next queued prompt stays back, where a successful
    // finish leaves both open.
    finish(QStringLiteral("Part of the change is done."), false);

    ASSERT_EQ(messageDocuments().size(), 1);
    EXPECT_TRUE(assistant().delivery()._feedbackSuppressedMessageIds.contains(kReplyId));
    EXPECT_TRUE(assistant().promptQueues()._isPromptQueueDrainBlocked(QStringLiteral("A")));
    expectTurnEnded();
}

TEST_F(TurnFinishTest, AnErrorReplyWritesNoMessageFailsTheUserMessageAndBlocksTheQueue)
{
    // The prefix decides the path: a text that starts with "Error:" is taken as a failure and not
    // as a reply. The rest is tidied for display, so the three spaces after the colon go and the
    // line break with the space after it becomes one space, giving "The workspace stopped
    // answering".
    finish(QStringLiteral("Error:   The workspace\n stopped answering"));

    EXPECT_TRUE(messageDocuments().isEmpty());
    const QList<MessageModel> cached = cachedTranscriptOfA();
    ASSERT_EQ(cached.size(), 1);
    EXPECT_EQ(cached.at(0).assistantDeliveryStatus, MessageAssistantDeliveryStatus::failed);
    // The same text is expected in two places: on the turn for the composer, and under the user
    // message's id for the message itself. A change to the tidying has to reach both.
    EXPECT_EQ(turn->record().composerError, QStringLiteral("The workspace stopped answering"));
    EXPECT_EQ(assistant().delivery()._deliveryErrorsByUserMessageId.value(userTurn.uid),
              QStringLiteral("The workspace stopped answering"));
    EXPECT_TRUE(assistant().promptQueues()._isPromptQueueDrainBlocked(QStringLiteral("A")));
    expectTurnEnded();
}

// Four cases fix when the live summary may replace the final text. With the recap plus a notice,
// only the recap part is swapped: the stored text is the summary, a blank line and the notice. A
// text that is not the recap stays, however good the summary is.
TEST_F(TurnFinishTest, TheSyntheticRecapGivesWayToTheLiveSummaryKeepingTheDirtyFinishNotice)
{
    const QString notice = AiReliabilityNoticeHelper::notice;
    const struct {
        const char *name;
        QString text;
        QString liveSummary;
        QString stored;
    } cases[] = {
        {"recap", kRecap, kLiveSummary, kLiveSummary},
        {"recap with notice", kRecap + QStringLiteral("\n\n") + notice, kLiveSummary,
         kLiveSummary + QStringLiteral("\n\n") + notice},
        {"a real reply stays", QStringLiteral("Done: the form checks the e-mail."), kLiveSummary,
         QStringLiteral("Done: the form checks the e-mail.")},
        {"a recap as summary changes nothing", kRecap, kRecap, kRecap},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The case before left an answered user message and a stored reply in the cache. Putting
        // back the pending message alone keeps the old reply from being merged into the new one.
        AiChatMessageSnapshotCache::instance().put(QStringLiteral("A"), {userTurn});
        prepareTurn();
        ParsedAiChatDisplay live;
        live.summaryText = c.liveSummary;
        // The summary is set after prepareTurn, because the finish takes it from the live display
        // the turn holds at that moment.
        turn->replaceStreamDisplay(live);
        finish(c.text);
        const std::optional<MessageModel> reply = cachedMessage(kReplyId);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->content, c.stored);
    }
}

// Each case puts a reply with the same id in place beforehand, on screen and in the cache, and
// finishes with another text. For example, "Tests pass." is not in the stored text and is added
// after a blank line, while "password fields." already ends the stored text and changes nothing.
TEST_F(TurnFinishTest, ALongerStoredReplyWinsAndANewTextItLacksFollowsAfterABlankLine)
{
    const QString stored = QStringLiteral("The login screen is in place, with e-mail and password fields.");
    const QString opening = QStringLiteral("Checking the header first.\nIt sits in index.html.\n");
    // Both variants share the two opening lines and differ in the last one, which is longer in the
    // checkpoint. Neither contains the other, so a plain search for one text inside the other
    // cannot settle these cases.
    const QString grownCheckpoint =
        opening + QStringLiteral("Six lines leave login.css for now, to come back once the form stands.");
    const QString shrunkReply = opening + QStringLiteral("login.css is as it was.");
    const struct {
        const char *name;
        QString text;
        QString content;
        QString earlier;
        // Defaults to none, so a case that leaves it out describes an ordinary stored reply. Just
        // the last case sets checkpoint, and that alone turns its result around compared with the
        // case before it, which has the same two texts.
        MessageReplyForm earlierForm = MessageReplyForm::none;
    } cases[] = {
        {"new text appended", QStringLiteral("Tests pass."), stored + QStringLiteral("\n\nTests pass."), stored},
        {"new text already there", QStringLiteral("password fields."), stored, stored},
        {"a longer new text replaces it", stored + QStringLiteral(" Tests pass too."),
         stored + QStringLiteral(" Tests pass too."), stored},
        // A checkpoint of the same stream, longer than its final form: the
        // new text tells the same reply again, so nothing is told twice.
        {"the same stream told again adds nothing", shrunkReply, grownCheckpoint, grownCheckpoint},
        // Known as this stream's live checkpoint, the longer copy gives way:
        // the reply is what the turn sealed, on screen and in the cache.
        {"a checkpoint of the stream gives way to the sealed reply", shrunkReply, shrunkReply, grownCheckpoint,
         MessageReplyForm::checkpoint},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        showChatA();
        MessageModel earlier = chatMessage(kReplyId, MessageRole::assistant, c.earlier, QStringLiteral("A"));
        earlier.replyForm = c.earlierForm;
        earlier.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(1'700'000'000'000'000);
        // Screen and cache get the same two messages, since the finish updates both and the checks
        // below compare both. Setting one of them would let the two drift apart before the finish
        // has even begun.
        assistant().transcript()._messages = {userTurn, earlier};
        AiChatMessageSnapshotCache::instance().put(QStringLiteral("A"), {userTurn, earlier});
        prepareTurn();
        finish(c.text);
        const QList<MessageModel> &visible = assistant().transcript()._messages;
        // The size stays two: the reply takes the place of the earlier message with its id and is
        // not added as a third one.
        ASSERT_EQ(visible.size(), 2);
        EXPECT_EQ(visible.at(1).uid, kReplyId);
        EXPECT_EQ(visible.at(1).content, c.content) << visible.at(1).content.toStdString();
        // The reply keeps the time it first appeared at.
        EXPECT_EQ(visible.at(1).createdAt, earlier.createdAt);
        EXPECT_EQ(visible.at(0).assistantDeliveryStatus, MessageAssistantDeliveryStatus::none);
        const std::optional<MessageModel> cached = cachedMessage(kReplyId);
        ASSERT_TRUE(cached);
        EXPECT_EQ(cached->content, c.content);
    }
}

// The finish of chat A must not touch what chat B shows. The visible list holds one message of B,
// and it has to come out equal, while A's reply is found in the cache and in the store.
TEST_F(TurnFinishTest, AChatNotOnScreenGetsOnlyItsCachedTranscript)
{
    const MessageModel shownMessage =
        chatMessage(QStringLiteral("b1"), MessageRole::user, QStringLiteral("Hello B"), QStringLiteral("B"));
    assistant().transcript()._messages = {shownMessage};
    // Lowered first, so that finding it raised afterwards can be put down to this finish and not
    // to the setup.
    assistant().turnStop()._visibleChatNeedsResync = false;

    finish(QStringLiteral("The login screen is in place."));

    EXPECT_EQ(assistant().transcript()._messages, QList<MessageModel>{shownMessage});
    ASSERT_TRUE(cachedMessage(kReplyId));
    EXPECT_EQ(cachedMessage(kReplyId)->content, QStringLiteral("The login screen is in place."));
    EXPECT_TRUE(assistant().turnStop()._visibleChatNeedsResync);
    EXPECT_EQ(messageDocuments().size(), 1);
}

// The reply's document cannot be written: the finish maps the failure onto
// the user message and still closes the turn.
TEST_F(TurnFinishTest, AFailingStepStillEndsTheTurn)
{
    const struct {
        const char *name;
        bool onScreen;
        MessageAssistantDeliveryStatus status;
        bool queueBlocked;
    } cases[] = {
        // The reply is on screen after the message: the turn counts as answered.
        {"on screen", true, MessageAssistantDeliveryStatus::none, false},
        {"not on screen", false, MessageAssistantDeliveryStatus::failed, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AiChatMessageSnapshotCache::instance().put(QStringLiteral("A"), {userTurn});
        if (c.onScreen)
            showChatA();
        else
            selectChat(assistant(), QStringLiteral("B"));
        // The case before left chat A's messages in the visible list. They are removed so that
        // nothing of A is on screen when the finish decides whether the turn was answered.
        if (!c.onScreen)
            assistant().transcript()._messages = {};
        prepareTurn();
        logs.clear();
        store.store().faults().failNext(StoreOperation::Set, messagesPath(), StoreCode::Unavailable, 10);

        finish(QStringLiteral("The login screen is in place."));
        // Faults that were not used up would hit the reads and writes of the next case, so they
        // are dropped as soon as the finish is over.
        store.store().faults().clear();

        EXPECT_TRUE(logs.contains(QStringLiteral("ControllerAiAssistant._finishAgentStream: ")));
        EXPECT_TRUE(messageDocuments().isEmpty());
        // The status is read where the finish had to put it: in the visible list when A is shown,
        // in the cached transcript when it is not.
        const QList<MessageModel> transcript =
            c.onScreen ? assistant().transcript()._messages : cachedTranscriptOfA();
        ASSERT_FALSE(transcript.isEmpty());
        EXPECT_EQ(transcript.at(0).assistantDeliveryStatus, c.status);
        EXPECT_EQ(assistant().promptQueues()._isPromptQueueDrainBlocked(QStringLiteral("A")), c.queueBlocked);
        if (c.queueBlocked) {
            EXPECT_EQ(turn->record().composerError,
                      QStringLiteral("Could not finish the assistant response. Check your "
                                     "connection and try again."));
        }
        expectTurnEnded();
    }
}

// History keeps a reply of up to 200,000 characters whole: at three bytes a
// character about 600 KB, which one document still holds. With the
// baselines of the file the turn changed the reply outgrows its document and
// goes over overflow parts, which another machine reads back whole.
TEST_F(TurnFinishTest, A600KbReplyIsWrittenOverOverflowPartsAndReadBackWhole)
{
    // The sizes are exact: 21 characters before, 199,960 in the middle and 19 after make 200,000,
    // the longest reply kept whole. The middle character takes three bytes in UTF-8, so the reply
    // is 599,880 plus 40, or 599,920 bytes.
    const QString reply = QStringLiteral("Start of the report. ") + QString(199'960, QChar(0x754C))
                          + QStringLiteral(" End of the report.");
    ASSERT_LE(reply.size(), 200'000);
    ASSERT_GT(reply.toUtf8().size(), 599'900);
    const QString path = QStringLiteral("lib/screens/login.dart");
    // One byte a character, so this adds 400,000 bytes to the 599,920 of the reply: 999,920 bytes
    // of text for one message, before its other fields.
    const QString before = QString(400'000, QLatin1Char('b'));
    // Both steps are needed for the finish to store the baseline: the path must be marked as
    // written by the turn, and its text from before must be known.
    turn->markFilesApplied({path});
    turn->resetStreamBaselines({{path, before}});
    finish(reply);

    const QList<QVariantMap> docs = messageDocuments();
    EXPECT_GE(docs.size(), 2);
    QList<QVariantMap> primaries;
    for (const QVariantMap &doc : docs) {
        // One message may cover several documents, and the one without the overflow mark stands
        // for it. Counting those shows that the reply was split and not stored twice.
        if (!doc.value(QStringLiteral("isOverflowPart")).toBool())
            primaries << doc;
    }
    ASSERT_EQ(primaries.size(), 1);
    EXPECT_FALSE(primaries.at(0).value(QStringLiteral("overflowNextPartId")).toString().isEmpty());

    // Another machine reads the whole reply from the documents.
    const std::unique_ptr<ScopedEnv> otherHome = useOtherHome();
    ControllerAiAssistant &elsewhere = makeController();
    const QString messages = elsewhere.core()._messagesPathForChat(QStringLiteral("A")).value_or(QString());
    ASSERT_EQ(messages, messagesPath());
    // The loader is given just the primary document, so the full text can come back only if it
    // gets the parts from the store itself. The new controller runs with another home, which keeps
    // local state of the first one out of the result.
    const QList<MessageModel> stored = runTask(MessageFirestorePersistenceHelper::loadMessagesProgressive(
        messages, {}, MessageFirestorePersistenceHelper::sortPrimaryMessageDocsByCreatedAtDesc(primaries)));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.at(0).uid, kReplyId);
    EXPECT_EQ(stored.at(0).content, reply);
    EXPECT_EQ(stored.at(0).fileBaselines.value(path), before);
}

TEST_F(TurnFinishTest, AStopsSealAndThenTheRunsEndWriteOneDocument)
{
    const QString partial = QStringLiteral("Half of the login screen is built.");
    AiLiveReplyCheckpoints &checkpoints = runner().units().checkpoints;
    // Sealing returns true when it took the stream and false when the reply is sealed already. The
    // second call, with the same arguments, checks that a repeated stop does nothing.
    ASSERT_TRUE(checkpoints.sealInFlightStreamForUserInterrupt(QStringLiteral("A"), std::nullopt, kProjectId, partial));
    settleWrites();
    EXPECT_FALSE(
        checkpoints.sealInFlightStreamForUserInterrupt(QStringLiteral("A"), std::nullopt, kProjectId, partial));
    // The late text starts with the sealed one and is longer. In an ordinary merge it would
    // replace the stored text, so the unchanged document shows that the seal comes before that
    // rule.
    finish(partial + QStringLiteral(" The rest came after the stop."));

    const QList<QVariantMap> docs = messageDocuments();
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs.at(0).value(QStringLiteral("uid")).toString(), kReplyId);
    EXPECT_EQ(docs.at(0).value(QStringLiteral("content")).toString(), partial);
    ASSERT_TRUE(cachedMessage(kReplyId));
    EXPECT_EQ(cachedMessage(kReplyId)->content, partial);
    // A stopped reply offers no rating.
    EXPECT_TRUE(assistant().delivery()._feedbackSuppressedMessageIds.contains(kReplyId));
}

// A stop's seal keeps with the reply the texts from before its turn's edits
// of the files the turn wrote, as a finish does: the stored text carries no
// file texts, and the reply's cards are drawn again from these. A turn that
// wrote nothing stores none, also when it knew a file's text.
TEST_F(TurnFinishTest, AStopsSealStoresTheBeforeTextsOfTheFilesItsTurnWrote)
{
    const QString path = QStringLiteral("lib/login.dart");
    const QString before = QStringLiteral("class Login {}\n");
    struct Case {
        const char *name;
        bool wrote;
    };
    AiLiveReplyCheckpoints &checkpoints = runner().units().checkpoints;
    // The case name serves as the reply id too. Both replies end up in the same chat, and
    // different ids keep the second case from finding the document of the first.
    for (const Case &stop : {Case{"asst_run-wrote", true}, Case{"asst_run-wrote-nothing", false}}) {
        const QString id = QString::fromLatin1(stop.name);
        prepareTurn();
        turn->bindReplyId(id);
        turn->resetStreamBaselines({{path, before}});
        // Paths marked by the case before must not carry over, or the second case would count as
        // having written the file. The baseline stays known in both cases, so the marked path is
        // the one difference between them.
        turn->forgetAppliedFilePaths();
        if (stop.wrote)
            turn->markFilesApplied({path});
        ASSERT_TRUE(checkpoints.sealInFlightStreamForUserInterrupt(QStringLiteral("A"), std::nullopt, kProjectId,
                                                                   QStringLiteral("Half of the login screen is built.")))
            << stop.name;
        settleWrites();

        // A field that is not there reads as an empty string, the same as an empty baseline would.
        // The isEmpty check on the cached map below is what tells the two apart.
        const QString expected = stop.wrote ? before : QString();
        std::optional<QVariantMap> stored;
        for (const QVariantMap &doc : messageDocuments()) {
            if (doc.value(QStringLiteral("uid")).toString() == id)
                stored = doc;
        }
        ASSERT_TRUE(stored.has_value()) << stop.name;
        EXPECT_EQ(stored->value(QStringLiteral("fileBaselines")).toMap().value(path).toString(), expected) << stop.name;
        const std::optional<MessageModel> cached = cachedMessage(id);
        ASSERT_TRUE(cached.has_value()) << stop.name;
        EXPECT_EQ(cached->fileBaselines.value(path), expected) << stop.name;
        EXPECT_EQ(cached->fileBaselines.isEmpty(), !stop.wrote) << stop.name;
    }
}

// The outcome counts an edited file as changed while its AI diff waits for
// review, also when its text is back to what it was before the turn; a turn
// without edited files changed none.
TEST_F(TurnFinishTest, AnEditedFileWhoseReviewIsOpenCountsAsChangedInTheOutcome)
{
    // The outcome is kept on the chat's entry in this list, so chat A has to be in it. Otherwise
    // the lookup below finds no chat and gives nullopt.
    assistant().chat()._chats = {projectChat(QStringLiteral("A"))};
    // Goes through the list again on each call, because a finish may change the entry after an
    // earlier look.
    const auto outcomeOfA = [this]() -> std::optional<AiTurnOutcome> {
        for (const ChatSessionModel &chat : assistant().chat().chats()) {
            if (chat.uid == QStringLiteral("A"))
                return chat.lastTurnOutcome;
        }
        return std::nullopt;
    };

    finish(QStringLiteral("Nothing needed changing."));
    ASSERT_TRUE(outcomeOfA().has_value());
    EXPECT_FALSE(outcomeOfA()->filesChanged);

    prepareTurn();
    const QString path = QStringLiteral("lib/login.dart");
    assistant().editedFiles()._recordConversationEditedFile(QStringLiteral("A"), path);
    // The baseline is set to the file's present text, so comparing texts finds no change. The file
    // counts as changed just because it is recorded as edited and still has a baseline in the IDE.
    world.ide.baselines.insert(path, assistant().contentForPath(path));
    finish(QStringLiteral("The login screen is in place."));
    ASSERT_TRUE(outcomeOfA().has_value());
    EXPECT_TRUE(outcomeOfA()->filesChanged);
}

// The user message the turn marks as waiting for its baselines gets them
// stored with the transcript once the turn finishes, also in the store,
// where the message had no document of its own yet.
TEST_F(TurnFinishTest, AUserMessageWaitingForItsBaselinesGetsThemStoredWhenItsTurnFinishes)
{
    const QMap<QString, QString> baselines{{QStringLiteral("lib/login.dart"), QStringLiteral("class Login {}")}};
    userTurn.fileBaselines = baselines;
    AiChatMessageSnapshotCache::instance().put(QStringLiteral("A"), {userTurn});
    // Marks the message before the run starts. The finish stores its baselines and then clears the
    // mark, which is checked at the end so that a later turn does not flush the same message
    // again.
    turn->awaitBaselineFlush(userTurn.uid);
    scriptRun(QStringLiteral("run-F1"),
              {R"({"seq":1,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":"The login screen is in place."}]}}})",
               R"({"seq":2,"event":"done","payload":{"status":"finished","runId":"run-F1"}})"});
    runTurnForA();

    std::optional<QVariantMap> stored;
    for (const QVariantMap &doc : messageDocuments()) {
        if (doc.value(QStringLiteral("uid")).toString() == userTurn.uid)
            stored = doc;
    }
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->value(QStringLiteral("content")).toString(), userTurn.content);
    const QVariantMap storedBaselines = stored->value(QStringLiteral("fileBaselines")).toMap();
    ASSERT_EQ(storedBaselines.size(), 1);
    EXPECT_EQ(storedBaselines.value(QStringLiteral("lib/login.dart")).toString(), QStringLiteral("class Login {}"));
    // Answered: the waiting mark is gone from the store too.
    EXPECT_FALSE(stored->contains(QStringLiteral("assistantDeliveryStatus")));
    EXPECT_FALSE(turn->record().pendingBaselineFlushUserMessageId.has_value());
    const std::optional<MessageModel> cached = cachedMessage(userTurn.uid);
    ASSERT_TRUE(cached.has_value());
    EXPECT_EQ(cached->fileBaselines, baselines);
}

// The IDE raises its disk revision a while after the last write it heard
// of; a turn's end has it raise it at once, so that the editors and the
// explorer show what the turn wrote. Also when a step of the finish fails:
// here the store refuses the reply's document.
TEST_F(TurnFinishTest, TheTurnsEndHasTheIdeShowItsDiskWritesAtOnceAlsoWhenAFinishStepFails)
{
    const struct {
        const char *name;
        QString runId;
        bool refused;
    } cases[] = {
        {"the reply is stored", QStringLiteral("run-R1"), false},
        {"the store refuses the reply", QStringLiteral("run-R2"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AiChatMessageSnapshotCache::instance().put(QStringLiteral("A"), {userTurn});
        prepareTurn();
        world.ide.diskRevisionFlushes = 0;
        logs.clear();
        const QString replyId = QStringLiteral("asst_") + c.runId;
        if (c.refused) {
            // The fault names the reply's own document and not the whole collection, so writes of
            // other messages still go through. The two cases also use different run ids, so a
            // reply stored by the first cannot pass for the second's.
            store.store().faults().failNext(StoreOperation::Set, messagesPath() + QLatin1Char('/') + replyId,
                                            StoreCode::Unavailable, 10);
        }
        scriptRun(c.runId,
                  {R"({"seq":1,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":"The login screen is in place."}]}}})",
                   R"({"seq":2,"event":"done","payload":{"status":"finished","runId":")" + c.runId.toUtf8() + R"("}})"});
        runTurnForA();
        store.store().faults().clear();

        bool stored = false;
        for (const QVariantMap &doc : messageDocuments())
            stored = stored || doc.value(QStringLiteral("uid")).toString() == replyId;
        EXPECT_EQ(stored, !c.refused);
        EXPECT_EQ(logs.contains(QStringLiteral("ControllerAiAssistant._finishAgentStream: ")), c.refused);
        // Exactly one: zero would mean that the end of the turn skipped the request, and two that
        // it was made both by a failing step and by the clean-up after it.
        EXPECT_EQ(world.ide.diskRevisionFlushes, 1);
        EXPECT_FALSE(assistant().core().isTurnBusy(QStringLiteral("A")));
    }
}

// A turn that may write the project saves what version history holds
// unsaved with its own changes, also when its reply did not succeed and it
// changed nothing itself; version history that cannot answer holds nothing.
TEST_F(TurnFinishTest, UnsavedEditsInVersionHistoryAreSavedWithTheTurnAndAnUnreadableHistoryHoldsNone)
{
    int shares = 0;
    const AiProjectCoordinator::Hooks saved = AiProjectCoordinator::installedHooks();
    // The first hook answers true so that sharing is possible at all. The second stands in for the
    // save itself: it counts the call and returns no value.
    AiProjectCoordinator::install({[] { return true; }, [&shares]() -> QCoro::Task<std::optional<QString>> {
                                       ++shares;
                                       co_return std::nullopt;
                                   }});
    const struct {
        const char *name;
        bool gitEdits;
        bool unreadable;
        int shares;
    } cases[] = {
        {"unsaved edits", true, false, 1},
        {"no unsaved edits", false, false, 0},
        {"history cannot answer", true, true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each controller's coordinator takes the hooks when it is made.
        ControllerAiAssistant &fresh = makeController();
        AiChatMessageSnapshotCache::instance().put(QStringLiteral("A"), {userTurn});
        world.gitLocalEdits = c.gitEdits;
        world.gitUnreadable = c.unreadable;
        shares = 0;
        fresh.delivery()._resetTurnFinishGuards(QStringLiteral("A"));
        const std::shared_ptr<TurnSession> session = fresh.core().ensureTurnSession(QStringLiteral("A"));
        session->pinProjectId(kProjectId);
        session->bindPrompt(userTurn.uid);
        session->setActiveTurn(true);
        session->setStreaming(true);
        // Agent mode is what makes this a turn that may write the project. The turn's text is
        // finished with the flag false further down, so a save here cannot depend on the reply
        // having succeeded.
        session->routeAgentMode(AiAgentMode::agent);
        AiAssistantCursorStream &stream = dynamic_cast<AiAssistantCursorStream &>(fresh.turnRunner());
        std::function<QCoro::Task<void>(TurnScope)> body = [&stream](TurnScope scope) {
            return stream._finishAgentStream(std::move(scope), kProjectId, QStringLiteral("Part of it is done."), false);
        };
        auto out = observe(fresh.core()._runWithTurn<void>(QStringLiteral("A"), std::move(body)));
        drain(out, 1000);
        ASSERT_TRUE(out->done);
        ASSERT_FALSE(out->error) << failureOf(out).toStdString();
        settleWrites();
        EXPECT_EQ(shares, c.shares);
        EXPECT_FALSE(fresh.core().isTurnBusy(QStringLiteral("A")));
        destroyController(fresh);
    }
    world.gitLocalEdits = false;
    world.gitUnreadable = false;
    // The hooks are set for the whole program and count into a local variable of this test, so the
    // earlier ones are put back before that variable goes away.
    AiProjectCoordinator::install(saved);
}

TEST_F(TurnFinishTest, ARunWithoutAnyReplyFailsItsTurnAsAnEmptyReply)
{
    // The run reports that it finished, yet no message event came before. The turn fails all the
    // same, as the status alone does not make an answer. The raw reason is kept apart from the
    // sentence shown to the user.
    scriptRun(QStringLiteral("run-E1"), {R"({"seq":1,"event":"done","payload":{"status":"finished","runId":"run-E1"}})"});
    runTurnForA();

    EXPECT_EQ(turn->record().composerErrorRaw, QStringLiteral("empty response"));
    EXPECT_EQ(turn->record().composerError, QStringLiteral("The assistant returned an empty reply. Tap Retry."));
    EXPECT_TRUE(messageDocuments().isEmpty());
    const QList<MessageModel> cached = cachedTranscriptOfA();
    ASSERT_EQ(cached.size(), 1);
    EXPECT_EQ(cached.at(0).assistantDeliveryStatus, MessageAssistantDeliveryStatus::failed);
    EXPECT_TRUE(assistant().promptQueues()._isPromptQueueDrainBlocked(QStringLiteral("A")));
    EXPECT_FALSE(assistant().core().isTurnBusy(QStringLiteral("A")));
}

// The local stream let go of a run the cloud goes on with: this machine's
// part of the turn ends, nothing is sealed or failed, and the user message
// waits for the cloud's reply.
TEST_F(TurnFinishTest, ARunLeftToTheCloudEndsItsTurnWithoutReplyOrFailure)
{
    scriptRun(QStringLiteral("run-D1"),
              {R"({"seq":1,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":"Working on it."}]}}})",
               R"({"seq":2,"event":"done","payload":{"status":"finished","runId":"run-D1"}})"});
    // The app is quitting while the run streams: the project machine keeps it.
    QObject context;
    // The flag is raised once text has arrived in the buffer, so the stream is let go in the
    // middle and not before its start. The local context object ends the connection when the test
    // returns.
    QObject::connect(&assistant(), &ChangeNotifier::changed, &context, [this] {
        if (!turn->record().streamingLegBuffer.isEmpty())
            assistant().turnStop()._keepCloudTurnOnQuit = true;
    });
    runTurnForA();
    // Makes sure that the listener really fired. If the flag had stayed down, the run would have
    // ended as an ordinary reply and the checks below would fail for a misleading reason.
    ASSERT_TRUE(assistant().turnStop()._keepCloudTurnOnQuit);
    assistant().turnStop()._keepCloudTurnOnQuit = false;

    EXPECT_TRUE(messageDocuments().isEmpty());
    const QList<MessageModel> cached = cachedTranscriptOfA();
    ASSERT_EQ(cached.size(), 1);
    EXPECT_EQ(cached.at(0).assistantDeliveryStatus, MessageAssistantDeliveryStatus::pending);
    EXPECT_EQ(turn->record().composerError, std::nullopt);
    EXPECT_FALSE(assistant().core()._isAssistantReplySealed(QStringLiteral("A")));
    EXPECT_FALSE(assistant().promptQueues()._isPromptQueueDrainBlocked(QStringLiteral("A")));
    EXPECT_FALSE(assistant().core().isTurnBusy(QStringLiteral("A")));
}

TEST_F(TurnFinishTest, TheFinishShowsItsPhaseOnTheLiveRow)
{
    const struct {
        const char *name;
        bool orchestration;
        QString phase;
    } cases[] = {
        {"orchestration steps", true, QStringLiteral("LLM critic review\u2026")},
        {"plain reply", false, QStringLiteral("Finishing\u2026")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        showChatA();
        AiChatMessageSnapshotCache::instance().put(QStringLiteral("A"), {userTurn});
        prepareTurn();
        turn->drawOrchestrationSteps(c.orchestration);
        // Labels are collected while the finish runs, because the last step clears them and
        // nothing could be read afterwards. The connection is made after prepareTurn, and the
        // exact comparison below also fails if the earlier "Executing" label is still announced.
        QStringList seen;
        QObject context;
        QObject::connect(&assistant().streamSurface(), &ChangeNotifier::changed, &context, [this, &seen] {
            const QString label = turn->record().cachedStreamingStatusLabel.value_or(QString());
            if (!label.isEmpty() && !seen.contains(label))
                seen << label;
        });
        finish(QStringLiteral("The login screen is in place."));
        EXPECT_EQ(seen, QStringList{c.phase});
        // Once finished the row shows no phase any more.
        EXPECT_FALSE(turn->record().cachedStreamingStatusLabel);
    }
}

namespace {

// Where a reply's prose stands once its row is drawn: the commentary blocks
// of the work log and the summary under it, counted only when shown.
int finishedRowProseShown(QWidget *row, const QString &prose)
{
    int shown = 0;
    for (const AiCommentaryBlockWidget *block : row->findChildren<AiCommentaryBlockWidget *>())
        shown += block->isVisibleTo(row) && block->shownText().contains(prose) ? 1 : 0;
    for (const AiMarkdownSummaryWidget *summary : row->findChildren<AiMarkdownSummaryWidget *>())
        shown += summary->isVisibleTo(row) && summary->markdown().contains(prose) ? 1 : 0;
    return shown;
}

// The agent's reply, sent one word at a time as the gateway streams it.
QList<QByteArray> finishedRowWordEvents(const QString &runId, const QString &reply, int firstSeq)
{
    QList<QByteArray> events;
    int seq = firstSeq;
    const QStringList words = reply.split(QLatin1Char(' '));
    for (qsizetype i = 0; i < words.size(); ++i) {
        // Splitting removes the spaces, so each word but the first gets its own back in front.
        // Joined again, "a b c" arrives as "a", " b" and " c", with line breaks left inside the
        // pieces.
        const QString piece = (i ? QStringLiteral(" ") : QString()) + words.at(i);
        const QByteArray quoted =
            QJsonDocument(QJsonObject{{QStringLiteral("t"), piece}}).toJson(QJsonDocument::Compact).mid(5);
        events << R"({"seq":)" + QByteArray::number(seq++) +
                      R"(,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":)" +
                      quoted.left(quoted.size() - 1) + R"(}]}}})";
    }
    events << R"({"seq":)" + QByteArray::number(seq) + R"(,"event":"done","payload":{"status":"finished","runId":")" +
                  runId.toUtf8() + R"(","durationMs":5400}})";
    return events;
}

} // namespace

// A turn streams its reply word by word, after reading and writing a file or
// on its own: the finished row shows the reply's closing prose once (under
// the work log, whether the log is closed or opened), while prose the reply
// wrote before a block of its own stays in the opened log.
TEST_F(TurnFinishTest, AStreamedReplyIsShownOnceOnItsFinishedRowWithTheWorkLogOpenOrClosed)
{
    const QString greeting = QStringLiteral("The entry point now builds its greeting through `greeting()` and gains a "
                                            "small `shout` helper.");
    const QString withDiagram = QStringLiteral("Here is how the greeting flows.\n\n```mermaid\ngraph TD\n  A[main] --> "
                                               "B[greeting]\n```\n\nSay the word and I will add a test next.");
    // Numbered 3 to 7, between the two opening events and the words that start at 8. The write is
    // sent twice under one call id, first with part of the contents and then with the full text,
    // as a tool call grows while it runs.
    const QList<QByteArray> toolCalls = {
        R"({"seq":3,"event":"message","payload":{"type":"thinking","text":"Reading the entry point."}})",
        R"({"seq":4,"event":"message","payload":{"type":"tool_call","name":"read","status":"running","call_id":"m1","args":{"path":"lib/main.dart"}}})",
        R"({"seq":5,"event":"message","payload":{"type":"tool_call","name":"read","status":"completed","call_id":"m1","args":{"path":"lib/main.dart"}}})",
        R"({"seq":6,"event":"message","payload":{"type":"tool_call","name":"write","status":"running","call_id":"m2","args":{"path":"lib/main.dart","contents":"void main() {\n"}}})",
        R"({"seq":7,"event":"message","payload":{"type":"tool_call","name":"write","status":"completed","call_id":"m2","args":{"path":"lib/main.dart","contents":"import 'greeting.dart';\n\nvoid main() {\n  print(greeting('world'));\n}\n"}}})",
    };
    const struct {
        const char *name;
        QString runId;
        bool tools;
        QString reply;
        QString closing;
        QString opening;
    } cases[] = {
        {"after tool calls", QStringLiteral("run-W1"), true, greeting, QStringLiteral("gains a small"), QString()},
        {"prose only", QStringLiteral("run-W2"), false, greeting, QStringLiteral("gains a small"), QString()},
        {"prose around a diagram", QStringLiteral("run-W3"), true, withDiagram, QStringLiteral("add a test next"),
         QStringLiteral("how the greeting flows")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AiChatMessageSnapshotCache::instance().put(QStringLiteral("A"), {userTurn});
        prepareTurn();
        showChatA();
        QList<QByteArray> events = {
            R"({"seq":1,"event":"agent","payload":{"agentId":"agent-W"}})",
            R"({"seq":2,"event":"run","payload":{"runId":")" + c.runId.toUtf8() + R"("}})",
        };
        if (c.tools)
            events << toolCalls;
        events << finishedRowWordEvents(c.runId, c.reply, 8);
        scriptRun(c.runId, events);
        runTurnForA();

        const std::optional<MessageModel> stored = cachedMessage(QStringLiteral("asst_") + c.runId);
        ASSERT_TRUE(stored);
        // Looked up by id and content together, so this finds the display sealed for exactly the
        // stored text. A display filed under a different text would not be found, and the row
        // would not be what the finish left.
        const std::optional<ParsedAiChatDisplay> display =
            AiMessageDisplayCache::instance().peek(stored->uid, stored->content);
        ASSERT_TRUE(display);
        AiAssistantMessageBodyInputs inputs;
        inputs.message = *stored;
        inputs.display = std::make_shared<const ParsedAiChatDisplay>(*display);
        AiAssistantMessageBody row(inputs);
        row.resize(420, 1600);
        row.show();
        pumpFrames(3);
        // Checked with the log still closed: the closing prose must be readable without opening
        // anything, so the one place it is shown is the summary.
        EXPECT_EQ(finishedRowProseShown(&row, c.closing), 1);

        auto *log = row.findChild<AiCollapsibleActivityLogWidget *>();
        // Without tool calls there is nothing to log, so the row has no log widget at all and the
        // steps that open it do not apply.
        if (!c.tools) {
            EXPECT_EQ(log, nullptr);
            continue;
        }
        ASSERT_NE(log, nullptr);
        ASSERT_TRUE(log->isCollapsed());
        QTest::mouseClick(log->header(), Qt::LeftButton);
        // The opened log lays its timeline out over a few frames; on a busy
        // machine more than three.
        ASSERT_TRUE(pumpUntil([&] { return log->timeline() && !log->timeline()->shownTimeline().isEmpty(); }));
        pumpFrames(3);
        ASSERT_FALSE(log->isCollapsed());
        EXPECT_EQ(finishedRowProseShown(&row, c.closing), 1);
        if (!c.opening.isEmpty()) {
            EXPECT_EQ(finishedRowProseShown(&row, c.opening), 1);
        }
        ASSERT_NE(log->timeline(), nullptr);
        QList<AiChatTimelineKind> kinds;
        for (const AiChatTimelineItemPtr &item : log->timeline()->shownTimeline())
            kinds << item->kind();
        // The log holds commentary only in the diagram case, whose first paragraph comes before a
        // block of its own. In the other tool case the whole prose is the summary, and a
        // commentary entry would show it a second time.
        EXPECT_EQ(kinds.contains(AiChatTimelineKind::commentary), !c.opening.isEmpty());
        EXPECT_TRUE(kinds.contains(AiChatTimelineKind::thinking));
        EXPECT_TRUE(kinds.contains(AiChatTimelineKind::activities));
    }
}

// On a loaded machine the live parse of the reply's first words can land
// after the patches of its later blocks and take them back out. The finished
// row is sealed from the whole streamed reply all the same: its prose before
// the diagram and the diagram stay in the work log.
TEST_F(TurnFinishTest, ALiveDisplayLeftByAParseOfTheFirstWordsIsSealedWithTheWholeReply)
{
    const QString reply = QStringLiteral("Here is how the greeting flows.\n\n```mermaid\ngraph TD\n  A[main] --> "
                                         "B[greeting]\n```\n\nSay the word and I will add a test next.");
    const QString firstWords = QStringLiteral("\n```orvane-thinking\nReading the entry point.");
    prepareTurn();
    // The buffer gets the full stream: the thinking block, its closing fence and the whole reply.
    // The display set below comes from the opening alone, where the fence is still open, so the
    // two disagree as they do after a late parse.
    turn->appendStreamingChunk(firstWords + QStringLiteral("\n```\n\n") + reply);
    AiStreamDisplayParseRequest early;
    early.content = firstWords;
    early.isStreaming = true;
    turn->replaceStreamDisplay(parseAiChatDisplayForStream(early).display);
    // Records which text the display was parsed from. It is shorter than the buffer, which is how
    // the finish can tell that the display is behind and has to be made again from the whole
    // stream.
    turn->noteStreamDisplayParsed(firstWords);
    // The stale display must hold something. With an empty one the finish would have to parse the
    // reply anyway, and the test would not show that a filled but outdated display is replaced.
    ASSERT_FALSE(turn->streamDisplay()->timeline.isEmpty());

    finish(reply);

    const std::optional<MessageModel> stored = cachedMessage(kReplyId);
    ASSERT_TRUE(stored);
    const std::optional<ParsedAiChatDisplay> sealed = AiMessageDisplayCache::instance().peek(stored->uid, stored->content);
    ASSERT_TRUE(sealed);
    QStringList commentary;
    QStringList diagrams;
    for (const AiChatTimelineItemPtr &item : sealed->timeline) {
        if (const auto *prose = item->as<AiChatTimelineCommentary>())
            commentary << prose->text.trimmed();
        if (const auto *diagram = item->as<AiChatTimelineMermaid>())
            diagrams << diagram->source.trimmed();
    }
    // The three parts of the reply go to three places: the paragraph before the diagram to the
    // log, the diagram to an entry of its own, and the paragraph after it to the summary.
    // Comparing whole lists also rules out a second copy.
    EXPECT_EQ(commentary, QStringList{QStringLiteral("Here is how the greeting flows.")});
    EXPECT_EQ(diagrams, QStringList{QStringLiteral("graph TD\n  A[main] --> B[greeting]")});
    EXPECT_EQ(sealed->summaryText.trimmed(), QStringLiteral("Say the word and I will add a test next."));
}

// The finished row drops only the live display's closing commentary, and
// only when its summary repeats that prose: prose between actions, a summary
// under its own heading and a row without a summary keep their commentary.
TEST(FinishedRowStandInTest, OnlyTheClosingProseThatTheSummaryRepeatsLeavesTheWorkLog)
{
    const QString closing = QStringLiteral("The form now checks the e-mail.");
    const QString between = QStringLiteral("Now the form itself.");
    const auto read = [] {
        AiExploreActivity explore;
        explore.kind = AiExploreKind::fileRead;
        explore.target = QStringLiteral("lib/login.dart");
        return makeTimelineItem(AiChatTimelineActivities{{AiActivityItem::ofExplore(explore)}});
    };
    const auto commentary = [](const QString &text, bool live) {
        return makeTimelineItem(AiChatTimelineCommentary{text, live});
    };
    const auto commentaries = [](const AiChatTimeline &timeline) {
        QStringList texts;
        for (const AiChatTimelineItemPtr &item : timeline) {
            if (const auto *c = item->as<AiChatTimelineCommentary>())
                texts << c->text;
        }
        return texts;
    };
    const struct {
        const char *name;
        bool closingIsLive;
        QString summary;
        QString content;
        QStringList kept;
    } cases[] = {
        {"the summary repeats the closing prose", true, closing, closing, {between}},
        {"no summary shows", true, QString(), closing, {between, closing}},
        {"a summary under its own heading", true, QStringLiteral("Added e-mail checks."),
         closing + QStringLiteral("\n\n## User-facing summary\n\nAdded e-mail checks."), {between, closing}},
        {"the last commentary was not the live tail", false, closing, closing, {between, closing}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ParsedAiChatDisplay live;
        live.isStreaming = true;
        live.timeline = {read(), commentary(between, false), read(), commentary(closing, c.closingIsLive)};
        ParsedAiChatDisplay shown = AiAssistantCursorStream::_sealedDisplayFromLiveStream(live);
        shown.summaryText = c.summary;
        const ParsedAiChatDisplay row = AiAssistantCursorStream::_withoutClosingProseStandIn(live, shown, c.content);
        EXPECT_EQ(commentaries(row.timeline), c.kept);
        // The two reads must survive as well. In the first case one commentary is kept, so three
        // entries remain; in the others both are kept, which makes four.
        EXPECT_EQ(row.timeline.size(), 2 + c.kept.size());
        EXPECT_EQ(row.summaryText, c.summary);
    }
}

// A file the user saved before the turn: the agent's write replaces one of
// its lines. The finished row's card measures that write against the saved
// text, so that opening it reviews the change rather than finding none.
TEST_F(TurnFinishTest, TheFinishedRowsCardHoldsTheFileAsItWasBeforeTheTurn)
{
    const QString path = QStringLiteral("lib/main.dart");
    const QString saved = QStringLiteral("void main() {\n  print('mine');\n}\n");
    // The saved text has to be in place before the turn begins, since it is what the turn must
    // take as the state from before. It differs from the agent's text in one line, print('mine')
    // against print('tidy').
    assistant().updateFileContentLocal(saved, path);
    const QString runId = QStringLiteral("run-S1");
    prepareTurn();
    showChatA();
    QList<QByteArray> events = {
        R"({"seq":1,"event":"agent","payload":{"agentId":"agent-S"}})",
        R"({"seq":2,"event":"run","payload":{"runId":"run-S1"}})",
        R"({"seq":3,"event":"message","payload":{"type":"tool_call","name":"write","status":"running","call_id":"s1","args":{"path":"lib/main.dart","contents":"void main() {\n"}}})",
        R"({"seq":4,"event":"message","payload":{"type":"tool_call","name":"write","status":"completed","call_id":"s1","args":{"path":"lib/main.dart","contents":"void main() {\n  print('tidy');\n}\n"}}})",
    };
    events << finishedRowWordEvents(runId, QStringLiteral("The greeting is tidier now."), 5);
    scriptRun(runId, events);
    runTurnForA();

    const std::optional<MessageModel> stored = cachedMessage(QStringLiteral("asst_") + runId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->fileBaselines.value(path), saved);
    const std::optional<ParsedAiChatDisplay> display =
        AiMessageDisplayCache::instance().peek(stored->uid, stored->content);
    ASSERT_TRUE(display);
    // A write can appear both in the flat activity list and in a timeline group, and a card may be
    // opened from either, so both are gathered before the old text is checked.
    QList<AiActivityItemPtr> items = display->activities;
    for (const AiChatTimelineItemPtr &entry : display->timeline) {
        if (const AiChatTimelineActivities *group = entry->as<AiChatTimelineActivities>())
            items << group->items;
    }
    int cards = 0;
    for (const AiActivityItemPtr &item : items) {
        if (!item->fileDiff() || item->fileDiff()->pathHint != path)
            continue;
        ++cards;
        EXPECT_EQ(item->fileDiff()->oldContent, std::optional<QString>(saved));
    }
    // Guards against a loop that checked nothing: with no card found, the comparisons above would
    // pass without having run.
    EXPECT_GE(cards, 2);
}
