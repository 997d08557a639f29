/*
 * Checks when a reply may be rated, what record a rating writes and why a rating is refused. The
 * fixture puts chat A on screen, writes messages straight into the transcript and then calls the
 * controller, so a test reads its outcome from the returned answer and from the document in the
 * store. An empty answer means the rating was stored; a string is the sentence of the refusal.
 * Locks, suppressed replies, delivery errors and plan bodies sit in the delivery part, and several
 * tests set or clear them directly to isolate one condition. The last test uses the same setup for
 * the checklist of a plan, which one message of the chat owns.
 */
#include "app/ai/controller/ai_assistant_questions.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_send.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/markup/ai_ask_bridge_helper.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/platform/backend/store_fault_hook.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/held_thread_pool.h"
#include "tests/fixtures/task_runner.h"

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kFeedbackChat = QStringLiteral("A");
// Expected word for word from two routes: the lock this client keeps, and the record another
// client left in the store.
const QString kAlreadyRated = QStringLiteral("Feedback was already submitted for this response.");
// The wording matters: a reply that only announces a next step is treated as narration and gets no
// rating row, so this text has to read as finished work.
const QString kFinishedReply = QStringLiteral("I added the login screen and linked it from the home page.");

MessageModel feedbackMessage(const QString &id, MessageRole role, const QString &content)
{
    return AssistantFixture::chatMessage(id, role, content, kFeedbackChat);
}

// The path depends on the message id alone, so r1 gives AI/agent/feedback/r1 for each client. That
// is why a rating from elsewhere can block this one.
QString feedbackPath(const QString &messageId)
{
    return QStringLiteral("AI/agent/feedback/") + messageId;
}

// Gives a reply that ends in a question. The id q1 matters, because an answer is found again under
// a key made from the message id and the question id.
QString questionFence()
{
    AiQuestionPrompt question;
    question.id = QStringLiteral("q1");
    question.prompt = QStringLiteral("Which colour?");
    question.options = {AiQuestionOption{QStringLiteral("red"), QStringLiteral("Red"), std::nullopt, false}};
    return QStringLiteral("Pick a colour for the header.\n\n") + AiAskBridgeHelper::fence(question);
}

// Chat A on screen with one finished exchange: u1 asked, r1 answered.
class ResponseFeedbackTest : public AssistantFixture {
public:
    // Only selects the chat. The messages come from load or loadExchange, which a test has to call
    // itself.
    ResponseFeedbackTest() { selectChat(assistant(), kFeedbackChat); }

    AiAssistantDelivery &delivery() { return assistant().delivery(); }

    // Takes the controller as an argument so that a second one, made inside a test, can be filled
    // the same way as the fixture's own.
    static void load(ControllerAiAssistant &controller, const QList<MessageModel> &messages)
    {
        AiAssistantTranscript &transcript = controller.transcript();
        transcript._messages = messages;
        // The list is replaced behind the transcript's back, so the revision has to rise with it;
        // otherwise whatever compares revisions would take the new messages for the old ones.
        transcript._transcriptRevision += 1;
    }
    void load(const QList<MessageModel> &messages) { load(assistant(), messages); }

    // The order carries meaning: a reply belongs to the user message before it, which is how u1
    // ends up as the userMessageId in the record of r1.
    static QList<MessageModel> exchange(const QString &reply = kFinishedReply)
    {
        return {feedbackMessage(QStringLiteral("u1"), MessageRole::user, QStringLiteral("Add a login screen")),
                feedbackMessage(QStringLiteral("r1"), MessageRole::assistant, reply)};
    }

    void loadExchange(const QString &reply = kFinishedReply)
    {
        load(exchange(reply));
    }

    // Runs the task to its end, so the store can be read as soon as this returns. The controller
    // takes the comment before the rating, the reverse of the order here.
    std::optional<QString> submit(const QString &messageId, AiResponseFeedbackRating rating,
                                  const std::optional<QString> &comment = std::nullopt)
    {
        return runTask(assistant().submitResponseFeedback(messageId, comment, rating));
    }
};

