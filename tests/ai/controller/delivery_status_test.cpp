/*
 * Checks how the delivery status and error text of a user message follow from the transcript
 * around it, from the chat's turn session and from a cloud run that may still be open. The tests
 * set that state by hand on the assistant's internals, call the delivery object, and compare the
 * copy on screen, the copy in the store and the remembered error text. Status writes reach the
 * store with a delay, so pending work is pumped before a stored status is read. Checkpoints and
 * local storage sit behind process-wide singletons, which is why the fixture readies the storage
 * up front and clears its chat's checkpoint at the end.
 */
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/platform/get_storage_helper.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "app/workspace/ai_cursor_delivery_helper.h"
#include "app/workspace/ai_cursor_durable_checkpoint_helper.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QTemporaryDir>

using namespace orvane;
using namespace orvane::test;

namespace {

// The messages, the store path, the dead-chat set, the session and the checkpoint all have to name
// this same chat, or the state a test sets would not apply to the messages it loads.
const QString kDeliveryChat = QStringLiteral("A");
constexpr auto kNone = MessageAssistantDeliveryStatus::none;
constexpr auto kPending = MessageAssistantDeliveryStatus::pending;
constexpr auto kFailed = MessageAssistantDeliveryStatus::failed;

// Sets no creation time, so the tests express the order of messages by their place in the list.
MessageModel deliveryUser(const QString &id, MessageAssistantDeliveryStatus status)
{
    MessageModel message;
    message.uid = id;
    message.projectId = AssistantFixture::kProjectId;
    message.chatId = kDeliveryChat;
    message.role = MessageRole::user;
    message.content = QStringLiteral("Question ") + id;
    message.assistantDeliveryStatus = status;
    return message;
}

// The delivery status is left alone on replies. What a reply means is carried by its text: "Done."
// is an answer, "Error: quota full" a failure, and a blank text neither.
MessageModel deliveryReply(const QString &id, const QString &content)
{
    MessageModel message;
    message.uid = id;
    message.projectId = AssistantFixture::kProjectId;
    message.chatId = kDeliveryChat;
    message.role = MessageRole::assistant;
    message.content = content;
    return message;
}

// The app's local store, where durable checkpoints of cloud runs are kept.
void deliveryCheckpointStoreReady()
{
    // Static because the storage singleton goes on using this path after the first test. A
    // directory owned by one fixture would be deleted while later tests still need it.
    static QTemporaryDir dir;
    GetStorageHelper &storage = GetStorageHelper::instance();
    if (!storage.isReady())
        runTask(storage.initAt(dir.path()));
}

// Chat A on screen; the transcript is stored message by message so the
// status writes can be read back from the store.
class DeliveryStatusTest : public AssistantFixture {
public:
    DeliveryStatusTest()
    {
        deliveryCheckpointStoreReady();
        selectChat(assistant(), kDeliveryChat);
    }
    ~DeliveryStatusTest() override
    {
        // The helper outlives the fixture. A "run-1" left behind would make chat A look like it
        // has an open cloud run in the next test, and its unanswered messages would then not count
        // as failed.
        AiCursorDurableCheckpointHelper::instance().clear(kDeliveryChat, AiCursorCheckpointClearReason::terminalSuccess);
    }

    AiAssistantDelivery &delivery() { return assistant().delivery(); }

    // Fills the two places a status can be read from: the transcript in memory and one store
    // document per message. Documents of an earlier load are overwritten when the id recurs and
    // otherwise stay, so read the store by an id of the current load.
    void load(const QList<MessageModel> &messages)
    {
        AiAssistantTranscript &transcript = assistant().transcript();
        transcript._messages = messages;
        // The list is assigned directly, so the revision has to be raised by hand to mark the
        // transcript as changed. One test below leaves this out on purpose.
        transcript._transcriptRevision += 1;
        for (const MessageModel &message : messages)
            store.put(messagesPath + QStringLiteral("/") + message.uid, message.toMap(false));
    }

