/*
 * Tests how an AI assistant queues prompts for a busy chat, sends or edits them later, and keeps
 * them stored per project. A shared fixture opens two chats and offers helpers that read the same
 * queue from two sides, the controller's memory and the process-wide store, so that a test can
 * require both to agree or deliberately let them differ. Sends run as asynchronous tasks: a test
 * starts one, drives it to its end, lets pending writes settle, and only then compares the answer,
 * the chat's stored messages and what is left in the queue.
 */
#include "app/ai/composer/ai_prompt_queue_store.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_composer.h"
#include "app/ai/controller/ai_assistant_prompt_queue.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/platform/backend/query.h"
#include "app/remote/crud_firestore.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/forwarding_turn_runner.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kQueueChat = QStringLiteral("C1");
const QString kQueueOtherChat = QStringLiteral("C2");
// Only messages of C1 are found under this path, so a prompt sent into C2 would not show up in the
// checks built on it.
const QString kQueueMessagesPath = QStringLiteral("Projects/P/Chats/C1/Messages");
// Compared word for word with the answer of a send, so a change of the controller's wording has to
// be made here too.
const QString kQueueNotFound = QStringLiteral("Queued message not found.");

// The uid is built from the first 8 characters, so "Add a login screen" gives "m-Add a lo". Two
// messages in one transcript that begin alike would share a uid.
MessageModel queueTestMessage(MessageRole role, const QString &content)
{
    MessageModel message;
    message.uid = QStringLiteral("m-") + content.left(8);
    message.chatId = kQueueChat;
    message.role = role;
    message.content = content;
    return message;
}

// The program's runner, counting the chats whose cloud run an interrupt
// cancels.
class CancelCountingRunner final : public ForwardingTurnRunner {
public:
    using ForwardingTurnRunner::ForwardingTurnRunner;
    // Not a coroutine itself: it notes the chat at the moment of the call and hands back the
    // base's task, so the entry is there even before that task finishes.
    QCoro::Task<void> cancelActiveCursorRun(QString chatId) override
    {
        cancelled << chatId;
        return ForwardingTurnRunner::cancelActiveCursorRun(chatId);
    }
    // One entry per call, in call order, with repeats kept.
    QStringList cancelled;
};

// Chats C1 and C2 of project P, both open in tabs, C1 selected; the
// controller's queue store is the process-wide one over a private folder,
// emptied for P and Q.
class PromptQueueTest : public AssistantFixture {
public:
    // The order matters: the storage is set up before the queue store is written, and the chat
    // documents exist before the project is loaded, so that there are chats to select.
    PromptQueueTest()
    {
        useAppStorage();
        // The store is shared by the whole process, so lists saved by an earlier test could
        // otherwise turn up in this one.
        for (const QString &project : {QStringLiteral("P"), QStringLiteral("Q")})
            AiPromptQueueStore::instance().save(project, {});
        world.openProjectId = kProjectId;
        for (const QString &id : {kQueueChat, kQueueOtherChat})
            store.put(QStringLiteral("Projects/P/Chats/") + id, projectChat(id).toMap(false));
        // Bound as the project controller binds it; the user opens both
        // chats and goes back to the first.
        assistant().loadForProject();
        settleWrites();
        for (const QString &id : {kQueueChat, kQueueOtherChat, kQueueChat})
            assistant().selectChat(id);
        settleWrites();
    }

    AiAssistantChat &chat() { return assistant().chat(); }
    AiAssistantPromptQueue &queue() { return assistant().promptQueues(); }
    AiAssistantComposer &composer() { return assistant().composer(); }
    std::shared_ptr<TurnSession> turn(const QString &chatId = kQueueChat)
    {
        return assistant().core().ensureTurnSession(chatId);
    }