TEST_F(ResponseFeedbackTest, ARatingIsStoredOnceAndTheSecondNeverReachesTheStore)
{
    // Longer than the 500 characters a summary keeps, so that the cut shows in the stored record.
    const QString longReply = QString(600, QLatin1Char('w'));
    loadExchange(longReply);
    ASSERT_TRUE(assistant().shouldShowResponseFeedback(QStringLiteral("r1")));

    // The spaces around the comment are there to be trimmed: the record below holds just the two
    // words.
    EXPECT_EQ(submit(QStringLiteral("r1"), AiResponseFeedbackRating::like, QStringLiteral("  Works well  ")),
              std::nullopt);
    const std::optional<QVariantMap> stored = store.read(feedbackPath(QStringLiteral("r1")));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value(QStringLiteral("type")).toString(), QStringLiteral("prompt_response"));
    EXPECT_EQ(stored->value(QStringLiteral("userUid")).toString(), kUserId);
    // Rating and comment are nested one level down, while the ids and the mode stand at the top
    // level of the record.
    const QVariantMap feedback = stored->value(QStringLiteral("feedback")).toMap();
    EXPECT_EQ(feedback.value(QStringLiteral("rating")).toString(), QStringLiteral("like"));
    EXPECT_EQ(feedback.value(QStringLiteral("comment")).toString(), QStringLiteral("Works well"));
    EXPECT_EQ(stored->value(QStringLiteral("messageId")).toString(), QStringLiteral("r1"));
    EXPECT_EQ(stored->value(QStringLiteral("userMessageId")).toString(), QStringLiteral("u1"));
    EXPECT_EQ(stored->value(QStringLiteral("chatId")).toString(), kFeedbackChat);
    EXPECT_EQ(stored->value(QStringLiteral("projectId")).toString(), kProjectId);
    EXPECT_EQ(stored->value(QStringLiteral("agentMode")).toString(), QStringLiteral("auto"));
    EXPECT_FALSE(stored->value(QStringLiteral("hadFileChanges")).toBool());
    // 600 characters come back as the first 500 plus one ellipsis character, 501 in all.
    EXPECT_EQ(stored->value(QStringLiteral("responseSummary")).toString(),
              QString(500, QLatin1Char('w')) + QChar(0x2026));
    // The successful save locks the reply at once, with no look-up in between.
    EXPECT_FALSE(assistant().shouldShowResponseFeedback(QStringLiteral("r1")));

    // Any read or write of the record would use up one of these failures.
    StoreFaultHook &faults = store.store().faults();
    // Reads and writes are both armed, since a refusal that came from the store would have to read
    // the record first.
    faults.failNext(StoreOperation::Get, feedbackPath(QStringLiteral("r1")), StoreCode::Unavailable);
    faults.failNext(StoreOperation::Commit, feedbackPath(QStringLiteral("r1")), StoreCode::Unavailable);
    EXPECT_EQ(submit(QStringLiteral("r1"), AiResponseFeedbackRating::dislike), kAlreadyRated);
    // Both failures are still waiting, so the lock alone answered the second rating.
    EXPECT_EQ(faults.pendingCount(), 2);
    // Disarmed before the test reads the same path itself.
    faults.clear();
    EXPECT_EQ(store.read(feedbackPath(QStringLiteral("r1")))
                  ->value(QStringLiteral("feedback"))
                  .toMap()
                  .value(QStringLiteral("rating"))
                  .toString(),
              QStringLiteral("like"));
}

