/*
 * Checks how the controller turns snapshots of the chat listing into its chat list, tabs and
 * selection, and what it keeps in local storage. Some tests set the controller's members and hand
 * documents straight to _onChatsStreamDocs, whose second argument says whether they come from the
 * cache; others store chats and bind a controller, so that the listing arrives by itself. Drafts
 * and open tabs are local state that a snapshot must merge with, not simply replace. Time passes
 * only where a test advances the clock or drives the work, which lets the cache wait be checked to
 * the millisecond.
 */
#include "app/ai/controller/ai_assistant_prompt_queue.h"
#include "app/ai/sessions/ai_chat_first_entry_helper.h"
#include "app/platform/backend/timestamp.h"
#include "app/remote/crud_firestore.h"
#include "tests/ai/controller/chat_sessions_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// Holds the tabs as last stored. It can differ from the open tabs, because tabs closed on the word
// of the cache alone are not written here.
const QString kListTabsKey = QStringLiteral("ControllerAiAssistant._storageOpenChatTabsPrefixP");
const QString kListDraftsKey = QStringLiteral("ai_chat_draft_sessions_v1_P");

class ChatListTest : public ChatSessionsFixture {};

bool hasChat(const AiAssistantChat &chat, const QString &id)
{
    for (const ChatSessionModel &listed : chat.chats()) {
        if (listed.uid == id)
            return true;
    }
    return false;
}

// Chat A, B and the draft D are open, A selected, while the list loads.
void chatListOpenTabsWhileLoading(ChatSessionsFixture &fixture)
{
    AiAssistantChat &chat = fixture.chats();
    // The stored list names A and B but not D. A test can therefore tell an untouched entry, A and
    // B, from a rewritten one, which holds just D.
    fixture.localStorage.setByKey(kListTabsKey, QVariantList{QStringLiteral("A"), QStringLiteral("B")});
    chat._chatsLoading = true;
    // Only the draft is in the list. A and B have tabs but no entry yet, as the listing has not
    // arrived.
    chat._chats = {ChatSessionsFixture::chatModel(QStringLiteral("D"), 1000)};
    chat._draftChatIds = {QStringLiteral("D")};
    chat._openChatTabIds = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("D")};
    chat._persistedOpenChatTabIds = chat.openChatTabIds();
    chat._selectedChatId = QStringLiteral("A");
}

TEST_F(ChatListTest, EmptySnapshotFromTheCacheWaitsTwoSecondsThenClosesStoredChatTabsWithoutStoringThem)
{
    AiAssistantChat &chat = chats();
    chatListOpenTabsWhileLoading(*this);

    chat._onChatsStreamDocs({}, true);
    // One millisecond before the limit nothing may change; the single step further down completes
    // the 2000 and triggers the fallback.
    clock.advance(1999);
    pumpFrames();
    EXPECT_EQ(chat.openChatTabIds(), (QStringList{"A", "B", "D"}));
    EXPECT_EQ(chat.selectedChatId(), QStringLiteral("A"));
    EXPECT_TRUE(chat.isChatsLoading());

    clock.advance(1);
    pumpFrames();
    // An empty listing says nothing about drafts, so D keeps its tab and takes over the selection
    // from A.
    EXPECT_EQ(chat.openChatTabIds(), QStringList{"D"});
    EXPECT_EQ(ids(chat.chats()), QStringList{"D"});
    EXPECT_EQ(chat.selectedChatId(), QStringLiteral("D"));
    EXPECT_FALSE(chat.isChatsLoading());
    // The tab list of the closed chats stays stored for when the server answers.
    EXPECT_EQ(stored(kListTabsKey).toStringList(), (QStringList{"A", "B"}));
}

TEST_F(ChatListTest, ServerAnswerWithinTwoSecondsCancelsTheEmptyCacheFallback)
{
    AiAssistantChat &chat = chats();
    chatListOpenTabsWhileLoading(*this);

    chat._onChatsStreamDocs({}, true);
    clock.advance(1500);
    chat._onChatsStreamDocs({chatDoc(QStringLiteral("A"), 5000), chatDoc(QStringLiteral("B"), 4000)}, false);
    // Goes well past the moment the fallback was due. Had it still been waiting, it would have
    // closed the tabs of A and B here.
    clock.advance(5000);
    pumpFrames();
    EXPECT_EQ(chat.openChatTabIds(), (QStringList{"A", "B", "D"}));
    // D comes first although its time of 1000 is older than 5000 and 4000: drafts stand before the
    // listed chats, which follow newest first.
    EXPECT_EQ(ids(chat.chats()), (QStringList{"D", "A", "B"}));
    EXPECT_EQ(chat.selectedChatId(), QStringLiteral("A"));
    EXPECT_FALSE(chat.isChatsLoading());
}

