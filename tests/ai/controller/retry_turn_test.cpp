/*
 * Drives the controller's retry, restart, resend, delete and unfinished-prompt calls against a
 * scripted server and a test store. The fixture sets up chat R, and its load helper puts messages
 * on screen and in the store, or in the store alone to imitate the moment after an app restart.
 * Tests then compare three views of the result: the ids in the store, the ids and statuses on
 * screen, and the number of turns the server was asked to start. As elsewhere in the controller,
 * an empty answer means the call went ahead and a string is the sentence of a refusal.
 */
#include "app/ai/composer/ai_unfinished_outgoing_store.h"
#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_composer.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_launch.h"
#include "app/ai/controller/ai_assistant_send.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/platform/backend/query.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>

#include <functional>
#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kRetryChat = QStringLiteral("R");
const QString kRetryPrompt = QStringLiteral("Add a login screen");
const QString kRetryViewOnlyText =
    QStringLiteral("You are in view-only mode. Request edit access from the banner above.");
const QString kRetryWaitText = QStringLiteral("Wait for the current response to finish.");
// The state of a message without delivery trouble, and so the one a successful retry has to end
// in.
constexpr auto kRetryNone = MessageAssistantDeliveryStatus::none;
constexpr auto kRetryFailed = MessageAssistantDeliveryStatus::failed;
constexpr auto kRetryPending = MessageAssistantDeliveryStatus::pending;

// The offset in seconds sets the order of the messages in time, so callers number them in the
// order of the conversation.
MessageModel retryMessage(const QString &id, MessageRole role, const QString &content, int second,
                          MessageAssistantDeliveryStatus status = kRetryNone)
{
    MessageModel message;
    message.uid = id;
    message.projectId = AssistantFixture::kProjectId;
    message.chatId = kRetryChat;
    message.role = role;
    message.content = content;
    // The base is in microseconds, so second 2 becomes 1,700,000,002,000,000. The LL suffix makes
    // the product 64 bits wide.
    message.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(1'700'000'000'000'000 + second * 1'000'000LL);
    message.assistantDeliveryStatus = status;
    return message;
}

// A run that edits the login screen, answers and finishes on its first
// poll: a complete turn, which needs no follow-up leg.
QList<QByteArray> retryRunEvents(const QString &runId)
{
    // The run id is spliced into the closing event only. The text of the second event is what the
    // tests look for at the end of the last message.
    return {
        R"({"seq":1,"event":"message","payload":{"type":"tool_call","name":"edit","status":"completed","call_id":"e1","args":{"path":"lib/login.dart"}}})",
        R"({"seq":2,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":"The login screen is in place."}]}}})",
        R"({"seq":3,"event":"done","payload":{"status":"finished","runId":")" + runId.toUtf8() + R"("}})",
    };
}