// The chat's window may close while the rating is on its way: it is stored
// all the same, and nothing of the gone controller is touched.
TEST_F(ResponseFeedbackTest, ARatingSentAsTheWindowClosesIsStillStored)
{
    // A controller of its own, so that it can be destroyed while the fixture's assistant lives on.
    ControllerAiAssistant &leaving = makeController();
    selectChat(leaving, kFeedbackChat);
    load(leaving, exchange());
    // Has to be held before the rating is sent; with a free worker the parse could finish before
    // the window closes and the test would show nothing.
    auto worker = std::make_unique<HeldThreadPool>();
    // Observed instead of run to its end, because the task cannot finish while the worker is held.
    auto out = observe(leaving.submitResponseFeedback(QStringLiteral("r1"), std::nullopt,
                                                      AiResponseFeedbackRating::like));
    // Lets the task advance to the point where it waits for the parse.
    pumpFrames();
    ASSERT_FALSE(out->done) << "the reply's parse waits for the held worker";

    // The controller goes first and the worker is released afterwards, so everything after the
    // parse runs without a controller. The other way round this would be an ordinary rating.
    destroyController(leaving);
    worker.reset();
    ASSERT_TRUE(pumpUntil([&out] { return out->done; }));
    ASSERT_FALSE(out->error) << failureOf(out).toStdString();
    // Two optionals are nested here: the outer one says the task delivered a value, the inner one
    // is empty because there was no refusal.
    EXPECT_EQ(*out->value, std::nullopt);
    const std::optional<QVariantMap> stored = store.read(feedbackPath(QStringLiteral("r1")));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value(QStringLiteral("feedback")).toMap().value(QStringLiteral("rating")).toString(),
              QStringLiteral("like"));
}

TEST_F(ResponseFeedbackTest, ARatingFromAnotherClientLocksTheReply)
{
    loadExchange();
    // The user's other client wrote it, as this one writes its own.
    store.put(feedbackPath(QStringLiteral("r1")),
              {{QStringLiteral("messageId"), QStringLiteral("r1")},
               {QStringLiteral("userUid"), kUserId},
               {QStringLiteral("feedback"), QVariantMap{{QStringLiteral("rating"), QStringLiteral("dislike")}}}});

    // The look-up finds the record and turns it into a lock, which hides the row before the user
    // tries to rate.
    runTask(assistant().prefetchResponseFeedbackStatus(QStringLiteral("r1")));
    EXPECT_FALSE(assistant().shouldShowResponseFeedback(QStringLiteral("r1")));
    // A reply that turned out to be rated is held by the lock alone and does not stay among the
    // prefetched ids.
    EXPECT_TRUE(delivery()._feedbackPrefetchedMessageIds.isEmpty());

    // Without the look-up the store's own check refuses the second rating.
    delivery()._feedbackLockedMessageIds.clear();
    ASSERT_TRUE(assistant().shouldShowResponseFeedback(QStringLiteral("r1"))) << "only the lock hid it";
    // The new rating differs from the stored one, so an overwrite would show in the last check.
    EXPECT_EQ(submit(QStringLiteral("r1"), AiResponseFeedbackRating::like), kAlreadyRated);
    EXPECT_FALSE(assistant().shouldShowResponseFeedback(QStringLiteral("r1"))) << "the refusal locks the reply";
    EXPECT_EQ(store.read(feedbackPath(QStringLiteral("r1")))
                  ->value(QStringLiteral("feedback"))
                  .toMap()
                  .value(QStringLiteral("rating"))
                  .toString(),
              QStringLiteral("dislike"));
}

TEST_F(ResponseFeedbackTest, AFailedSaveLeavesTheRowOfferedAndATryAgainStores)
{
    loadExchange();
    // Two commits in a row fail, so a single repeat inside the same submission would not rescue
    // the save.
    store.store().faults().failNext(StoreOperation::Commit, feedbackPath(QStringLiteral("r1")),
                                    StoreCode::Unavailable, 2);
    EXPECT_EQ(submit(QStringLiteral("r1"), AiResponseFeedbackRating::dislike),
              QStringLiteral("Could not save feedback. Please try again."));
    EXPECT_FALSE(store.read(feedbackPath(QStringLiteral("r1"))));
    // The lock may only follow a successful save. If it were set earlier, the user could not try
    // again.
    EXPECT_TRUE(assistant().shouldShowResponseFeedback(QStringLiteral("r1")));

    // Drops any failure that is still armed, so that the second attempt reaches the store.
    store.store().faults().clear();
    EXPECT_EQ(submit(QStringLiteral("r1"), AiResponseFeedbackRating::dislike), std::nullopt);
    EXPECT_TRUE(store.read(feedbackPath(QStringLiteral("r1"))));
}