TEST_F(ChatListTest, EmptySnapshotFromTheServerKeepsOnlyDraftsAndForgetsPendingDeletes)
{
    AiAssistantChat &chat = chats();
    chatListOpenTabsWhileLoading(*this);
    // Puts A in the list as if an earlier snapshot had brought it, so the server's empty answer
    // has a listed chat to remove as well as tabs.
    chat._chats.append(chatModel(QStringLiteral("A"), 5000));
    chat._pendingDeleteChatIds = {QStringLiteral("X")};

    chat._onChatsStreamDocs({}, false);
    pumpFrames();
    EXPECT_EQ(ids(chat.chats()), QStringList{"D"});
    EXPECT_EQ(chat.openChatTabIds(), QStringList{"D"});
    EXPECT_EQ(chat.selectedChatId(), QStringLiteral("D"));
    EXPECT_FALSE(chat.isPendingDeleteChat(QStringLiteral("X")));
    EXPECT_FALSE(chat.isChatsLoading());
    // Unlike after an empty cache snapshot, the shortened tab list is stored, because the server's
    // answer counts as final and needs no wait.
    EXPECT_EQ(stored(kListTabsKey).toStringList(), QStringList{"D"});
}

TEST_F(ChatListTest, NewerLocalLastMessageTimeAndBudgetSurviveASnapshot)
{
    struct Case {
        const char *name;
        // Times are in milliseconds, and an empty value means the side has none. The later time
        // wins and a missing one loses to any other, so 2000 here against nothing on the server
        // stays 2000.
        std::optional<qint64> localLast, serverLast, expectedLast;
        // The budget follows the update times, and a tie goes to the local side: 9000 at 100 beats
        // 4000 at 100, but loses to 4000 at 200. The cases fill these fields by position.
        qint64 localBudget, localUpdated, serverBudget, serverUpdated, expectedBudget;
    };
    const Case cases[] = {
        {"local time newer", 2000, 1000, 2000, 0, 100, 0, 100, 0},
        {"server time newer", 1000, 3000, 3000, 0, 100, 0, 100, 0},
        {"server has no time", 2000, std::nullopt, 2000, 0, 100, 0, 100, 0},
        {"local has no time", std::nullopt, 1000, 1000, 0, 100, 0, 100, 0},
        {"budget changed here at the same time", {}, {}, {}, 9000, 100, 4000, 100, 9000},
        {"budget changed here later", {}, {}, {}, 9000, 200, 4000, 100, 9000},
        {"budget changed on the server later", {}, {}, {}, 9000, 100, 4000, 200, 4000},
    };
    AiAssistantChat &chat = chats();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        chat._chats = {chatModel(QStringLiteral("A"), c.localUpdated, c.localLast, c.localBudget)};
        chat._onChatsStreamDocs({chatDoc(QStringLiteral("A"), c.serverUpdated, c.serverLast, c.serverBudget)}, false);
        ASSERT_EQ(chat.chats().size(), 1);
        const std::optional<PreciseDateTime> last = chat.chats().first().lastMessageAt;
        EXPECT_EQ(last ? std::optional<qint64>(last->microsecondsSinceEpoch() / 1000) : std::nullopt, c.expectedLast);
        EXPECT_EQ(chat.chats().first().contextTokenBudget, c.expectedBudget);
    }
}

TEST_F(ChatListTest, DraftThatTheServerListsStopsBeingADraftAndKeepsItsTab)
{
    AiAssistantChat &chat = chats();
    putChat(QStringLiteral("A"), 1000);
    bindFresh(assistant());
    assistant().selectChat(QStringLiteral("A"));
    settle();
    ASSERT_EQ(ids(chat.chats()), QStringList{"A"});
    const std::optional<QString> draft = runTask(assistant().createChat(true, QStringLiteral("Conversation 2")));
    ASSERT_TRUE(draft);
    pumpFrames();
    // Confirms that the draft was stored locally, so the missing key at the end shows that it was
    // taken off the list.
    EXPECT_EQ(stored(kListDraftsKey).toList().size(), 1);

    // Another client stored the draft's chat: the listing brings it.
    putChat(*draft, 5000);
    settle();
    EXPECT_FALSE(chat.isDraftChat(*draft));
    EXPECT_EQ(chat.openChatTabIds(), (QStringList{"A", *draft}));
    EXPECT_EQ(chat.selectedChatId(), *draft);
    EXPECT_FALSE(stored(kListDraftsKey).isValid());
}