// Chat R of project P on screen: a failed first turn (u1, its error reply
// a1), then an answered second turn (u2, a2); all of it stored.
class RetryTurnTest : public AssistantFixture {
public:
    RetryTurnTest()
    {
        useAppStorage();
        ChatSessionModel chat;
        chat.uid = kRetryChat;
        chat.projectId = kProjectId;
        chat.title = QStringLiteral("Conversation 1");
        chat.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(1'700'000'000'000'000);
        chat.updatedAt = chat.createdAt;
        // The chat goes into the store as well as into the controller's list below, so that both
        // know it without a load having to run first.
        store.put(QStringLiteral("Projects/P/Chats/") + kRetryChat, chat.toMap(false));
        assistant().chat()._chats = {chat};
        selectChat(assistant(), kRetryChat);
        // The open tab is a condition of its own: with this list empty, retry, resend and delete
        // are refused even though the chat is selected.
        assistant().chat()._openChatTabIds = {kRetryChat};
    }

    AiAssistantSend &send() { return assistant().send(); }

    // Only u1 carries the failed status. u2 has its answer, which makes it the message that cannot
    // be retried.
    QList<MessageModel> twoTurns() const
    {
        return {retryMessage(QStringLiteral("u1"), MessageRole::user, kRetryPrompt, 1, kRetryFailed),
                retryMessage(QStringLiteral("a1"), MessageRole::assistant, QStringLiteral("Error: quota full"), 2),
                retryMessage(QStringLiteral("u2"), MessageRole::user, QStringLiteral("Now the footer"), 3),
                retryMessage(QStringLiteral("a2"), MessageRole::assistant, QStringLiteral("The footer is done."), 4)};
    }

    // With onScreen false the screen and the snapshot cache are left alone and only the store gets
    // the messages.
    void load(const QList<MessageModel> &messages, bool onScreen = true)
    {
        if (onScreen) {
            AiAssistantTranscript &transcript = assistant().transcript();
            transcript._messages = messages;
            transcript._transcriptRevision += 1;
            transcript._firstLoadDoneChatIds.insert(kRetryChat);
            // The cache is a shared instance, so it is given the same list as the screen;
            // otherwise the two could disagree about the chat.
            AiChatMessageSnapshotCache::instance().put(kRetryChat, messages);
        }
        for (const MessageModel &message : messages)
            store.put(messagesPath + QStringLiteral("/") + message.uid, message.toMap(false));
    }

    QStringList storedIds()
    {
        QStringList ids;
        for (const DocumentSnapshot &doc : runTask(store.shared()->get(Query(messagesPath))).docs)
            ids << doc.id;
        // Sorted by id and not by time, so expected lists are alphabetical: a1, a2, u1, u2.
        ids.sort();
        return ids;
    }

    // Keeps the order on screen, unlike storedIds. After a delete the same two messages read u2,
    // a2 here and a2, u2 there.
    QStringList visibleIds() const
    {
        QStringList ids;
        for (const MessageModel &message : const_cast<RetryTurnTest *>(this)->assistant().transcript().messages())
            ids << message.uid;
        return ids;
    }

    // Pumps the task until it is done or the time is up. A task that never finishes yields an
    // empty T, which for an optional sentence looks like success, so the expectations in here are
    // what fails the test.
    template<typename T>
    T finish(QCoro::Task<T> &&task, qint64 maxWaitMs = 15000)
    {
        auto out = observe(std::move(task));
        EXPECT_TRUE(driveUntil([&out] { return out->done; }, maxWaitMs));
        EXPECT_FALSE(out->error) << failureOf(out).toStdString();
        if constexpr (!std::is_void_v<T>)
            return out->value.value_or(T{});
    }

    // With both flags off this is the plain retry. keep preserves the earlier replies, and restart
    // sends the same prompt again.
    std::optional<QString> retry(const QString &id, bool keep = false, bool restart = false)
    {
        return finish(assistant().retryAssistantResponse(id, keep, restart));
    }

    // The method and path are read from the workspace headers of each request. Only a POST to the
    // turns path counts, so requests that follow a run do not raise the number.
    int turnStarts() const
    {
        int count = 0;
        for (const FakeRequest &request : server.requests()) {
            if (request.headers.value("x-orvane-workspace-method") == "POST"
                && request.headers.value("x-orvane-workspace-path") == "/v1/turns")
                ++count;
        }
        return count;
    }

    // A chat without a session counts as idle.
    bool busy() const
    {
        const std::shared_ptr<TurnSession> session =
            const_cast<RetryTurnTest *>(this)->assistant().core().turnSession(kRetryChat);
        return session && session->record().isBusy();
    }

    // A message that is not on screen also reads as none, so a test that expects none should check
    // as well that the message is there.
    MessageAssistantDeliveryStatus visibleStatus(const QString &id)
    {
        const std::optional<MessageModel> message = shownMessage(id);
        return message ? message->assistantDeliveryStatus : kRetryNone;
    }

    // Initialised before the constructor body runs, although it is declared last.
    const QString messagesPath = QStringLiteral("Projects/P/Chats/") + kRetryChat + QStringLiteral("/Messages");
};

// ---- Refusals -----------------------------------------------------------------------------------

enum class RetryOp { retry, restart, resend, remove };

// One row of the refusal table: the call to make, the message it is made for, how to spoil the
// state beforehand and the sentence expected in return.
struct RetryRefusal {
    const char *name;
    RetryOp op;
    QString messageId;
    std::function<void(RetryTurnTest &)> setUp;
    QString sentence;
    // For a sentence that goes on with an amount, where only the fixed beginning can be compared.
    bool prefixOnly = false;
};

class RetryRefusalTest : public RetryTurnTest, public ::testing::WithParamInterface<RetryRefusal> {};

const QString kNotSupported = QStringLiteral("This models are not supported for Orvane AI chat. Choose a text model, "
                                             "or enable Auto / MAX.");

// Closes the tab but leaves the chat selected, so the refusal comes from the tab alone.
void retryNoTabs(RetryTurnTest &t) { t.assistant().chat()._openChatTabIds.clear(); }
void retryViewOnly(RetryTurnTest &t) { t.world.ide.lockRole = ProjectRole::view; }
// Sets the flag alone; no optimisation runs, and none has to be finished afterwards.
void retryOptimizing(RetryTurnTest &t) { t.assistant().billing()._isOptimizingPrompt = true; }
// Marks the turn as running without any run behind it, which is enough for the busy check and
// starts no request.
void retryBusy(RetryTurnTest &t)
{
    const std::shared_ptr<TurnSession> turn = t.assistant().core().ensureTurnSession(kRetryChat);
    turn->setStreaming(true);
    turn->setActiveTurn(true);
}

// The row's name becomes the name of the test, so it has to be unique and may hold only letters,
// digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    Table, RetryRefusalTest,
    ::testing::Values(
        RetryRefusal{"RetryNoTab", RetryOp::retry, "u1", retryNoTabs, "Start a conversation to retry."},
        RetryRefusal{"RetryViewOnly", RetryOp::retry, "u1", retryViewOnly, kRetryViewOnlyText},
        RetryRefusal{"RetryOptimizing", RetryOp::retry, "u1", retryOptimizing, kRetryWaitText},
        RetryRefusal{"RetryAnswered", RetryOp::retry, "u2", [](RetryTurnTest &) {},
                     "This message cannot be retried."},
        RetryRefusal{"RestartUnknown", RetryOp::restart, "u-gone", [](RetryTurnTest &) {}, "Message not found."},
        RetryRefusal{"RetryGuest", RetryOp::retry, "u1",
                     [](RetryTurnTest &t) { t.world.user->provider = QStringLiteral("guest"); },
                     "Sign in to use Orvane AI."},
        RetryRefusal{"RetryModel", RetryOp::retry, "u1",
                     [](RetryTurnTest &t) {
                         // Auto and MAX are both switched off, as the chosen model id only counts
                         // without them.
                         t.assistant().setAutoModel(false);
                         t.assistant().setMaxMode(false);
                         t.assistant().setSelectedModelId(QStringLiteral("no-such-model"));
                     },
                     kNotSupported},
        RetryRefusal{"RetryBalance", RetryOp::retry, "u1", [](RetryTurnTest &t) { t.world.user->tokenBalance = 0; },
                     "Insufficient tokens. This message needs ", true},
        RetryRefusal{"ResendBlank", RetryOp::resend, "u1", [](RetryTurnTest &) {}, "Enter a message to send."},
        RetryRefusal{"ResendNoTab", RetryOp::resend, "u1", retryNoTabs, "Start a conversation to edit messages."},
        RetryRefusal{"ResendViewOnly", RetryOp::resend, "u1", retryViewOnly, kRetryViewOnlyText},
        RetryRefusal{"ResendBusy", RetryOp::resend, "u1", retryBusy, kRetryWaitText},
        RetryRefusal{"ResendUnknown", RetryOp::resend, "u-gone", [](RetryTurnTest &) {},
                     "This message cannot be edited."},
        RetryRefusal{"ResendReply", RetryOp::resend, "a1", [](RetryTurnTest &) {}, "Could not find this message."},
        RetryRefusal{"ResendNoChat", RetryOp::resend, "u1",
                     [](RetryTurnTest &t) { t.selectChat(t.assistant(), std::nullopt); },
                     "Start a conversation to edit messages."},
        RetryRefusal{"DeleteNoTab", RetryOp::remove, "u1", retryNoTabs, "Start a conversation to remove messages."},
        RetryRefusal{"DeleteViewOnly", RetryOp::remove, "u1", retryViewOnly, kRetryViewOnlyText},
        RetryRefusal{"DeleteBusy", RetryOp::remove, "u1", retryBusy, kRetryWaitText},
        RetryRefusal{"DeleteOptimizing", RetryOp::remove, "u1", retryOptimizing, kRetryWaitText},
        RetryRefusal{"DeleteUnknown", RetryOp::remove, "u-gone", [](RetryTurnTest &) {},
                     "This message cannot be removed."}),
    [](const ::testing::TestParamInfo<RetryRefusal> &info) { return std::string(info.param.name); });