TEST_F(ResponseFeedbackTest, RefusedRatingsNameTheReasonAndStoreNothing)
{
    // Each case changes the shared world in place, and the loop puts it back before the next one.
    struct Case {
        const char *name;
        std::function<void(AssistantWorld &)> arrange;
        QString messageId;
        QString expected;
    };
    // The first three cases fail on the account, the next two on the editing lock and the last two
    // on the message: r9 is not in the transcript, and u1 is there but is not a reply.
    const QList<Case> cases{
        {"guest", [](AssistantWorld &w) { w.user->provider = QStringLiteral("guest"); }, QStringLiteral("r1"),
         QStringLiteral("Sign in to send feedback.")},
        {"anonymous", [](AssistantWorld &w) { w.user->userProvider->isAnonymous = true; }, QStringLiteral("r1"),
         QStringLiteral("Sign in to send feedback.")},
        {"signed out",
         [](AssistantWorld &w) {
             // The id and the user model are separate fields, so signing out has to clear both.
             w.signedInUserId.clear();
             w.user.reset();
         },
         QStringLiteral("r1"), QStringLiteral("Sign in to send feedback.")},
        {"viewer", [](AssistantWorld &w) { w.ide.lockRole = ProjectRole::view; }, QStringLiteral("r1"),
         QStringLiteral("Only the active editor can send feedback.")},
        {"no lock", [](AssistantWorld &w) { w.ide.lockMemberId.reset(); }, QStringLiteral("r1"),
         QStringLiteral("Only the active editor can send feedback.")},
        {"unknown reply", [](AssistantWorld &) {}, QStringLiteral("r9"), QStringLiteral("Could not find this response.")},
        {"user message", [](AssistantWorld &) {}, QStringLiteral("u1"), QStringLiteral("Could not find this response.")},
    };
    loadExchange();
    // Copies are needed because the cases edit or reset these very objects.
    const QString originalUserId = world.signedInUserId;
    const std::optional<UserModel> originalUser = world.user;
    for (const Case &c : cases) {
        c.arrange(world);
        // The row and the submission are checked apart: hiding the row is not enough, the call has
        // to refuse by itself as well.
        EXPECT_FALSE(assistant().shouldShowResponseFeedback(c.messageId)) << c.name;
        EXPECT_EQ(submit(c.messageId, AiResponseFeedbackRating::like), c.expected) << c.name;
        EXPECT_FALSE(store.read(feedbackPath(c.messageId))) << c.name;
        // Without this reset the guest of the first case would carry over, and a later case would
        // get the sign-in sentence instead of its own.
        world.signedInUserId = originalUserId;
        world.user = originalUser;
        world.ide.lockRole = ProjectRole::owner;
        world.ide.lockMemberId = kUserId;
    }
    // A support session may rate whatever its role.
    world.ide.lockRole = ProjectRole::view;
    // The role is the one that was refused in the viewer case, so this flag alone makes the
    // difference.
    world.ide.lockSupport = true;
    EXPECT_TRUE(assistant().shouldShowResponseFeedback(QStringLiteral("r1")));
}