TEST_F(ChatListTest, OpenChatBeyondTheLimitedListingKeepsItsTabUntilAReadByIdFindsItGone)
{
    // Fifty chats with times from 100000 to 100049 fill the listing, so "old" with its time of 100
    // falls outside it. It can only arrive through a separate read, which makes 51.
    for (int i = 0; i < 50; ++i)
        putChat(QStringLiteral("c%1").arg(i), 100000 + i);
    putChat(QStringLiteral("old"), 100);
    localStorage.setByKey(kListTabsKey, QVariantList{QStringLiteral("old"), QStringLiteral("c1")});
    localStorage.setByKey(QStringLiteral("ControllerAiAssistant._storageSelectedChatPrefixP"), QStringLiteral("old"));
    AiAssistantChat &chat = chats();
    // An empty item is enough, since only the count is checked: 1 while the chat exists, 0 once it
    // is found gone.
    holdQueuedPrompts(QStringLiteral("old"), {AiPromptQueueItem{}});

    bindFresh(assistant());
    ASSERT_TRUE(driveUntil([&] { return hasChat(chat, QStringLiteral("old")); }, 0));
    EXPECT_EQ(chat.chats().size(), 51);
    EXPECT_EQ(chat.chats().last().uid, QStringLiteral("old"));
    EXPECT_EQ(chat.openChatTabIds(), (QStringList{"old", "c1"}));
    EXPECT_EQ(chat.selectedChatId(), QStringLiteral("old"));
    EXPECT_EQ(chat.queuedPromptCountForChat(QStringLiteral("old")), 1);

    // A snapshot while the chat still exists keeps it after the listed ones.
    putChat(QStringLiteral("c1"), 200000);
    settle();
    // The chats missing from the listing are looked up after a snapshot. Checking before that ends
    // would pass even if the lookup went on to drop the tab.
    ASSERT_TRUE(driveUntil([&] { return !chat.isCheckingChatsMissingFromListing(); }, 0));
    EXPECT_EQ(chat.chats().last().uid, QStringLiteral("old"));
    EXPECT_EQ(chat.openChatTabIds(), (QStringList{"old", "c1"}));

    // Deleted elsewhere: the next snapshot's read confirms it, the tab goes.
    const bool deleted = runTask(CRUDFirestore::instance().deleteDocument(chatsPathOf(kProjectId), QStringLiteral("old")));
    ASSERT_TRUE(deleted);
    // "old" lies outside the listing, so its deletion does not change the listed chats. Updating
    // c2 produces the snapshot that starts the next lookup.
    putChat(QStringLiteral("c2"), 300000);
    ASSERT_TRUE(driveUntil([&] { return !chat.openChatTabIds().contains(QStringLiteral("old")); }, 0));
    EXPECT_EQ(chat.openChatTabIds(), QStringList{"c1"});
    EXPECT_EQ(chat.selectedChatId(), QStringLiteral("c1"));
    EXPECT_FALSE(hasChat(chat, QStringLiteral("old")));
    EXPECT_EQ(chat.queuedPromptCountForChat(QStringLiteral("old")), 0);
}

TEST_F(ChatListTest, UnreadableChatDocumentIsSkippedAndLoggedWhileTheOthersLoad)
{
    AiAssistantChat &chat = chats();
    chat._chatsLoading = true;
    QVariantMap broken = chatDoc(QStringLiteral("B"), 3000);
    // A map where a text is expected makes this one document unreadable. The chats on either side
    // of it must still load, sorted as C, then A.
    broken.insert(QStringLiteral("title"), QVariantMap{{QStringLiteral("not"), QStringLiteral("a text")}});

    chat._onChatsStreamDocs({chatDoc(QStringLiteral("A"), 1000), broken, chatDoc(QStringLiteral("C"), 2000)}, false);
    EXPECT_EQ(ids(chat.chats()), (QStringList{"C", "A"}));
    EXPECT_FALSE(chat.isChatsLoading());
    EXPECT_EQ(logs.count(QStringLiteral("ControllerAiAssistant._subscribeChatsWithoutOrder: skipped chat B: ")), 1);
}

TEST_F(ChatListTest, DocumentsWithoutUpdateTimeKeepTheirPlaceInTheOrder)
{
    AiAssistantChat &chat = chats();
    QVariantMap undated = chatDoc(QStringLiteral("U"), 0);
    undated.remove(QStringLiteral("updatedAt"));
    // Without U the newer B would come before A. With U between them, neighbours compare equal and
    // none of the three moves.
    chat._onChatsStreamDocs({chatDoc(QStringLiteral("A"), 1000), undated, chatDoc(QStringLiteral("B"), 2000)}, false);
    // B is newer than A; U compares equal to both and stays where it came.
    EXPECT_EQ(ids(chat.chats()), (QStringList{"A", "U", "B"}));
}