    // Queues a text and returns a copy of the new item, mainly for its id. An idle chat refuses
    // prompts, so the chat is marked as streaming for the call and put back afterwards.
    // Attachments waiting in the composer go into the item as well.
    AiPromptQueueItem queued(const QString &text, const QString &chatId = kQueueChat)
    {
        const std::shared_ptr<TurnSession> session = turn(chatId);
        const bool wasStreaming = session->record().isStreaming;
        session->setStreaming(true);
        composer().setPromptText(text);
        EXPECT_TRUE(queue().enqueuePrompt(text, chatId));
        session->setStreaming(wasStreaming);
        // New prompts go to the end of the list, so the last one is the one just queued. This
        // needs a text that really was added, as last() must not be called on an empty list.
        return queue().queuedPromptsForChat(chatId).last();
    }

    QStringList queuedTexts(const QString &chatId = kQueueChat)
    {
        QStringList texts;
        for (const AiPromptQueueItem &item : queue().queuedPromptsForChat(chatId))
            texts << item.text;
        return texts;
    }

    // Reads the store afresh, past the controller. A chat without an entry and a chat with an
    // empty list both give an empty result; tests that must tell them apart ask contains()
    // instead.
    static QStringList storedTexts(const QString &project, const QString &chatId = kQueueChat)
    {
        QStringList texts;
        for (const AiPromptQueueItem &item : AiPromptQueueStore::instance().load(project).value(chatId))
            texts << item.text;
        return texts;
    }

    // Reads the message documents rather than the transcript, so it shows what a send really
    // wrote. The query asks for no order, which is enough here because the tests expect one
    // message at most.
    QStringList storedMessageTexts()
    {
        QStringList texts;
        for (const DocumentSnapshot &doc : runTask(store.shared()->get(Query(kQueueMessagesPath))).docs)
            texts << doc.data.value(QStringLiteral("content")).toString();
        return texts;
    }