// Every refusal answers its own sentence and leaves the chat as it was:
// nothing deleted, no status changed, no turn started.
TEST_P(RetryRefusalTest, AnswersItsSentenceAndChangesNothing)
{
    const RetryRefusal &row = GetParam();
    // Loaded before the row's setup runs, so the setup spoils a complete chat and nothing restores
    // it afterwards.
    load(twoTurns());
    row.setUp(*this);
    // Remembered instead of assumed to be false: the busy rows start with a running turn, which
    // the refusal has to leave running.
    const bool busyBefore = busy();
    const std::optional<QString> editingBefore = assistant().composer().editingUserMessageId();

    std::optional<QString> answer;
    switch (row.op) {
    case RetryOp::retry:
        answer = retry(row.messageId);
        break;
    case RetryOp::restart:
        // A restart is a retry with the third flag set.
        answer = retry(row.messageId, false, true);
        break;
    case RetryOp::resend:
        // Converting to std::string compares the characters and not the two pointers. Only this
        // row sends blank text; the others send a valid edit, so that their refusal comes from
        // their own setup.
        answer = finish(assistant().resendEditedUserMessage(
            row.name == std::string("ResendBlank") ? QStringLiteral("  \n") : QStringLiteral("Add a signup screen"),
            row.messageId));
        break;
    case RetryOp::remove:
        answer = finish(assistant().deleteFailedUserMessage(row.messageId));
        break;
    }

    // Stops here if there is no answer, because the checks below dereference it.
    ASSERT_TRUE(answer) << "went ahead although it should be refused";
    if (row.prefixOnly)
        EXPECT_TRUE(answer->startsWith(row.sentence)) << answer->toStdString();
    else
        EXPECT_EQ(*answer, row.sentence);
    // All four messages are still there, including a1, which a successful retry or delete of u1
    // would have removed.
    EXPECT_EQ(storedIds(), (QStringList{"a1", "a2", "u1", "u2"}));
    EXPECT_EQ(visibleStatus(QStringLiteral("u1")), kRetryFailed);
    EXPECT_EQ(busy(), busyBefore);
    EXPECT_EQ(turnStarts(), 0);
    EXPECT_EQ(assistant().composer().editingUserMessageId(), editingBefore);
    // The marker for a repeated prompt must be down again after a refusal too, or it would colour
    // the next ordinary send.
    EXPECT_FALSE(send().restartsSamePrompt());
}