TEST_F(ChatListTest, FirstEntryOpensConversationOneOnceAndNeverAfterAllTabsWereClosed)
{
    const QString markKey = AiChatFirstEntryHelper::storageKey(kProjectId);
    // Arming has to come before the bind, because the first conversation is opened while the
    // project's chats load.
    assistant().armOpenDefaultChatOnFirstEntry(kProjectId);
    EXPECT_EQ(markKey, QStringLiteral("ControllerAiAssistant._storageFirstEntryDefaultChatPrefixP"));
    bindFresh(assistant());
    AiAssistantChat &first = chats();
    ASSERT_EQ(first.chats().size(), 1);
    const QString draft = first.chats().first().uid;
    EXPECT_EQ(first.chats().first().title, QStringLiteral("Conversation 1"));
    EXPECT_TRUE(first.isDraftChat(draft));
    EXPECT_EQ(first.openChatTabIds(), QStringList{draft});
    EXPECT_EQ(first.selectedChatId(), draft);

    // The next entry brings the draft back and opens no second one.
    ControllerAiAssistant &second = makeController();
    bindFresh(second);
    EXPECT_EQ(ids(second.chat().chats()), QStringList{draft});
    EXPECT_EQ(second.chat().openChatTabIds(), QStringList{draft});
    EXPECT_TRUE(stored(markKey).toBool());

    // Closing the draft's tab closes every tab: no later entry opens one.
    second.closeChatTab(draft);
    pumpFrames();
    ControllerAiAssistant &third = makeController();
    bindFresh(third);
    EXPECT_TRUE(third.chat().chats().isEmpty());
    EXPECT_TRUE(third.chat().openChatTabIds().isEmpty());
    // This controller closed no tab itself, so it must have learned from local storage that all
    // tabs were closed. The first-entry mark is gone by then too.
    EXPECT_TRUE(third.chat().allTabsClosed());
    EXPECT_FALSE(stored(markKey).isValid());
}

TEST_F(ChatListTest, LastMessageTimeMovesForwardOrToTheTranscriptsTimeAndIsStoredOnlyByEditors)
{
    struct Case {
        const char *name;
        // Chooses the path. A time taken from the transcript may move the chat's time back, from
        // 2000 to 1000, while a remembered time only moves it forward.
        bool fromTranscript;
        qint64 next;
        ProjectRole role;
        // The two expected values differ only for the viewer, who sees 3000 locally while the
        // store keeps 2000.
        qint64 expectedLocal;
        qint64 expectedStored;
    };
    const Case cases[] = {
        {"a later time", false, 3000, ProjectRole::owner, 3000, 3000},
        {"an earlier time", false, 1000, ProjectRole::owner, 2000, 2000},
        {"the transcript's earlier time", true, 1000, ProjectRole::owner, 1000, 1000},
        {"the epoch", true, 0, ProjectRole::owner, 2000, 2000},
        {"a later time seen by a viewer", false, 3000, ProjectRole::view, 3000, 2000},
    };
    AiAssistantChat &chat = chats();
    const QString docPath = chatsPathOf(kProjectId) + QStringLiteral("/A");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides start each case at 2000 again, since earlier cases may have moved the stored
        // and the local time.
        putChat(QStringLiteral("A"), 100, 2000);
        chat._chats = {chatModel(QStringLiteral("A"), 100, 2000)};
        world.ide.lockRole = c.role;
        // The cases count in milliseconds and the time type in microseconds. A value of 0 gives
        // the epoch, which is treated as no time and leaves 2000 in place.
        const PreciseDateTime at = PreciseDateTime::fromMicrosecondsSinceEpoch(c.next * 1000);
        if (c.fromTranscript) {
            MessageModel message;
            message.uid = QStringLiteral("m");
            message.createdAt = at;
            chat._syncLastMessageAtFromMessages(QStringLiteral("A"), {message});
        } else {
            chat._rememberLastMessageAt(at, QStringLiteral("A"));
        }
        settle();
        EXPECT_EQ(chat.chats().first().lastMessageAt->microsecondsSinceEpoch() / 1000, c.expectedLocal);
        const std::optional<QVariantMap> doc = store.read(docPath);
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->value(QStringLiteral("lastMessageAt")).value<Timestamp>().millisecondsSinceEpoch(),
                  c.expectedStored);
    }
}

} // namespace