TEST_F(ResponseFeedbackTest, TheRowIsOfferedOnlyUnderTheLatestFinishedReplyOfAnIdleChat)
{
    // The cases receive the whole fixture, because their conditions are spread over the core,
    // transcript, questions and delivery parts.
    struct Case {
        const char *name;
        std::function<void(ResponseFeedbackTest &)> arrange;
        QString messageId;
        bool offered;
    };
    const QList<Case> cases{
        {"latest finished reply", [](ResponseFeedbackTest &) {}, QStringLiteral("r2"), true},
        {"older reply", [](ResponseFeedbackTest &) {}, QStringLiteral("r1"), false},
        {"turn running",
         [](ResponseFeedbackTest &t) { t.assistant().core().ensureTurnSession(kFeedbackChat)->setActiveTurn(true); },
         QStringLiteral("r2"), false},
        {"narration only",
         [](ResponseFeedbackTest &t) {
             // Works on a copy of the list and loads it again, so that the revision changes along
             // with the text.
             QList<MessageModel> messages = t.assistant().transcript().messages();
             messages.last().content = QStringLiteral("Let me check the login files first.");
             t.load(messages);
         },
         QStringLiteral("r2"), false},
        {"unanswered question",
         [](ResponseFeedbackTest &t) {
             QList<MessageModel> messages = t.assistant().transcript().messages();
             messages.last().content = questionFence();
             t.load(messages);
         },
         QStringLiteral("r2"), false},
        {"answered question",
         [](ResponseFeedbackTest &t) {
             QList<MessageModel> messages = t.assistant().transcript().messages();
             // Same text as in the case before; only the answer merged below turns the result
             // around.
             messages.last().content = questionFence();
             t.load(messages);
             t.assistant().questions().mergeAnswers(
                 {{AiAskBridgeHelper::answerKey(QStringLiteral("r2"), QStringLiteral("q1")), QStringLiteral("Red")}});
         },
         QStringLiteral("r2"), true},
        {"user message failed",
         [](ResponseFeedbackTest &t) {
             // The error is recorded for u2, the message r2 replies to, and not for r2 itself.
             t.delivery()._rememberDeliveryErrorForUserMessage(QStringLiteral("Error: the run stopped"),
                                                               QStringLiteral("u2"));
         },
         QStringLiteral("r2"), false},
        {"suppressed by the runner",
         [](ResponseFeedbackTest &t) { t.delivery()._feedbackSuppressedMessageIds.insert(QStringLiteral("r2")); },
         QStringLiteral("r2"), false},
    };
    for (const Case &c : cases) {
        // Loaded anew for each case, since some of them replace the text of r2.
        load({feedbackMessage(QStringLiteral("u1"), MessageRole::user, QStringLiteral("Add a login screen")),
              feedbackMessage(QStringLiteral("r1"), MessageRole::assistant, kFinishedReply),
              feedbackMessage(QStringLiteral("u2"), MessageRole::user, QStringLiteral("Now a sign-up screen")),
              feedbackMessage(QStringLiteral("r2"), MessageRole::assistant,
                              QStringLiteral("I added the sign-up screen next to the login."))});
        c.arrange(*this);
        EXPECT_EQ(assistant().shouldShowResponseFeedback(c.messageId), c.offered) << c.name;
        // These four resets undo what the cases set outside the transcript: the running turn, the
        // answers, the delivery errors and the suppressed ids.
        assistant().core()._removeTurnSession(kFeedbackChat);
        assistant().questions().clearAnswers();
        delivery()._deliveryErrorsByUserMessageId.clear();
        delivery()._feedbackSuppressedMessageIds.clear();
    }
}

TEST_F(ResponseFeedbackTest, AFailedUserMessageSuppressesItsRepliesButNotItsErrorReply)
{
    // Two replies follow u1: half an answer, and an error reply whose text equals the error
    // recorded below. r3 belongs to u2 and should be unaffected.
    load({feedbackMessage(QStringLiteral("u1"), MessageRole::user, QStringLiteral("Add a login screen")),
          feedbackMessage(QStringLiteral("r1"), MessageRole::assistant, QStringLiteral("Half a reply")),
          feedbackMessage(QStringLiteral("r2"), MessageRole::assistant, QStringLiteral("Error: the run stopped")),
          feedbackMessage(QStringLiteral("u2"), MessageRole::user, QStringLiteral("Try again")),
          feedbackMessage(QStringLiteral("r3"), MessageRole::assistant, kFinishedReply)});
    delivery()._rememberDeliveryErrorForUserMessage(QStringLiteral("Error: the run stopped"), QStringLiteral("u1"));
    // Only r1 is suppressed. u1 and u2 are user messages, r2 is the error reply itself, and r3
    // comes after the next user message.
    for (const char *id : {"u1", "r1", "r2", "u2", "r3"})
        EXPECT_EQ(delivery().isFeedbackSuppressed(QString::fromLatin1(id)), QByteArray(id) == "r1") << id;
    // The search goes back from the reply to the user message before it; u1 opens the chat, so
    // there is nothing to find for it.
    EXPECT_EQ(delivery()._userMessageIdBeforeAssistant(QStringLiteral("r3")), QStringLiteral("u2"));
    EXPECT_EQ(delivery()._userMessageIdBeforeAssistant(QStringLiteral("u1")), std::nullopt);
    EXPECT_TRUE(assistant().shouldShowResponseFeedback(QStringLiteral("r3")));
}