TEST_F(RetryTurnTest, AnUnreachableGatewayFailsTheMessageAtOnceWithoutTrying)
{
    QList<MessageModel> messages = twoTurns();
    // Starts as pending because twoTurns already has it as failed, and the final check would then
    // hold even if nothing had happened.
    messages[0].assistantDeliveryStatus = kRetryPending;
    load(messages);
    client.markOriginUnreachable();
    // The answer is empty although no turn started: this failure is shown by the status of the
    // message, not by a sentence.
    EXPECT_EQ(retry(QStringLiteral("u1")), std::nullopt);
    EXPECT_EQ(visibleStatus(QStringLiteral("u1")), kRetryFailed);
    EXPECT_EQ(turnStarts(), 0);
    EXPECT_EQ(storedIds(), (QStringList{"a1", "a2", "u1", "u2"}));
}

// ---- Retrying ------------------------------------------------------------------------------------

// A retry while the message's turn still runs interrupts that turn and never
// follows its run again: a new run answers, and the old error reply goes
// unless the caller keeps the work.
void retryRunningTurnStartsFresh(RetryTurnTest &t, bool keep)
{
    // Keeps u1 and a1 only, so the running turn is the last one in the chat.
    QList<MessageModel> messages = t.twoTurns().mid(0, 2);
    messages[0].assistantDeliveryStatus = kRetryPending;
    t.load(messages);
    // From here to the resume flag, the session is built up as it stands in the middle of a turn:
    // streaming, following run-old, with a resume requested and bound to u1.
    const std::shared_ptr<TurnSession> running = t.assistant().core().ensureTurnSession(kRetryChat);
    running->pinProjectId(AssistantFixture::kProjectId);
    running->setStreaming(true);
    running->setActiveTurn(true);
    running->apply(TurnRunAdvanced{.runId = QStringLiteral("run-old")});
    running->requestRunResume();
    running->bindPrompt(QStringLiteral("u1"));
    // A promise that is started but never finished by the test stands for someone waiting for the
    // old turn. The retry has to get past it and not wait for it.
    auto waiter = std::make_shared<QPromise<void>>();
    waiter->start();
    running->holdTurnCompleter(waiter);
    // This entry would allow run-old to be picked up again, so the retry has to turn it off.
    t.assistant().delivery()._durableResumeEligibleByChatId.insert(kRetryChat, true);
    // Only the new run is scripted.
    t.scriptRun(QStringLiteral("run-new"), retryRunEvents(QStringLiteral("run-new")));

    EXPECT_EQ(t.retry(QStringLiteral("u1"), keep), std::nullopt);
    // The new run's events are applied a few per frame.
    EXPECT_TRUE(t.driveUntil([&t] { return !t.busy(); }, 1000));
    // Waits for the writes still on their way, since the stored ids are read below.
    AssistantFixture::settleWrites();

    EXPECT_EQ(t.turnStarts(), 1);
    for (const FakeRequest &request : t.server.requests()) {
        if (request.headers.value("x-orvane-workspace-path") == "/v1/turns") {
            // The new turn must not mention the old run anywhere in its request, or it could be
            // continued instead of started afresh.
            EXPECT_FALSE(request.body.contains("run-old")) << request.body.toStdString();
        }
    }
    // The fallback is true, so the check passes only if the entry is still there and holds false.
    EXPECT_FALSE(t.assistant().delivery()._durableResumeEligibleByChatId.value(kRetryChat, true));
    EXPECT_FALSE(t.send().restartsSamePrompt());
    EXPECT_FALSE(t.busy());
    const QStringList visible = t.visibleIds();
    // Guards the first and last messages read below.
    ASSERT_GE(visible.size(), 2);
    EXPECT_EQ(visible.first(), QStringLiteral("u1"));
    // Screen and store have to agree: a1 survives in both when the work is kept and is gone from
    // both when it is not.
    EXPECT_EQ(visible.contains(QStringLiteral("a1")), keep);
    EXPECT_EQ(t.storedIds().contains(QStringLiteral("a1")), keep);
    // The reply: the edit's card, then the answer.
    EXPECT_TRUE(t.assistant().transcript().messages().last().content.endsWith(QStringLiteral("The login screen is in place.")));
    EXPECT_EQ(t.visibleStatus(QStringLiteral("u1")), kRetryNone);
}

