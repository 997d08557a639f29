/*
 * Checks how chats are created, forked, closed, deleted, renamed and pinned through the assistant
 * controller, against a store and a gateway server that the tests control. The fixture stores two
 * chats, binds the controller and puts a transcript on screen; a test then runs a controller task,
 * lets the remaining work finish with settle or driveUntil, and compares the chat list in memory,
 * the open tabs and selection, and the stored documents. Faults must be armed in the store before
 * the task that is to meet them. Some starting states, such as a loading list, are set directly on
 * underscore-named members.
 */
#include "app/ai/composer/ai_prompt_queue_item.h"
#include "app/ai/controller/ai_assistant_composer.h"
#include "app/ai/controller/ai_assistant_edited_files.h"
#include "app/ai/controller/ai_assistant_prompt_queue.h"
#include "app/ai/controller/ai_assistant_send.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/platform/backend/query.h"
#include "app/platform/backend/store_fault_hook.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "app/remote/message_model.h"
#include "app/workspace/agent_branch_session.h"
#include "tests/ai/controller/chat_sessions_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <functional>

using namespace orvane;
using namespace orvane::test;

namespace {

// Read through stored() after settling. Once the last draft is gone the entry itself has to be
// missing; an empty list under the key would not do.
const QString kDraftsKeyP = QStringLiteral("ai_chat_draft_sessions_v1_P");

// Chats A and B of P are stored and open as tabs, A selected, with a
// three-message transcript on screen.
class ChatLifecycleTest : public ChatSessionsFixture {
public:
    // May be called again within one test, as the fork cases do, to come back to A with the same
    // three messages. A failing ASSERT at its end leaves only this helper; the calling test runs
    // on.
    void openTwoChats()
    {
        putChat(QStringLiteral("A"), 3000);
        putChat(QStringLiteral("B"), 2000);
        bindFresh(assistant());
        const QString a = QStringLiteral("A");
        MessageModel first = chatMessage(QStringLiteral("m1"), MessageRole::user, QStringLiteral("Make a game"), a);
        MessageModel second =
            chatMessage(QStringLiteral("m2"), MessageRole::assistant, QStringLiteral("Here it is"), a);
        MessageModel third = chatMessage(QStringLiteral("m3"), MessageRole::user, QStringLiteral("Add sound"), a);
        // Times one second apart give the messages one definite order. A fork's stored copies are
        // sorted by this time and then compared with the source by index.
        first.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(1000000);
        second.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(2000000);
        third.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(3000000);
        // Gives the fork test a status to lose: m2 is pending here, and its copy has to come out
        // as none.
        second.assistantDeliveryStatus = MessageAssistantDeliveryStatus::pending;
        // The transcript comes from the chat's copy in memory, as after an earlier visit.
        AiChatMessageSnapshotCache::instance().put(a, {first, second, third});
        // Going to B first makes the next call a real change to A, after the cache was filled, so
        // A's transcript is looked up again.
        assistant().selectChat(QStringLiteral("B"));
        assistant().selectChat(a);
        pumpFrames();
        ASSERT_EQ(assistant().transcript().messages().size(), 3);
    }
    // Reads the Messages collection under the chat from the store, not from the controller, and
    // sorts here because the query asks for no order. A chat without stored messages gives an
    // empty list.
    QList<MessageModel> storedMessagesOf(const QString &chatId)
    {
        QList<MessageModel> out;
        const QString path = chatsPathOf(kProjectId) + QStringLiteral("/") + chatId + QStringLiteral("/Messages");
        for (const DocumentSnapshot &doc : runTask(store.shared()->get(Query(path))).docs)
            out.append(MessageModel::fromMap(doc.data, false));
        std::sort(out.begin(), out.end(),
                  [](const MessageModel &l, const MessageModel &r) { return l.createdAt < r.createdAt; });
        return out;
    }
    bool chatStored(const QString &chatId)
    {
        return store.read(chatsPathOf(kProjectId) + QStringLiteral("/") + chatId).has_value();
    }
};

TEST_F(ChatLifecycleTest, NewChatsWaitForTheListAndNumberTheirDefaultTitles)
{
    AiAssistantChat &chat = chats();
    // Set by hand to hold the list in its loading state. A refused creation must leave no draft id
    // behind, which the second check covers.
    chat._chatsLoading = true;
    EXPECT_EQ(runTask(assistant().createChat()), std::nullopt) << "the list is still loading";
    EXPECT_TRUE(chat._draftChatIds.isEmpty());

    openTwoChats();
    const std::optional<QString> first = runTask(assistant().createChat());
    const std::optional<QString> second = runTask(assistant().createChat());
    ASSERT_TRUE(first && second);
    // Two chats are listed, so the first draft becomes number 3. That draft then counts as well,
    // although it is not stored, and the next one becomes number 4.
    EXPECT_EQ(listedChat(*first)->title, QStringLiteral("Conversation 3"));
    EXPECT_EQ(listedChat(*second)->title, QStringLiteral("Conversation 4"));
    EXPECT_EQ(chat.selectedChatId(), second);
    EXPECT_EQ(listedChat(*second)->contextTokenBudget, assistant().contextTokenBudget());
    EXPECT_FALSE(chatStored(*first)) << "a draft lives only on this machine";
}

TEST_F(ChatLifecycleTest, AClosedUnsentDraftIsNeverStored)
{
    openTwoChats();
    AiAssistantChat &chat = chats();
    const std::optional<QString> draft = runTask(assistant().createChat());
    ASSERT_TRUE(draft);
    settle();
    // The draft has to be on this machine's list first; otherwise the missing key at the end would
    // prove nothing about closing the tab.
    EXPECT_EQ(stored(kDraftsKeyP).toList().size(), 1);

    assistant().closeChatTab(*draft);
    settle();
    EXPECT_FALSE(listedChat(*draft));
    EXPECT_FALSE(chat.openChatTabIds().contains(*draft));
    EXPECT_FALSE(chatStored(*draft));
    EXPECT_FALSE(stored(kDraftsKeyP).isValid()) << "no draft left, so no key";
}

TEST_F(ChatLifecycleTest, AForkCopiesTheMessagesUpToTheOneChosenWithNewIds)
{
    struct Case {
        const char *name;
        QString sourceTitle;
        QString messageId;
        int copied; // -1: no fork
        QString forkTitle;
    };
    // 50 characters long. Its first 40 end exactly after "goes", so trimming removes nothing and
    // the fork is called "Fork · A very long conversation title that goes…".
    const QString longTitle = QStringLiteral("A very long conversation title that goes on and on");
    const Case cases[] = {
        {"at the first message", QStringLiteral("Chat A"), QStringLiteral("m1"), 1, QStringLiteral("Fork · Chat A")},
        {"in the middle, long title", longTitle, QStringLiteral("m2"), 2,
         QStringLiteral("Fork · ") + longTitle.left(40).trimmed() + QStringLiteral("…")},
        {"a message not on screen", QStringLiteral("Chat A"), QStringLiteral("elsewhere"), -1, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case selects A afresh, since a successful fork leaves the new chat selected. Forks
        // of earlier cases are not removed here, so the chat count is taken again in every round.
        openTwoChats();
        AiAssistantChat &chat = chats();
        // Only the list in memory gets the title, not the stored document, so the expected fork
        // title shows that it is built from the listed chat.
        for (ChatSessionModel &known : chat._chats) {
            if (known.uid == QStringLiteral("A"))
                known.title = c.sourceTitle;
        }
        // Copied before the fork, because the fork becomes the selected chat and the transcript on
        // screen then no longer stands for the source.
        const QList<MessageModel> source = assistant().transcript().messages();
        const qsizetype chatsBefore = chat.chats().size();

        const std::optional<QString> fork = runTask(assistant().forkChatFromMessage(c.messageId));
        settle();
        if (c.copied < 0) {
            EXPECT_EQ(fork, std::nullopt);
            EXPECT_EQ(chat.chats().size(), chatsBefore);
            EXPECT_EQ(chat.selectedChatId(), QStringLiteral("A"));
            continue;
        }
        ASSERT_TRUE(fork);
        EXPECT_EQ(chat.selectedChatId(), fork);
        const std::optional<QVariantMap> doc = store.read(chatsPathOf(kProjectId) + QStringLiteral("/") + *fork);
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->value(QStringLiteral("title")).toString(), c.forkTitle);
        const QList<MessageModel> copies = storedMessagesOf(*fork);
        ASSERT_EQ(copies.size(), c.copied);
        // The text and role carry over, while the id, the owning chat and the delivery status must
        // be the copy's own. For m2 this compares a pending source with a copy of status none.
        for (int i = 0; i < c.copied; ++i) {
            EXPECT_NE(copies[i].uid, source[i].uid);
            EXPECT_EQ(copies[i].content, source[i].content);
            EXPECT_EQ(copies[i].role, source[i].role);
            EXPECT_EQ(copies[i].chatId, *fork);
            EXPECT_EQ(copies[i].assistantDeliveryStatus, MessageAssistantDeliveryStatus::none);
        }
        // A's three messages were placed only in the memory cache, so anything found in its stored
        // collection would have been written by the fork.
        EXPECT_TRUE(storedMessagesOf(QStringLiteral("A")).isEmpty()) << "the source chat is untouched";
    }
}

TEST_F(ChatLifecycleTest, DeletingTheSelectedChatSelectsTheNextTabAndRemovesItsDocuments)
{
    openTwoChats();
    AiAssistantChat &chat = chats();
    const QString messagesPath = chatsPathOf(kProjectId) + QStringLiteral("/A/Messages/");
    // The transcript exists only in memory, so a message document is stored here to give the
    // deletion something to remove below the chat.
    store.put(messagesPath + QStringLiteral("m1"), AssistantFixture::chatMessage(QStringLiteral("m1"), MessageRole::user,
                                                                                    QStringLiteral("hi"),
                                                                                    QStringLiteral("A"))
                                                      .toMap(false));

    runTask(assistant().deleteChat(QStringLiteral("A")));
    // Checked before settling: when the task returns, the chat has already left the list and the
    // screen and is marked as pending, whether or not its documents are gone yet.
    EXPECT_TRUE(chat.isPendingDeleteChat(QStringLiteral("A")));
    EXPECT_FALSE(listedChat(QStringLiteral("A")));
    EXPECT_TRUE(assistant().transcript().messages().isEmpty());
    settle();
    driveUntil([&] { return !chatStored(QStringLiteral("A")); }, 1000);
    settle();
    EXPECT_FALSE(chatStored(QStringLiteral("A")));
    EXPECT_FALSE(store.read(messagesPath + QStringLiteral("m1")));
    EXPECT_EQ(chat.openChatTabIds(), QStringList{"B"});
    EXPECT_EQ(chat.selectedChatId(), QStringLiteral("B"));

    // B's edited files and unsent draft go with it.
    AiAssistantComposer &composer = assistant().composer();
    assistant().editedFiles()._recordConversationEditedFile(QStringLiteral("B"), QStringLiteral("lib/b.dart"));
    composer._composerDrafts.save(QStringLiteral("B"), QStringLiteral("half a thought"), {}, {});
    // Makes sure there is an edited file to lose, so the empty list after the deletion means
    // something.
    ASSERT_EQ(assistant().editedFiles().editedFilePathsForChat(QStringLiteral("B")), QStringList{"lib/b.dart"});
    runTask(assistant().deleteChat(QStringLiteral("B")));
    settle();
    driveUntil([&] { return !chatStored(QStringLiteral("B")); }, 1000);
    EXPECT_TRUE(assistant().editedFiles().editedFilePathsForChat(QStringLiteral("B")).isEmpty());
    EXPECT_TRUE(composer._composerDrafts.load(QStringLiteral("B")).isEmpty());
    EXPECT_TRUE(chat.openChatTabIds().isEmpty());
    EXPECT_TRUE(chat.allTabsClosed()) << "the last chat went";
}

TEST_F(ChatLifecycleTest, AFailedCloudDeleteBringsBackChatTabAndSelection)
{
    openTwoChats();
    AiAssistantChat &chat = chats();
    // Only the deletion of A's own document is made to fail. It must be armed before deleteChat
    // runs.
    store.store().faults().failNext(StoreOperation::Delete, chatsPathOf(kProjectId) + QStringLiteral("/A"),
                                    StoreCode::Unavailable);

    runTask(assistant().deleteChat(QStringLiteral("A")));
    // The end of the pending state marks the end of the attempt. Waiting for the document to be
    // stored would not do, as it is there from the start.
    driveUntil([&] { return !chat.isPendingDeleteChat(QStringLiteral("A")); }, 1000);
    settle();
    EXPECT_TRUE(chatStored(QStringLiteral("A")));
    EXPECT_TRUE(listedChat(QStringLiteral("A")));
    // The order of the tabs is compared too. The extra parentheses keep the macro from splitting
    // the list at its comma.
    EXPECT_EQ(chat.openChatTabIds(), (QStringList{"B", "A"}));
    EXPECT_EQ(chat.selectedChatId(), QStringLiteral("A"));
    EXPECT_TRUE(logs.contains(QStringLiteral("ControllerAiAssistant.deleteChat: ")));
}

// B is not the selected chat here, so stopping its turn and queue cannot depend on it being on
// screen.
TEST_F(ChatLifecycleTest, DeletingARunningChatStopsItsTurnAndQueueBeforeItsDocumentsGo)
{
    openTwoChats();
    AiAssistantChat &chat = chats();
    AiAssistantCore &core = assistant().core();
    const QString b = QStringLiteral("B");
    core.ensureTurnSession(b)->setActiveTurn(true);
    AiPromptQueueItem queued;
    queued.id = QStringLiteral("q1");
    queued.chatId = b;
    queued.text = QStringLiteral("next");
    holdQueuedPrompts(b, {queued});
    assistant().promptQueues()._markPromptQueuesChanged(false);
    // The first document step fails, so whatever was stopped was stopped
    // before any document went.
    const QString messagesPath = chatsPathOf(kProjectId) + QStringLiteral("/B/Messages");
    // Puts a document in the collection for which the fault is armed, so that the deletion has a
    // message to remove there.
    store.put(messagesPath + QStringLiteral("/m9"),
              chatMessage(QStringLiteral("m9"), MessageRole::user, QStringLiteral("hi"), b).toMap(false));
    store.store().faults().failNext(StoreOperation::Delete, messagesPath, StoreCode::Unavailable);

    runTask(assistant().deleteChat(b));
    driveUntil([&] { return !chat.isPendingDeleteChat(b); }, 1000);
    settle();
    EXPECT_EQ(chat.queuedPromptCountForChat(b), 0);
    // Either outcome is accepted: the session may be gone, or it may remain without an active
    // turn. The first operand also keeps a null session from being dereferenced.
    EXPECT_FALSE(core.turnSession(b) && core.turnSession(b)->record().isActiveTurn);
    EXPECT_FALSE(chat.isChatSessionBusy(b));
    EXPECT_TRUE(chatStored(b)) << "the failed deletion brought the chat back";
    EXPECT_TRUE(listedChat(b));
}

TEST_F(ChatLifecycleTest, DeletingAChatThrowsItsAgentBranchAwayAndAGatewayFailureDoesNotStopTheDelete)
{
    openTwoChats();
    const QString a = QStringLiteral("A");
    const QString b = QStringLiteral("B");
    AgentBranchSession::markOpen(a, kProjectId);
    AgentBranchSession::markOpen(b, kProjectId);
    // Requests are recorded in the server's handler and read in the test body, so both sides take
    // this lock around the list.
    std::mutex guard;
    QList<QByteArray> discardBodies;
    server.setHandler([&](const FakeRequest &request) {
        if (request.headers.value("x-orvane-workspace-path") != "/v1/agent-branch/discard")
            return json(404, R"({"error":"not_found"})");
        const std::lock_guard lock(guard);
        discardBodies.append(request.body);
        // A reply without a status counts as discarded; B's discard fails.
        return request.body.contains(R"("chatId":"A")") ? json(200, "{}") : json(500, R"({"error":"boom"})");
    });

    runTask(assistant().deleteChat(a));
    // Two results are awaited, the missing document and the branch no longer being tracked,
    // without assuming which comes first.
    ASSERT_TRUE(driveUntil([&] { return !chatStored(a) && !AgentBranchSession::isTracked(a, kProjectId); }, 1000));
    EXPECT_FALSE(logs.contains(QStringLiteral("_discardAgentBranch")));

    runTask(assistant().deleteChat(b));
    // B stays tracked after its failed discard, so there is no change of tracking to wait for; the
    // log entry shows that the failure was handled.
    ASSERT_TRUE(driveUntil(
        [&] { return !chatStored(b) && logs.contains(QStringLiteral("ControllerAiAssistant._discardAgentBranch: ")); },
        1000));
    settle();
    EXPECT_TRUE(AgentBranchSession::isTracked(b, kProjectId)) << "a failed discard records nothing";
    EXPECT_FALSE(listedChat(b));
    const std::lock_guard lock(guard);
    // One request per deleted chat: the failed discard for B is not repeated within the time the
    // test runs. The ASSERT also guards the access to the second body.
    ASSERT_EQ(discardBodies.size(), 2);
    EXPECT_TRUE(discardBodies.at(1).contains(R"("chatId":"B")"));
}

TEST_F(ChatLifecycleTest, RenamePinAndFavouriteWriteTheChatAndAFailedWriteLeavesTheListAsItWas)
{
    openTwoChats();
    const QString a = QStringLiteral("A");
    const QString docPath = chatsPathOf(kProjectId) + QStringLiteral("/A");

    // A title is trimmed before it is used: three spaces leave nothing and change nothing, while "
    // Space game " is kept as "Space game".
    runTask(assistant().renameChat(a, QStringLiteral("   ")));
    EXPECT_EQ(listedChat(a)->title, QStringLiteral("Chat A")) << "a blank title changes nothing";
    runTask(assistant().renameChat(a, QStringLiteral("  Space game ")));
    runTask(assistant().toggleChatPinned(a));
    runTask(assistant().toggleChatFavorite(a));
    settle();
    EXPECT_EQ(listedChat(a)->title, QStringLiteral("Space game"));
    EXPECT_EQ(store.read(docPath)->value(QStringLiteral("title")).toString(), QStringLiteral("Space game"));
    EXPECT_TRUE(store.read(docPath)->value(QStringLiteral("isPinned")).toBool());
    EXPECT_TRUE(store.read(docPath)->value(QStringLiteral("isFavorite")).toBool());

    // Three failures for the three writes below. If a toggle got through, it would turn its flag
    // from true back to false, so the flags staying true shows that the list kept its old values.
    store.store().faults().failNext(StoreOperation::Set, docPath, StoreCode::Unavailable, 3);
    runTask(assistant().renameChat(a, QStringLiteral("Lost")));
    runTask(assistant().toggleChatPinned(a));
    runTask(assistant().toggleChatFavorite(a));
    settle();
    EXPECT_EQ(listedChat(a)->title, QStringLiteral("Space game"));
    EXPECT_TRUE(listedChat(a)->isPinned);
    EXPECT_TRUE(listedChat(a)->isFavorite);
    EXPECT_TRUE(logs.contains(QStringLiteral("ControllerAiAssistant._updateChatSession: ")));
}

TEST_F(ChatLifecycleTest, AViewOnlyMemberChangesNoChatButMayStillOpenADraft)
{
    openTwoChats();
    AiAssistantChat &chat = chats();
    // The role is lowered only after the setup, so the chats and the transcript are in place
    // before any right is missing.
    world.ide.lockRole = ProjectRole::view;
    const QString a = QStringLiteral("A");
    // The whole document is kept, so a change to any of its fields by a refused action shows up,
    // not just a change to the one the action is about.
    const QVariantMap before = *store.read(chatsPathOf(kProjectId) + QStringLiteral("/A"));
    const qsizetype chatsBefore = chat.chats().size();

    struct Case {
        const char *name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"fork", [&] { EXPECT_EQ(runTask(assistant().forkChatFromMessage(QStringLiteral("m2"))), std::nullopt); }},
        {"delete", [&] { runTask(assistant().deleteChat(a)); }},
        {"rename", [&] { runTask(assistant().renameChat(a, QStringLiteral("Mine now"))); }},
        {"pin", [&] { runTask(assistant().toggleChatPinned(a)); }},
        {"favourite", [&] { runTask(assistant().toggleChatFavorite(a)); }},
    };
    // The actions run one after another on the same chats without a reset. That works because each
    // has to leave everything as it was, and the checks after each name the one that did not.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
        settle();
        EXPECT_EQ(*store.read(chatsPathOf(kProjectId) + QStringLiteral("/A")), before);
        EXPECT_EQ(chat.chats().size(), chatsBefore);
        EXPECT_FALSE(chat.isPendingDeleteChat(a));
        EXPECT_EQ(chat.selectedChatId(), a);
    }
    EXPECT_TRUE(runTask(assistant().createChat())) << "a local draft needs no edit right";
}

} // namespace