TEST_F(ResponseFeedbackTest, OnlyThePlansOwnerEditsAndTicksThePlan)
{
    loadExchange();
    // The blank lines at both ends are trimmed when the body is read. Line numbers count in the
    // trimmed text: 0 is the heading, 1 is item a, 2 is item b.
    delivery()._planBodiesByChatId.insert(kFeedbackChat, QStringLiteral("\n# Plan\n- [ ] a\n2) [X] b\n"));
    // Ownership is this entry: chat A's plan belongs to r1, and other messages can neither read
    // nor change it.
    delivery()._planMessageIdsByChatId.insert(kFeedbackChat, QStringLiteral("r1"));

    EXPECT_TRUE(assistant().canBuildPlanForMessage(QStringLiteral("r1")));
    EXPECT_FALSE(assistant().canBuildPlanForMessage(QStringLiteral("u1")));
    EXPECT_EQ(assistant().planBodyForMessage(QStringLiteral("r1")), QStringLiteral("# Plan\n- [ ] a\n2) [X] b"));
    EXPECT_EQ(assistant().planBodyForMessage(QStringLiteral("u1")), std::nullopt);

    struct Case {
        const char *name;
        qsizetype line;
        QString messageId;
        QString expected;
    };
    // The rows build on each other and must stay in this order. The first ticks a with a small x,
    // the second takes the capital X of b as ticked and clears it, and the other three leave the
    // text alone.
    const QList<Case> cases{
        {"owner ticks", 1, QStringLiteral("r1"), QStringLiteral("# Plan\n- [x] a\n2) [X] b")},
        {"owner unticks", 2, QStringLiteral("r1"), QStringLiteral("# Plan\n- [x] a\n2) [ ] b")},
        {"heading stays", 0, QStringLiteral("r1"), QStringLiteral("# Plan\n- [x] a\n2) [ ] b")},
        {"outside stays", 7, QStringLiteral("r1"), QStringLiteral("# Plan\n- [x] a\n2) [ ] b")},
        {"other message", 1, QStringLiteral("u1"), QStringLiteral("# Plan\n- [x] a\n2) [ ] b")},
    };
    for (const Case &c : cases) {
        // The toggle reports nothing, so the body is read back after each step.
        assistant().togglePlanChecklistItem(c.line, c.messageId);
        EXPECT_EQ(assistant().lastPlanBodyForSelectedChat(), c.expected) << c.name;
    }

    // A blank body is ignored even from the owner, and a proper one is ignored when it comes from
    // another message.
    assistant().updatePlanBodyForMessage(QStringLiteral("   "), QStringLiteral("r1"));
    assistant().updatePlanBodyForMessage(QStringLiteral("# Other plan"), QStringLiteral("u1"));
    EXPECT_EQ(assistant().lastPlanBodyForSelectedChat(), QStringLiteral("# Plan\n- [x] a\n2) [ ] b"));
    // An edit replaces the whole body and is trimmed at both ends.
    assistant().updatePlanBodyForMessage(QStringLiteral("  # Shorter plan\n- [ ] c  "), QStringLiteral("r1"));
    EXPECT_EQ(assistant().planBodyForMessage(QStringLiteral("r1")), QStringLiteral("# Shorter plan\n- [ ] c"));

    // Another chat on screen has no plan of its own.
    selectChat(assistant(), QStringLiteral("B"));
    // Plans are kept by chat. The entry for A still exists, but with B on screen not even its
    // owner r1 may build it.
    EXPECT_EQ(assistant().lastPlanBodyForSelectedChat(), std::nullopt);
    EXPECT_FALSE(assistant().canBuildPlanForMessage(QStringLiteral("r1")));
}

} // namespace