TEST_F(RetryTurnTest, RetryingARunningTurnInterruptsItAndStartsAFreshRun) { retryRunningTurnStartsFresh(*this, false); }

TEST_F(RetryTurnTest, ARetryThatKeepsTheWorkStartsFreshAndKeepsTheEarlierReply)
{
    retryRunningTurnStartsFresh(*this, true);
}

// ---- Deleting --------------------------------------------------------------------------------------

TEST_F(RetryTurnTest, DeletingAFailedTurnRemovesItsRepliesUpToTheNextMessageOnly)
{
    QList<MessageModel> messages = twoTurns();
    // Inserted between a1 and u2, so the failed turn has two replies and the delete has to take
    // more than the first.
    messages.insert(2, retryMessage(QStringLiteral("a1b"), MessageRole::assistant, QStringLiteral("Partial work"), 2));
    load(messages);
    // Seeded so that the test can show the error text goes together with its message.
    assistant().delivery()._deliveryErrorsByUserMessageId.insert(QStringLiteral("u1"), QStringLiteral("quota full"));

    EXPECT_EQ(finish(assistant().deleteFailedUserMessage(QStringLiteral("u1"))), std::nullopt);
    // a2 stays because it comes after u2, where the deleted turn ends.
    EXPECT_EQ(storedIds(), (QStringList{"a2", "u2"}));
    EXPECT_EQ(visibleIds(), (QStringList{"u2", "a2"}));
    EXPECT_FALSE(assistant().delivery().deliveryErrorForUserMessage(QStringLiteral("u1")).has_value());
}