    // A screenshot the user picked into the composer.
    void attachShot()
    {
        // The file lies in the fixture's own temporary folder and so exists for as long as the
        // test runs.
        const QString path = m_files.filePath(QStringLiteral("shot.png"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("png");
        file.close();
        // The 3 passed as the last value matches the three bytes written above. An empty answer
        // means that the composer took the file.
        const std::optional<QString> refused =
            runTask(composer().attachPickedFiles({ChatPickedFile{QStringLiteral("shot.png"), path,
                                                                 QStringLiteral("image/png"), 3}}));
        ASSERT_EQ(refused, std::nullopt);
        ASSERT_EQ(composer().pendingAttachments().size(), 1);
    }

    // Drives the event loop until the task is done, then checks for an error, so that the caller
    // can go on to read the task's value. An ASSERT in a helper leaves only the helper, not the
    // test that called it.
    template<typename T>
    void settleTask(const std::shared_ptr<Observed<T>> &out)
    {
        driveUntil([&out] { return out->done; }, 1000);
        ASSERT_TRUE(out->done);
        ASSERT_FALSE(out->error) << failureOf(out).toStdString();
    }

private:
    // Removes its folder and the picked file when the fixture is destroyed.
    QTemporaryDir m_files;
};

// ---- Queuing ---------------------------------------------------------------------------------

struct EnqueueCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // characters GoogleTest accepts there.
    const char *name;
    // Runs inside the test body, when the fixture is complete and C1 is selected.
    std::function<void(PromptQueueTest &)> arrange;
    QString text;
    // What enqueuePrompt returns. True does not prove that the list grew: a repeat of the newest
    // unanswered prompt also gives true and adds nothing.
    bool queuedAnswer;
    // Expected both in memory and in the store.
    QStringList queueAfter;
};

// GoogleTest finds this by its name and signature and prints the case's name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const EnqueueCase &check, std::ostream *out) { *out << check.name; }

class PromptEnqueueTest : public PromptQueueTest, public ::testing::WithParamInterface<EnqueueCase> {};

TEST_P(PromptEnqueueTest, QueuesOnlyNewPromptsForABusyChat)
{
    const EnqueueCase &check = GetParam();
    check.arrange(*this);
    // Called without a chat id, so the prompt goes to the selected chat, C1.
    EXPECT_EQ(queue().enqueuePrompt(check.text), check.queuedAnswer);
    EXPECT_EQ(queuedTexts(), check.queueAfter);
    EXPECT_EQ(storedTexts(QStringLiteral("P")), check.queueAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PromptEnqueueTest,
    ::testing::Values(
        EnqueueCase{"NewestUnansweredPromptAgain",
                    [](PromptQueueTest &t) {
                        t.turn()->setStreaming(true);
                        // The reply of two spaces does not count as an answer, so the user's
                        // prompt is still open. The new text differs from it only in its outer
                        // spaces and is taken as the same prompt: the call answers true and the
                        // list stays empty.
                        t.assistant().transcript()._messages = {
                            queueTestMessage(MessageRole::user, QStringLiteral("Add a login screen")),
                            queueTestMessage(MessageRole::assistant, QStringLiteral("  ")),
                        };
                    },
                    QStringLiteral("  Add a login screen "),
                    true,
                    {}},
        EnqueueCase{"SamePromptAfterItsAnswer",
                    [](PromptQueueTest &t) {
                        t.turn()->setStreaming(true);
                        // Here "Done." is a real answer, so the same words are a new request and
                        // are queued.
                        t.assistant().transcript()._messages = {
                            queueTestMessage(MessageRole::user, QStringLiteral("Add a login screen")),
                            queueTestMessage(MessageRole::assistant, QStringLiteral("Done.")),
                        };
                    },
                    QStringLiteral("Add a login screen"),
                    true,
                    {QStringLiteral("Add a login screen")}},
        EnqueueCase{"IdleChat", [](PromptQueueTest &) {}, QStringLiteral("Also add a footer"), false, {}},
        EnqueueCase{"OnlyASettlementPending",
                    [](PromptQueueTest &t) { t.turn()->markBillingSettlementPending(); },
                    QStringLiteral("Also add a footer"),
                    true,
                    {QStringLiteral("Also add a footer")}},
        EnqueueCase{
            "BlankText", [](PromptQueueTest &t) { t.turn()->setStreaming(true); }, QStringLiteral("   "), false, {}}),
    [](const ::testing::TestParamInfo<EnqueueCase> &info) { return std::string(info.param.name); });

// The composer's attachments and chips go with the queued prompt; a prompt
// of attachments only is queued with an empty text.
TEST_F(PromptQueueTest, EnqueueTakesTheComposersAttachmentsAndChips)
{
    turn()->setStreaming(true);
    attachShot();

    // An empty text is accepted only because an attachment goes with it; the BlankText case shows
    // a blank text being refused when there is none.
    EXPECT_TRUE(queue().enqueuePrompt(QString()));
    ASSERT_EQ(queue().queuedPromptCountForChat(kQueueChat), 1);
    const AiPromptQueueItem item = queue().queuedPromptsForChat(kQueueChat).first();
    EXPECT_TRUE(item.text.isEmpty());
    EXPECT_EQ(item.attachments.size(), 1);
    EXPECT_EQ(item.chatId, kQueueChat);
    EXPECT_FALSE(item.id.isEmpty());
    // The attachment has moved into the item, so the next prompt does not carry it again.
    EXPECT_TRUE(composer().pendingAttachments().isEmpty());
    EXPECT_EQ(assistant().promptQueue().size(), 1);
    EXPECT_TRUE(assistant().isSelectedChatQueuePending());
    EXPECT_TRUE(assistant().canQueueInSelectedChat());
}

// ---- Send now -------------------------------------------------------------------------------------

// Whether the chat's turn is running when "send now" is pressed.
class PromptSendNowTest : public PromptQueueTest, public ::testing::WithParamInterface<bool> {};

// Two presses of "send now" in one event send the prompt once, whether the
// turn running in the chat has to be stopped first or not.
TEST_P(PromptSendNowTest, TwiceInOneEventSendsOnce)
{
    const AiPromptQueueItem item = queued(QStringLiteral("Also add a footer"));
    // Set after queued(), which puts the streaming flag back to what it was before its call.
    turn()->setStreaming(GetParam());

    // Both calls are made before the event loop is driven. The second must find no item, so the
    // first has to take it out of the queue before the second looks for it; otherwise the prompt
    // would be stored twice.
    const auto first = observe(queue().sendQueuedPromptNow(item.id));
    const auto second = observe(queue().sendQueuedPromptNow(item.id));
    settleTask(first);
    settleTask(second);
    settleWrites();

    EXPECT_EQ(*first->value, std::nullopt);
    EXPECT_EQ(*second->value, kQueueNotFound);
    EXPECT_EQ(storedMessageTexts(), QStringList{QStringLiteral("Also add a footer")});
    EXPECT_TRUE(queuedTexts().isEmpty());
    EXPECT_TRUE(storedTexts(QStringLiteral("P")).isEmpty());
}

// A turn that only waits for its billing settlement is not interrupted: no
// cloud run is cancelled; a running turn's is.
TEST_P(PromptSendNowTest, InterruptsOnlyARunningTurn)
{
    const bool streaming = GetParam();
    const AiPromptQueueItem item = queued(QStringLiteral("Also add a footer"));
    // The settlement flag is set or cleared explicitly so that the two runs differ cleanly:
    // streaming with nothing to settle, or a pending settlement with no stream. Both make the chat
    // busy, but only the first calls for an interrupt.
    if (streaming)
        turn()->clearBillingSettlementPending();
    else
        turn()->markBillingSettlementPending();
    turn()->setStreaming(streaming);
    auto runner = std::make_unique<CancelCountingRunner>(assistant(), service);
    // Taken before the move, because the assistant owns the runner from then on. The reference
    // holds only while that runner stays installed.
    CancelCountingRunner &counting = *runner;
    assistant().installTurnRunner(std::move(runner));

    const auto sent = observe(queue().sendQueuedPromptNow(item.id));
    settleTask(sent);
    settleWrites();

    EXPECT_EQ(*sent->value, std::nullopt);
    EXPECT_EQ(storedMessageTexts(), QStringList{QStringLiteral("Also add a footer")});
    // Asks whether C1 was cancelled, not how often, so repeated cancels of a running turn would
    // pass. Without a running turn the check below allows no cancel for any chat.
    EXPECT_EQ(counting.cancelled.contains(kQueueChat), streaming);
    if (!streaming) {
        EXPECT_TRUE(counting.cancelled.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(RunningOrNot, PromptSendNowTest, ::testing::Bool());

// Send pressed while the composer edits a queued prompt sends the edited
// text at once, the other prompts staying queued; a turn running in the
// chat is stopped first, a refused send stops nothing.
TEST_P(PromptSendNowTest, SendWhileEditingAQueuedPromptStopsOnlyARunningTurnFirst)
{
    const bool streaming = GetParam();
    const AiPromptQueueItem footer = queued(QStringLiteral("Add a footer"));
    queued(QStringLiteral("Then a header"));
    turn()->setStreaming(streaming);
    auto runner = std::make_unique<CancelCountingRunner>(assistant(), service);
    CancelCountingRunner &counting = *runner;
    assistant().installTurnRunner(std::move(runner));

    // Marks the footer prompt as the one under edit, which makes the following sendPrompt replace
    // that item instead of adding a further prompt.
    queue().restoreQueuedPromptToComposer(footer.id);
    world.ide.lockRole = ProjectRole::view;
    const auto refused = observe(assistant().sendPrompt(QStringLiteral("Add a dark footer")));
    settleTask(refused);
    EXPECT_EQ(*refused->value, QStringLiteral("You are in view-only mode. Request edit access from the banner above."));
    // The refusal has to come before the interrupt. The turn, the edit and the queue stay as they
    // were, so the same send can be repeated once the role allows it.
    EXPECT_TRUE(counting.cancelled.isEmpty());
    EXPECT_EQ(turn()->record().isStreaming, streaming);
    EXPECT_EQ(assistant().editingQueuedPromptId(), footer.id);

    world.ide.lockRole = ProjectRole::owner;
    const auto sent = observe(assistant().sendPrompt(QStringLiteral("Add a dark footer")));
    settleTask(sent);
    settleWrites();
    EXPECT_EQ(*sent->value, std::nullopt);
    EXPECT_EQ(counting.cancelled.contains(kQueueChat), streaming);
    // The edited wording is sent, and just once; the old "Add a footer" is neither sent nor left
    // in the queue.
    EXPECT_EQ(storedMessageTexts(), QStringList{QStringLiteral("Add a dark footer")});
    EXPECT_EQ(queuedTexts(), QStringList{QStringLiteral("Then a header")});
    EXPECT_EQ(assistant().editingQueuedPromptId(), std::nullopt);
}

// A send the pipeline refuses has already taken the prompt out of the
// queue: the composer gets its text and attachments back.
TEST_F(PromptQueueTest, ARefusedSendNowPutsThePromptInTheComposer)
{
    // Attached before queuing, so that the file travels with the item and its return to the
    // composer can be checked.
    attachShot();
    const AiPromptQueueItem item = queued(QStringLiteral("Also add a footer"));
    // queued() itself writes the text into the composer. Emptying it here means that the text
    // found at the end can only have come from the refused send.
    composer().setPromptText(QString());
    world.ide.lockRole = ProjectRole::view;

    const auto sent = observe(queue().sendQueuedPromptNow(item.id));
    settleTask(sent);

    EXPECT_EQ(*sent->value, QStringLiteral("You are in view-only mode. Request edit access from the banner above."));
    EXPECT_TRUE(queuedTexts().isEmpty());
    EXPECT_EQ(composer().promptText(), QStringLiteral("Also add a footer"));
    EXPECT_EQ(composer().pendingAttachments().size(), 1);
    EXPECT_TRUE(storedMessageTexts().isEmpty());
}

TEST_F(PromptQueueTest, SendNowAnswersWithoutAChatOrAnItem)
{
    const AiPromptQueueItem item = queued(QStringLiteral("Also add a footer"));
    const auto missing = observe(queue().sendQueuedPromptNow(QStringLiteral("no-such-item")));
    settleTask(missing);
    EXPECT_EQ(*missing->value, kQueueNotFound);

    // The item's id is still valid, so the different answer shows that a missing selection is
    // reported for its own sake, and the item stays queued.
    selectChat(assistant(), std::nullopt);
    const auto noChat = observe(queue().sendQueuedPromptNow(item.id));
    settleTask(noChat);
    EXPECT_EQ(*noChat->value, QStringLiteral("Start a conversation to send a message."));
    EXPECT_EQ(queuedTexts(), QStringList{QStringLiteral("Also add a footer")});
}

// ---- Editing the queue -----------------------------------------------------------------------------

TEST_F(PromptQueueTest, RemovingReorderingAndClearingFollowTheStoredCopy)
{
    const AiPromptQueueItem a = queued(QStringLiteral("A"));
    const AiPromptQueueItem b = queued(QStringLiteral("B"));
    queued(QStringLiteral("C"));

    // Equal indexes and an index at the list's length change nothing.
    for (const auto &[from, to] : QList<std::pair<int, int>>{{1, 1}, {0, 3}, {-1, 0}}) {
        // Emptied on purpose while memory still holds A, B and C. Had a refused move saved the
        // queue anyway, the list would reappear in the store and the check below would fail.
        AiPromptQueueStore::instance().save(QStringLiteral("P"), {});
        queue().reorderQueuedPrompt(from, to);
        EXPECT_EQ(queuedTexts(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
        EXPECT_TRUE(storedTexts(QStringLiteral("P")).isEmpty()) << from << " -> " << to;
    }
    // The target counts positions after the item is taken out: A leaves [B, C] and goes in at 2,
    // giving [B, C, A]. This is why 3 is already out of range for three items. The move saves the
    // whole list, which refills the store emptied above.
    queue().reorderQueuedPrompt(0, 2);
    EXPECT_EQ(queuedTexts(), (QStringList{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")}));
    EXPECT_EQ(storedTexts(QStringLiteral("P")), queuedTexts());

    queue().removeQueuedPrompt(b.id);
    queue().removeQueuedPrompt(a.id);
    EXPECT_EQ(storedTexts(QStringLiteral("P")), QStringList{QStringLiteral("C")});
    // Removing the last item drops the chat's entry itself, in memory and in the store, instead of
    // leaving an empty list behind.
    queue().removeQueuedPrompt(queue().queuedPromptsForChat(kQueueChat).first().id);
    EXPECT_FALSE(queue().hasListForChat(kQueueChat));
    EXPECT_FALSE(AiPromptQueueStore::instance().load(QStringLiteral("P")).contains(kQueueChat));

    queued(QStringLiteral("D"));
    queue().clearPromptQueue();
    EXPECT_EQ(assistant().queuedPromptCount(), 0);
    EXPECT_TRUE(storedTexts(QStringLiteral("P")).isEmpty());
}

// Editing a queued prompt borrows the composer: a commit replaces the item
// in place, a cancel gives the composer back what it held before.
TEST_F(PromptQueueTest, EditingAQueuedPromptInTheComposer)
{
    const AiPromptQueueItem a = queued(QStringLiteral("Add a footer"));
    queued(QStringLiteral("Then a header"));
    // An unsent draft, which the edit must set aside and the cancel must bring back.
    composer().setPromptText(QStringLiteral("half-written"));

    queue().restoreQueuedPromptToComposer(a.id);
    EXPECT_EQ(assistant().editingQueuedPromptId(), a.id);
    EXPECT_EQ(composer().promptText(), QStringLiteral("Add a footer"));
    queue().cancelComposerPromptEdit();
    EXPECT_EQ(assistant().editingQueuedPromptId(), std::nullopt);
    EXPECT_EQ(composer().promptText(), QStringLiteral("half-written"));

    queue().restoreQueuedPromptToComposer(a.id);
    const auto committed = observe(queue()._commitQueuedPromptEditFromComposer(QStringLiteral("Add a dark footer")));
    settleTask(committed);
    EXPECT_EQ(queuedTexts(), (QStringList{QStringLiteral("Add a dark footer"), QStringLiteral("Then a header")}));
    // The edited prompt keeps its id as well as its place, so ids handed out earlier still find
    // it.
    EXPECT_EQ(queue().queuedPromptsForChat(kQueueChat).first().id, a.id);
    EXPECT_EQ(storedTexts(QStringLiteral("P")), queuedTexts());

    // Sending now the item under edit with an emptied composer drops it.
    queue().restoreQueuedPromptToComposer(a.id);
    composer().setPromptText(QString());
    // The composer's content counts as the item's new text. With nothing in it there is nothing to
    // send, so the item is removed, the answer is the not-found text and no message is written.
    const auto sent = observe(queue().sendQueuedPromptNow(a.id));
    settleTask(sent);
    EXPECT_EQ(*sent->value, kQueueNotFound);
    EXPECT_EQ(queuedTexts(), QStringList{QStringLiteral("Then a header")});
    EXPECT_TRUE(storedMessageTexts().isEmpty());

    // Send pressed while the composer edits the last one sends it at once
    // and the stored copy follows.
    queue().restoreQueuedPromptToComposer(queue().queuedPromptsForChat(kQueueChat).first().id);
    // The text passed in wins over the queued "Then a header", and the item leaves the queue along
    // with the edit.
    const auto edited = observe(assistant().sendPrompt(QStringLiteral("Then a blue header")));
    settleTask(edited);
    EXPECT_EQ(*edited->value, std::nullopt);
    EXPECT_TRUE(queuedTexts().isEmpty());
    EXPECT_TRUE(storedTexts(QStringLiteral("P")).isEmpty());
    EXPECT_EQ(storedMessageTexts(), QStringList{QStringLiteral("Then a blue header")});
}

// ---- Stored queues and projects -----------------------------------------------------------------------

// A chat queued under its own turn's project is stored under that project's
// key only; a closed tab of the open project loses its queue, a chat of
// another project keeps it.
TEST_F(PromptQueueTest, QueuesAreStoredAndPrunedPerProject)
{
    // Pinned before anything is queued, since the project of the chat's turn decides under which
    // key the list is saved, even while P is the open project.
    turn(kQueueOtherChat)->pinProjectId(QStringLiteral("Q"));
    queued(QStringLiteral("For P"));
    queued(QStringLiteral("For Q"), kQueueOtherChat);
    EXPECT_EQ(storedTexts(QStringLiteral("P")), QStringList{QStringLiteral("For P")});
    EXPECT_EQ(storedTexts(QStringLiteral("Q"), kQueueOtherChat), QStringList{QStringLiteral("For Q")});
    EXPECT_FALSE(AiPromptQueueStore::instance().load(QStringLiteral("P")).contains(kQueueOtherChat));

    // Chat C2 leaves P's list and tabs (another project's chat): the
    // listing no longer holds it.
    ASSERT_TRUE(runTask(CRUDFirestore::instance().deleteDocument(QStringLiteral("Projects/P/Chats"), kQueueOtherChat)));
    // Waits until the deletion has reached the open tabs. C2's queue must outlive the loss of its
    // tab, because its turn belongs to Q.
    ASSERT_TRUE(driveUntil([&] { return !chat().openChatTabIds().contains(kQueueOtherChat); }, 0));
    EXPECT_EQ(queuedTexts(kQueueOtherChat), QStringList{QStringLiteral("For Q")});
    EXPECT_EQ(storedTexts(QStringLiteral("Q"), kQueueOtherChat), QStringList{QStringLiteral("For Q")});

    // Empties the tab list directly, with no call to close a tab, so the explicit prune below has
    // work to do. Neither chat has a tab now: C1 belongs to P and loses both copies, while C2
    // belongs to Q and keeps its own.
    chat()._openChatTabIds = {};
    queue()._prunePromptQueuesForClosedTabs();
    EXPECT_TRUE(queuedTexts().isEmpty());
    EXPECT_TRUE(storedTexts(QStringLiteral("P")).isEmpty());
    EXPECT_EQ(storedTexts(QStringLiteral("Q"), kQueueOtherChat), QStringList{QStringLiteral("For Q")});
}

TEST_F(PromptQueueTest, RestoringStoredQueuesKeepsTheListsInMemory)
{
    AiPromptQueueItem newer = queued(QStringLiteral("Stored C1"));
    queued(QStringLiteral("Stored C2"), kQueueOtherChat);
    // In memory only: C2's list is gone and C1's prompt reads otherwise.
    queue().dropQueueOfChat(kQueueOtherChat);
    queue().dropQueueOfChat(kQueueChat);
    // Same id as the stored item but another text, so the check can tell which copy survived the
    // restore.
    newer.text = QStringLiteral("Newer in memory");
    holdQueuedPrompts(kQueueChat, {newer});

    // The restore works chat by chat: C1 already has a list in memory and keeps it, while C2 has
    // none and is filled from the store.
    queue()._restorePersistedPromptQueues(kProjectId);
    EXPECT_EQ(queuedTexts(), QStringList{QStringLiteral("Newer in memory")});
    EXPECT_EQ(queuedTexts(kQueueOtherChat), QStringList{QStringLiteral("Stored C2")});

    // A second controller has no lists of its own yet but shares the process-wide store, as after
    // a restart, so it takes up the queues of both chats.
    ControllerAiAssistant &restarted = makeController();
    restarted.promptQueues()._restorePersistedPromptQueues(kProjectId);
    EXPECT_EQ(restarted.queuedPromptCountForChat(kQueueChat), 1);
    EXPECT_EQ(restarted.queuedPromptCountForChat(kQueueOtherChat), 1);
}

} // namespace