    // Work done in a frame can queue a store write, and a delivered write can in turn queue work
    // for the next frame. One pass may therefore not be enough, so the pair is repeated a fixed
    // five times.
    void settle()
    {
        for (int i = 0; i < 5; ++i) {
            pumpFrames();
            StoreFixture::deliver();
        }
    }

    // An id that is not shown reads as none, the same as a shown message without a status.
    MessageAssistantDeliveryStatus visibleStatus(const QString &id)
    {
        const std::optional<MessageModel> message = shownMessage(id);
        return message ? message->assistantDeliveryStatus : kNone;
    }

    // The failure sentence remembered for the user message; empty when none.
    QString rememberedError(const QString &id)
    {
        return delivery().deliveryErrorForUserMessage(id).value_or(QString());
    }

    // A missing document and a missing field both read as an empty string, which is also what the
    // rows expect for a stored status of none.
    QString storedStatus(const QString &id)
    {
        return store.read(messagesPath + QStringLiteral("/") + id)
            .value_or(QVariantMap())
            .value(QStringLiteral("assistantDeliveryStatus"))
            .toString();
    }

    // Spelled out here instead of being asked from the delivery code, so a status write shows up
    // in the checks when it goes to exactly this path.
    const QString messagesPath = QStringLiteral("Projects/P/Chats/") + kDeliveryChat + QStringLiteral("/Messages");
};

// The expected status and text are those of "u1"; the other messages are there as its
// surroundings. Leading numbers repeat between names, so they name a group of cases, not a row
// index.
struct ReconcileRow {
    const char *name;
    QList<MessageModel> messages;
    bool chatDead;
    MessageAssistantDeliveryStatus expected;
    // The remembered text after the reconcile; nullopt for none.
    std::optional<QString> rememberedText;
};

// Every row starts with "old" remembered for u1, and the finished reply right after u1 in the
// first row is the one case that drops it. The rows with a pending u1 come in pairs that differ in
// the dead mark alone: the same transcript waits without it and fails with it.
TEST_F(DeliveryStatusTest, ReconcileRowsSetTheStatusFromTheRepliesThatAreThere)
{
    const QString fallback = AiUserMessageDeliveryUi::defaultErrorText();
    // A reply belongs to the user message it follows. In u1, u2, a2 the reply answers u2, so u1
    // still counts as unanswered and a pending u1 has to wait or fail.
    const QList<ReconcileRow> rows{
        {"1 finished reply settles a failed turn and forgets its text",
         {deliveryUser("u1", kFailed), deliveryReply("a1", "Done.")}, false, kNone, std::nullopt},
        {"2 pending with only a later reply waits while the run may live",
         {deliveryUser("u1", kPending), deliveryUser("u2", kNone), deliveryReply("a2", "Done.")}, false, kPending,
         QStringLiteral("old")},
        {"3 pending with only a later reply fails once the run is dead",
         {deliveryUser("u1", kPending), deliveryUser("u2", kNone), deliveryReply("a2", "Done.")}, true, kFailed,
         QStringLiteral("old")},
        {"3 a failed turn stays failed after a later turn got its reply",
         {deliveryUser("u1", kFailed), deliveryUser("u2", kNone), deliveryReply("a2", "Done.")}, false, kFailed,
         QStringLiteral("old")},
        {"4 pending orphan waits while the run may live", {deliveryUser("u1", kPending)}, false, kPending,
         QStringLiteral("old")},
        {"5 pending orphan fails once the run is dead", {deliveryUser("u1", kPending)}, true, kFailed,
         QStringLiteral("old")},
        {"5 an error reply fails the turn", {deliveryUser("u1", kNone), deliveryReply("a1", "Error: quota full"),
                                             deliveryUser("u2", kPending)},
         false, kFailed, QStringLiteral("old")},
        {"6 an unanswered turn followed by others is left alone",
         {deliveryUser("u1", kNone), deliveryUser("u2", kPending)}, false, kNone, QStringLiteral("old")},
    };
    for (const ReconcileRow &row : rows) {
        SCOPED_TRACE(row.name);
        load(row.messages);
        // The rows share one fixture. Without this, the dead mark set for a "3" row would still
        // hold in the "4" row, and its pending orphan would fail instead of waiting.
        delivery()._cloudRunDeadChatIds.clear();
        if (row.chatDead)
            delivery()._cloudRunDeadChatIds.insert(kDeliveryChat);
        // Replaced after the load and before the reconcile, so whatever remains of "old"
        // afterwards is the reconcile's own doing.
        delivery()._deliveryErrorsByUserMessageId = {{QStringLiteral("u1"), QStringLiteral("old")}};
        delivery()._reconcileAssistantDeliveryStatuses();
        settle();
        EXPECT_EQ(visibleStatus("u1"), row.expected);
        // None has no wire text to compare with; it is expected as an empty value in the store.
        EXPECT_EQ(storedStatus("u1"), row.expected == kNone ? QString() : toWire(row.expected));
        const QString remembered = rememberedError("u1");
        EXPECT_EQ(remembered, row.rememberedText.value_or(QString()));
    }

    // Row 3 without a remembered text stores the default one; row 5 stores none.
    load({deliveryUser("u1", kPending), deliveryUser("u2", kNone), deliveryReply("a2", "Done.")});
    delivery()._cloudRunDeadChatIds = {kDeliveryChat};
    delivery()._deliveryErrorsByUserMessageId.clear();
    delivery()._reconcileAssistantDeliveryStatuses();
    // Read without settling first: the text has to be remembered within the reconcile call itself,
    // unlike the status, which is checked after pumping.
    EXPECT_EQ(rememberedError("u1"), fallback);
    // The dead mark set above is still in force, and it is what makes this pending orphan fail.
    load({deliveryUser("u1", kPending)});
    delivery()._deliveryErrorsByUserMessageId.clear();
    delivery()._reconcileAssistantDeliveryStatuses();
    settle();
    EXPECT_EQ(visibleStatus("u1"), kFailed);
    // Asks for the optional directly, because rememberedError would turn "nothing remembered" and
    // "an empty text remembered" into the same empty string.
    EXPECT_EQ(delivery().deliveryErrorForUserMessage("u1"), std::nullopt);
}

// The same unanswered message goes through three states: a busy turn, an open checkpoint, and that
// checkpoint with its run marked dead. The first two leave its status at none, the last one turns
// it to failed.
TEST_F(DeliveryStatusTest, ReconcileLeavesTurnsAloneWhileBusyOrAnOpenCloudRunHidesThem)
{
    load({deliveryUser("u1", kNone)});
    std::shared_ptr<TurnSession> session = assistant().core().ensureTurnSession(kDeliveryChat);
    session->setActiveTurn(true);
    delivery()._reconcileAssistantDeliveryStatuses();
    settle();
    EXPECT_EQ(visibleStatus("u1"), kNone);

    // The turn ends before the checkpoint is saved, so in the second stage the checkpoint alone
    // holds the reconcile back.
    session->setActiveTurn(false);
    AiCursorDurableCheckpointHelper::instance().save(kDeliveryChat, QStringLiteral("run-1"), kProjectId, 3);
    delivery()._reconcileAssistantDeliveryStatuses();
    settle();
    EXPECT_EQ(visibleStatus("u1"), kNone);
    // The panel's record has to agree with the status: while the run may still answer, nothing
    // about a failure is shown.
    EXPECT_EQ(delivery().userMessageDeliveryUi("u1"), AiUserMessageDeliveryUi::empty());

    // Once the run is confirmed dead the orphan fails.
    delivery()._cloudRunDeadChatIds.insert(kDeliveryChat);
    // The checkpoint is still saved at this point, so this also shows that the dead mark outranks
    // it.
    delivery()._reconcileAssistantDeliveryStatuses();
    settle();
    EXPECT_EQ(visibleStatus("u1"), kFailed);
}

// The leading number is the place of the answer in the order of the checks. Answers 4 to 8 need a
// transcript alone; 1 to 3 need a flag, a session or a checkpoint as well and are set up after the
// table.
struct FailedStep {
    const char *name;
    QList<MessageModel> messages;
    QString userMessageId;
    bool expected;
};

// A failed status wins even when a finished reply follows. A status of none is judged by what
// comes after the message: an error as its first reply means failed, and so does no reply at all
// when the message is the last one.
TEST_F(DeliveryStatusTest, FailedTestTakesTheFirstAnswerThatApplies)
{
    const QList<FailedStep> plain{
        {"4 not in the transcript", {deliveryUser("u1", kFailed)}, QStringLiteral("gone"), false},
        {"5 failed even with a reply", {deliveryUser("u1", kFailed), deliveryReply("a1", "Done.")}, "u1", true},
        {"6 a valid reply after it", {deliveryUser("u1", kNone), deliveryUser("u2", kNone), deliveryReply("a2", "ok")},
         "u1", false},
        {"7 its first reply is an error", {deliveryUser("u1", kNone), deliveryReply("a1", "Error: quota full"),
                                           deliveryUser("u2", kPending)},
         "u1", true},
        {"8 the unanswered last message", {deliveryUser("u1", kNone)}, "u1", true},
        {"8 an unanswered message that is not last", {deliveryUser("u1", kNone), deliveryUser("u2", kPending)}, "u1",
         false},
    };
    for (const FailedStep &step : plain) {
        SCOPED_TRACE(step.name);
        load(step.messages);
        EXPECT_EQ(delivery().isAssistantResponseFailed(step.userMessageId), step.expected);
    }

    load({deliveryUser("u1", kFailed)});
    // Settles that u1 counts as failed with nothing in the way, so each false below comes from the
    // state set just before it.
    ASSERT_TRUE(delivery().isAssistantResponseFailed("u1"));
    // 1: a restore in progress hides it.
    assistant().transcript()._transcriptRestoring = true;
    EXPECT_FALSE(delivery().isAssistantResponseFailed("u1"));
    // Undone before the next step, since an earlier check that still applied would hide the answer
    // of the later one.
    assistant().transcript()._transcriptRestoring = false;
    // 2: the busy turn's own message is not failed.
    std::shared_ptr<TurnSession> session = assistant().core().ensureTurnSession(kDeliveryChat);
    session->setActiveTurn(true);
    // Binding the prompt is what makes u1 the turn's own message; an active turn by itself does
    // not say which message it serves.
    session->bindPrompt(QStringLiteral("u1"));
    EXPECT_FALSE(delivery().isAssistantResponseFailed("u1"));
    // ...but the panel's record still shows it.
    EXPECT_TRUE(delivery().userMessageDeliveryUi("u1").failed);
    // Both the active flag and the binding go, leaving the checkpoint as the sole reason for the
    // next false.
    session->setActiveTurn(false);
    session->forgetPendingPrompt();
    // 3: an open cloud run hides its open message's failure.
    AiCursorDurableCheckpointHelper::instance().save(kDeliveryChat, QStringLiteral("run-1"), kProjectId, 3);
    EXPECT_FALSE(delivery().isAssistantResponseFailed("u1"));
    // With the run marked dead nothing can answer u1 any more, so its failure shows again although
    // the checkpoint is still saved.
    delivery()._cloudRunDeadChatIds.insert(kDeliveryChat);
    EXPECT_TRUE(delivery().isAssistantResponseFailed("u1"));
}

TEST_F(DeliveryStatusTest, ErrorTextsComeFromTheErrorReplyOrTheMappedSentence)
{
    load({deliveryUser("u1", kNone), deliveryReply("a1", "Error: quota full"), deliveryUser("u2", kPending)});
    // The "Error: " marker is cut off, so "Error: quota full" is shown as "quota full".
    EXPECT_EQ(delivery().assistantDeliveryErrorForUserMessage("u1"), QStringLiteral("quota full"));
    AiUserMessageDeliveryUi ui = delivery().userMessageDeliveryUi("u1");
    EXPECT_TRUE(ui.failed);
    EXPECT_EQ(ui.errorText, QStringLiteral("quota full"));
    EXPECT_TRUE(ui.canRetry);
    EXPECT_FALSE(ui.canResume);
    // A retry was offered without this entry, a resume was not: resuming depends on the chat being
    // marked as eligible.
    delivery()._durableResumeEligibleByChatId.insert(kDeliveryChat, true);
    EXPECT_TRUE(delivery().userMessageDeliveryUi("u1").canResume);
    EXPECT_TRUE(delivery().canResumeAssistantResponse("u1"));

    const QString raw = QStringLiteral("Request failed with code 45652");
    // The raw text is turned into a sentence for users before it is kept, so the code in it must
    // not come through to the panel.
    delivery()._rememberDeliveryErrorForUserMessage(raw, "u1");
    const QString remembered = rememberedError("u1");
    EXPECT_EQ(remembered, AiCursorDeliveryHelper::userMessageFor(raw));
    EXPECT_FALSE(remembered.contains("45652"));
    // The error reply "quota full" still follows u1 in the transcript, so this shows that a
    // remembered text takes precedence over the reply's own.
    EXPECT_EQ(delivery().userMessageDeliveryUi("u1").errorText, remembered);

    // An orphan without any error text shows the default one.
    load({deliveryUser("u9", kNone)});
    // A new id is used because the text remembered for u1 has not been cleared.
    EXPECT_EQ(delivery().assistantDeliveryErrorForUserMessage("u9"), AiUserMessageDeliveryUi::defaultErrorText());
    load({deliveryUser("u9", kNone), deliveryReply("a9", "Done.")});
    // A finished reply leaves no error text at all, not even the default one, and the panel's
    // record is empty again.
    EXPECT_EQ(delivery().assistantDeliveryErrorForUserMessage("u9"), std::nullopt);
    EXPECT_EQ(delivery().userMessageDeliveryUi("u9"), AiUserMessageDeliveryUi::empty());
}

TEST_F(DeliveryStatusTest, StatusWritesSkipUnchangedStatusesAndStayLocalForViewers)
{
    load({deliveryUser("u1", kFailed)});
    // The store holds another value: a write would show.
    store.put(messagesPath + QStringLiteral("/u1"), deliveryUser("u1", kPending).toMap(false));
    // The new status is compared with the transcript, which already says failed, and not with the
    // store. The call therefore has nothing to do, and the differing stored value stays.
    auto same = observe(delivery()._setUserMessageAssistantDeliveryStatus(kFailed, "u1"));
    // Waits for the call to finish, so a write that came late could not slip past the check below.
    drain(same, 1000);
    EXPECT_EQ(storedStatus("u1"), QStringLiteral("pending"));

    // A view-only member: the reconcile changes the local copy only.
    load({deliveryUser("u2", kPending)});
    // Takes away the right to change the workspace. The assertion after it makes sure of that,
    // since with the right still in place the reconcile would write to the store as usual.
    world.ide.lockMemberId.reset();
    ASSERT_FALSE(assistant().core().canMutateProjectWorkspace());
    // Needed for u2 to change at all: a pending orphan waits as long as its run may live.
    delivery()._cloudRunDeadChatIds.insert(kDeliveryChat);
    delivery()._reconcileAssistantDeliveryStatuses();
    settle();
    EXPECT_EQ(visibleStatus("u2"), kFailed);
    EXPECT_EQ(storedStatus("u2"), QStringLiteral("pending"));
}

// In this transcript u1 is followed by the error a1 and the answers a2 and a3, and u2 by a4. The
// predicates search within one such stretch, so a search from u1 ends at u2 and yields a3, not a4.
TEST_F(DeliveryStatusTest, PanelPredicatesReadTheTranscriptAroundEachMessage)
{
    load({deliveryUser("u1", kNone), deliveryReply("a1", "Error: boom"), deliveryReply("a2", "First."),
          deliveryReply("a3", "Second."), deliveryUser("u2", kNone), deliveryReply("a4", "Third.")});
    EXPECT_TRUE(delivery().isHiddenDeliveryErrorAssistantMessage("a1"));
    EXPECT_FALSE(delivery().isHiddenDeliveryErrorAssistantMessage("a2"));
    // The question is about replies, so the id of a user message gets a plain false.
    EXPECT_FALSE(delivery().isHiddenDeliveryErrorAssistantMessage("u1"));
    EXPECT_EQ(delivery().userMessageIdPrecedingAssistant("a1"), QStringLiteral("u1"));
    // The message directly before a2 is the reply a1, not a user message, so there is no id to
    // return even though a2 belongs to u1.
    EXPECT_EQ(delivery().userMessageIdPrecedingAssistant("a2"), std::nullopt);
    EXPECT_EQ(delivery().userMessageIdPrecedingAssistant("a4"), QStringLiteral("u2"));
    EXPECT_FALSE(delivery().isLatestAssistantAfterUser("a2"));
    EXPECT_TRUE(delivery().isLatestAssistantAfterUser("a3"));
    EXPECT_TRUE(delivery().isLatestAssistantAfterUser("a4"));
    EXPECT_EQ(delivery()._latestAssistantMessageIdAfterUser("u1"), QStringLiteral("a3"));
    EXPECT_TRUE(delivery().hasLaterUserTurn("u1"));
    EXPECT_FALSE(delivery().hasLaterUserTurn("u2"));
    // The error a1 comes first, but a2 and a3 are real answers behind it, and one of those is
    // enough.
    EXPECT_TRUE(delivery().hasAssistantReplyAfterUserMessage("u1"));
    EXPECT_TRUE(delivery().canDeleteUserMessage("u1"));
    EXPECT_FALSE(delivery().canDeleteUserMessage("gone"));
    EXPECT_TRUE(delivery().shouldShowCompletedAssistantActions("a4"));

    // During a busy turn for u2 its replies are superseded and nothing is deletable.
    std::shared_ptr<TurnSession> session = assistant().core().ensureTurnSession(kDeliveryChat);
    session->setActiveTurn(true);
    session->setStreaming(true);
    session->bindPrompt(QStringLiteral("u2"));
    EXPECT_TRUE(delivery().isSupersededAssistantDuringActiveTurn("a4"));
    // a3 answers u1, which the busy turn is not about, so it is not superseded.
    EXPECT_FALSE(delivery().isSupersededAssistantDuringActiveTurn("a3"));
    EXPECT_FALSE(delivery().shouldShowCompletedAssistantActions("a4"));
    // Deletion is barred for the whole chat while a turn is busy, not just for the message being
    // answered.
    EXPECT_FALSE(delivery().canDeleteUserMessage("u1"));
    EXPECT_FALSE(delivery().offersContinueForUserMessage("u2"));
    session->setActiveTurn(false);
    session->setStreaming(false);

    // A stored pending open message is offered a continue while the run may live.
    load({deliveryUser("u1", kPending)});
    EXPECT_TRUE(delivery().offersContinueForUserMessage("u1"));
    delivery()._cloudRunDeadChatIds.insert(kDeliveryChat);
    // A dead run has nothing left to continue, so the offer goes even though the message still
    // says pending.
    EXPECT_FALSE(delivery().offersContinueForUserMessage("u1"));
}

TEST_F(DeliveryStatusTest, CloudRunStartAndArtifactModesFollowTheSessionFirst)
{
    EXPECT_FALSE(delivery()._cloudRunStartedForChat(kDeliveryChat));
    EXPECT_FALSE(delivery()._cloudRunStartedForChat(QString()));
    std::shared_ptr<TurnSession> session = assistant().core().ensureTurnSession(kDeliveryChat);
    // A blank run id does not count as a started run.
    session->apply(TurnRunAdvanced{.runId = QStringLiteral("  ")});
    EXPECT_FALSE(delivery()._cloudRunStartedForChat(kDeliveryChat));
    session->apply(TurnRunAdvanced{.runId = QStringLiteral("run-7")});
    EXPECT_TRUE(delivery()._cloudRunStartedForChat(kDeliveryChat));
    // Drops "run-7" first, so the next true can come from nothing but the saved checkpoint.
    session->forgetRun();
    AiCursorDurableCheckpointHelper::instance().save(kDeliveryChat, QStringLiteral("run-8"), kProjectId, 1);
    EXPECT_TRUE(delivery()._cloudRunStartedForChat(kDeliveryChat));

    // A mode set on the turn decides, and the composer's mode counts only without one. Plan on the
    // turn with agent in the composer gives false, debug over ask gives true; with no turn mode,
    // ask gives false and agent and multitask give true.
    const struct {
        std::optional<AiAgentMode> turnMode;
        AiAgentMode composerMode;
        bool applies;
    } modes[] = {{std::nullopt, AiAgentMode::ask, false},      {std::nullopt, AiAgentMode::agent, true},
                 {std::nullopt, AiAgentMode::multitask, true}, {AiAgentMode::plan, AiAgentMode::agent, false},
                 {AiAgentMode::debug, AiAgentMode::ask, true}};
    for (const auto &mode : modes) {
        session->routeAgentMode(mode.turnMode);
        assistant().toolsCore()._turnAgentMode = mode.composerMode;
        EXPECT_EQ(delivery()._appliesProjectArtifacts(), mode.applies);
    }
}

TEST_F(DeliveryStatusTest, ReadersFollowTranscriptChangesWithoutARevisionBump)
{
    load({deliveryUser("u1", kNone)});
    // This first read matters: an answer kept under the current revision would now exist and come
    // back stale after the list is swapped below.
    EXPECT_TRUE(delivery().isAssistantResponseFailed("u1"));
    // A writer that replaces the list without bumping the revision.
    QList<MessageModel> next = assistant().transcript().messages();
    next << deliveryReply("a1", "Done.");
    assistant().transcript()._messages = next;
    EXPECT_FALSE(delivery().isAssistantResponseFailed("u1"));
    EXPECT_EQ(delivery()._latestAssistantMessageIdAfterUser("u1"), QStringLiteral("a1"));
}

// What the readers found each reply's text to be is kept with the text: a
// reply whose text changed is read again, one that did not keeps its answer.
TEST_F(DeliveryStatusTest, AReplyIsReadAgainOnceItsTextChanges)
{
    // Shared by the first and third steps so that their texts are identical.
    const QList<MessageModel> answered = {deliveryUser("u1", kNone), deliveryReply("a1", "Done.")};
    // The three flags are separate answers and not opposites of each other: a blank reply is
    // neither hidden, nor failed, nor an answer.
    const struct {
        const char *name;
        QList<MessageModel> messages;
        bool hidden;
        bool failed;
        bool answered;
    } steps[] = {
        {"AnAnswer", answered, false, false, true},
        {"TheReplyBecameAnError", {deliveryUser("u1", kNone), deliveryReply("a1", "Error: the gateway timed out")},
         true, true, false},
        // The very texts of the first step, read before.
        {"TheAnswerBack", answered, false, false, true},
        // A blank reply answers nothing, and it is no error either.
        {"BlankNow", {deliveryUser("u1", kNone), deliveryReply("a1", " \n ")}, false, false, false},
    };
    // The order of the steps counts. The reply keeps the id "a1" throughout while its text
    // changes, so an answer remembered by id alone would carry over from one step into the next.
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        load(step.messages);
        EXPECT_EQ(delivery().isHiddenDeliveryErrorAssistantMessage("a1"), step.hidden);
        EXPECT_EQ(delivery().isAssistantResponseFailed("u1"), step.failed);
        EXPECT_EQ(delivery().hasAssistantReplyAfterUserMessage("u1"), step.answered);
    }
}

} // namespace