// A reply that cannot be deleted stops the delete before the message: the
// message stays stored with what is left of its turn, never a reply without
// its message.
TEST_F(RetryTurnTest, AFailedReplyDeleteKeepsTheMessage)
{
    load(twoTurns());
    // Only the delete of a1 is made to fail; the path of u1 is not armed. If the message went
    // first, it would be gone by now.
    store.store().faults().failNext(StoreOperation::Commit, messagesPath + QStringLiteral("/a1"),
                                    StoreCode::Unavailable);

    EXPECT_EQ(finish(assistant().deleteFailedUserMessage(QStringLiteral("u1"))),
              QStringLiteral("Could not delete message."));
    const QStringList stored = storedIds();
    EXPECT_TRUE(stored.contains(QStringLiteral("u1")));
    EXPECT_TRUE(stored.contains(QStringLiteral("a1")));
    EXPECT_TRUE(stored.contains(QStringLiteral("u2")));
}

// ---- Attachments of an edited message ----------------------------------------------------------------

TEST_F(RetryTurnTest, RebuiltAttachmentsLandInPrivateFoldersUnderCleanNames)
{
    // The escape ends at the P, which is no hex digit, so this is one byte followed by nine
    // characters, 10 bytes in all.
    const QByteArray png = "\x89PNG-bytes";
    const QByteArray text = "hello";
    // The bytes are cached under the storage path that the attachments below name, which is where
    // the rebuild gets them from.
    assistant().launch()._cacheAttachmentBytes(QStringLiteral("chats/R/blank"), png);
    assistant().launch()._cacheAttachmentBytes(QStringLiteral("chats/R/escape"), text);

    // A name of spaces and a size of zero, to show what is filled in for each of them.
    MessageAttachmentModel blank;
    blank.id = QStringLiteral("att-1");
    blank.fileName = QStringLiteral("   ");
    blank.mimeType = QStringLiteral("image/png");
    blank.sizeBytes = 0;
    blank.storagePath = QStringLiteral("chats/R/blank");
    // Without a storage path there is nothing to fetch, so this one is left out and two of the
    // three remain.
    MessageAttachmentModel noPath;
    noPath.fileName = QStringLiteral("lost.txt");
    // The name tries to climb two folders up. It has no id, and its size of 42 differs from the 5
    // bytes cached for it.
    MessageAttachmentModel escape;
    escape.fileName = QStringLiteral("../../.bashrc");
    escape.mimeType = QStringLiteral("text/plain");
    escape.sizeBytes = 42;
    escape.storagePath = QStringLiteral("chats/R/escape");

    const QList<ChatPendingAttachmentModel> rebuilt =
        finish(send()._pendingAttachmentsFromMessageAttachments({blank, noPath, escape}));

    ASSERT_EQ(rebuilt.size(), 2);
    EXPECT_EQ(rebuilt[0].id, QStringLiteral("att-1"));
    // A size of zero is replaced by the real length, here 10.
    EXPECT_EQ(rebuilt[0].sizeBytes, png.size());
    EXPECT_EQ(QFileInfo(rebuilt[0].localPath).fileName(), QStringLiteral("attachment"));
    // An attachment that came without an id is given one.
    EXPECT_FALSE(rebuilt[1].id.isEmpty());
    // The name shown to the user stays as it was; only the file on disk gets the changed one, with
    // each slash turned into an underscore.
    EXPECT_EQ(rebuilt[1].fileName, escape.fileName);
    // A size that is not zero is kept as stated, even though the file holds 5 bytes.
    EXPECT_EQ(rebuilt[1].sizeBytes, 42);
    EXPECT_EQ(QFileInfo(rebuilt[1].localPath).fileName(), QStringLiteral(".._.._.bashrc"));
    // Each attachment has a folder of its own, so two files with the same name cannot overwrite
    // each other.
    EXPECT_NE(QFileInfo(rebuilt[0].localPath).absolutePath(), QFileInfo(rebuilt[1].localPath).absolutePath());
    for (const ChatPendingAttachmentModel &pending : rebuilt) {
        const QFileInfo folder(QFileInfo(pending.localPath).absolutePath());
        EXPECT_TRUE(folder.fileName().startsWith(QStringLiteral("orvane_chat_attach_restore_")));
        EXPECT_EQ(folder.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        // In Qt's permission bits 0x0070 covers the group and 0x0007 everyone else, so the mask
        // must leave nothing.
        EXPECT_EQ(QFile::permissions(folder.absoluteFilePath()) & 0x0077, QFileDevice::Permissions())
            << "the folder is the user's alone";
        QFile file(pending.localPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The id tells the two apart: att-1 was given, while the other id was made up during the
        // rebuild.
        EXPECT_EQ(file.readAll(), pending.id == QStringLiteral("att-1") ? png : text);
        // The folders outlive the call that made them, so the test removes them.
        QDir(folder.absoluteFilePath()).removeRecursively();
    }
}

// ---- Restarting a prompt the app stopped while sending ---------------------------------------------

AiUnfinishedOutgoing retryRecord(const QString &userMessageId)
{
    AiUnfinishedOutgoing record;
    record.projectId = AssistantFixture::kProjectId;
    record.chatId = kRetryChat;
    record.userMessageId = userMessageId;
    record.prompt = kRetryPrompt;
    ChatPendingAttachmentModel attachment;
    attachment.id = QStringLiteral("p1");
    attachment.fileName = QStringLiteral("plan.txt");
    // No file is created here; the tests only compare the entry or check that it is not in the
    // composer.
    attachment.localPath = QStringLiteral("/tmp/plan.txt");
    record.attachments = {attachment};
    return record;
}

TEST_F(RetryTurnTest, AnUnfinishedPromptThatNeverReachedTheStoreOnlyRefillsTheComposer)
{
    load({});
    assistant().transcript()._firstLoadDoneChatIds.insert(kRetryChat);
    // Opened on the storage the chat part uses, so the controller and the test see the same
    // record.
    AiUnfinishedOutgoingStore records(assistant().chat().storage());
    const AiUnfinishedOutgoing record = retryRecord(QStringLiteral("u-never"));
    records.save(record);

    finish(assistant().retryUnfinishedOutgoing(record));

    EXPECT_EQ(assistant().composer().promptText(), kRetryPrompt);
    // The attachments return together with the text, so the user can send the prompt again as it
    // was.
    EXPECT_EQ(assistant().composer().pendingAttachments(), record.attachments);
    EXPECT_EQ(turnStarts(), 0);
    EXPECT_TRUE(storedIds().isEmpty());
    // The record is used up once the composer holds the prompt; if it stayed, the same prompt
    // could be offered again.
    EXPECT_EQ(records.peek(), std::nullopt);
}

// Right after a restart the transcript may not be on screen yet: a message
// the store holds is restarted, not put back into the composer (it would be
// sent twice), and the record goes only after that.
TEST_F(RetryTurnTest, AnUnfinishedPromptTheStoreHoldsIsRestartedOnceNotRefilled)
{
    // In the store but not on screen, so looking at the transcript alone would wrongly say the
    // prompt never arrived.
    load({retryMessage(QStringLiteral("u1"), MessageRole::user, kRetryPrompt, 1, kRetryPending)}, false);
    AiUnfinishedOutgoingStore records(assistant().chat().storage());
    const AiUnfinishedOutgoing record = retryRecord(QStringLiteral("u1"));
    records.save(record);
    scriptRun(QStringLiteral("run-R1"), retryRunEvents(QStringLiteral("run-R1")));

    // Given more time than the default, because a whole run is played before the task returns.
    finish(assistant().retryUnfinishedOutgoing(record), 20000);
    settleWrites();

    EXPECT_TRUE(assistant().composer().promptText().isEmpty());
    EXPECT_TRUE(assistant().composer().pendingAttachments().isEmpty());
    // Exactly one turn: the stored message is run again and no second copy is sent.
    EXPECT_EQ(turnStarts(), 1);
    EXPECT_EQ(records.peek(), std::nullopt);
    EXPECT_EQ(visibleStatus(QStringLiteral("u1")), kRetryNone);
    EXPECT_TRUE(assistant().transcript().messages().last().content.endsWith(QStringLiteral("The login screen is in place.")));
    EXPECT_FALSE(send().restartsSamePrompt());
}

} // namespace
