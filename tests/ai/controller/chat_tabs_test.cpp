/*
 * Checks the open chat tabs of a project: how their ids and the selection are stored per project
 * and restored by a new controller, and how selecting, reordering and closing change them. Apart
 * from the case on ill-fitting stored values, the tests start from three open tabs with C
 * selected. They act through the controller and pump frames before reading what was stored or
 * which tab took over.
 */
#include "app/ai/controller/ai_assistant_composer.h"
#include "app/ai/controller/ai_assistant_send.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "tests/ai/controller/chat_sessions_fixture.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kTabsKeyP = QStringLiteral("ControllerAiAssistant._storageOpenChatTabsPrefixP");
const QString kSelectedKeyP = QStringLiteral("ControllerAiAssistant._storageSelectedChatPrefixP");
const QString kAllClosedKeyP = QStringLiteral("ControllerAiAssistant._storageAllTabsClosedPrefixP");

// Chats A, B and C of P are stored, the controller is bound to P and has
// opened them as tabs in that order, C selected.
class ChatTabsTest : public ChatSessionsFixture {
public:
    void openThreeTabs()
    {
        // The times fall from A to C, so newest first is also A, B, C, the history order the
        // closing test expects.
        putChat(QStringLiteral("A"), 3000);
        putChat(QStringLiteral("B"), 2000);
        putChat(QStringLiteral("C"), 1000);
        bindFresh(assistant());
        for (const char *id : {"A", "B", "C"})
            assistant().selectChat(QString::fromLatin1(id));
        pumpFrames();
    }
};

TEST_F(ChatTabsTest, TabsSelectionAndAllClosedAreStoredUnderEachProjectsOwnKeys)
{
    openThreeTabs();
    EXPECT_EQ(stored(kTabsKeyP).toStringList(), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(stored(kSelectedKeyP).toString(), QStringLiteral("C"));
    // Validity tells a key without a value from a stored false, which toBool alone would not.
    EXPECT_FALSE(stored(kAllClosedKeyP).isValid());

    // Project Q keeps its own tabs beside P's.
    const QString q = QStringLiteral("Q");
    putChat(QStringLiteral("q1"), 1000, std::nullopt, q);
    world.openProjectId = q;
    // The same controller is rebound, so tabs left in memory from P would show up here as a
    // non-empty list.
    bindFresh(assistant());
    EXPECT_TRUE(chats().openChatTabIds().isEmpty());
    assistant().selectChat(QStringLiteral("q1"));
    pumpFrames();
    EXPECT_EQ(stored(QStringLiteral("ControllerAiAssistant._storageOpenChatTabsPrefixQ")).toStringList(),
              QStringList{"q1"});
    EXPECT_EQ(stored(QStringLiteral("ControllerAiAssistant._storageSelectedChatPrefixQ")).toString(),
              QStringLiteral("q1"));
    EXPECT_EQ(stored(kTabsKeyP).toStringList(), (QStringList{"A", "B", "C"}));

    // Back in P, a new controller restores P's tabs and selection.
    world.openProjectId = kProjectId;
    // A new controller has no tabs in memory, so what it shows after binding comes from storage.
    ControllerAiAssistant &reopened = makeController();
    bindFresh(reopened);
    EXPECT_EQ(reopened.chat().openChatTabIds(), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(reopened.chat().selectedChatId(), QStringLiteral("C"));
    EXPECT_EQ(ids(reopened.chat().openChatTabs()), (QStringList{"A", "B", "C"}));

    // The selected C is closed last. With no tab left, P's flag is true and its selection key
    // holds nothing, while Q's flag stays unset.
    for (const char *id : {"A", "B", "C"})
        reopened.closeChatTab(QString::fromLatin1(id));
    pumpFrames(2);
    EXPECT_TRUE(stored(kAllClosedKeyP).toBool());
    EXPECT_FALSE(stored(kSelectedKeyP).isValid());
    EXPECT_FALSE(stored(QStringLiteral("ControllerAiAssistant._storageAllTabsClosedPrefixQ")).isValid());
}

TEST_F(ChatTabsTest, StoredTabsAndSelectionThatDoNotFitAreIgnored)
{
    struct Case {
        const char *name;
        QVariant tabs;
        QVariant selected;
        QStringList expectedTabs;
        std::optional<QString> expectedSelected;
    };
    // A plain string gives no tabs, and its selection goes with them. In the second case the blank
    // and the number are dropped and the repeated A counts once, which leaves A, B. In the third,
    // C is a stored chat but no tab, so the first tab, A, is selected instead.
    const Case cases[] = {
        {"tabs that are not a list", QStringLiteral("A"), QStringLiteral("A"), {}, std::nullopt},
        {"blank, repeated and non-text entries",
         QVariantList{QStringLiteral("A"), QString(), 5, QStringLiteral("A"), QStringLiteral("B")},
         QStringLiteral("B"),
         {"A", "B"},
         QStringLiteral("B")},
        {"a selection that is no tab", QVariantList{QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("C"),
         {"A", "B"}, QStringLiteral("A")},
    };
    putChat(QStringLiteral("A"), 3000);
    putChat(QStringLiteral("B"), 2000);
    putChat(QStringLiteral("C"), 1000);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both keys are overwritten for each case, so nothing written by the previous case's
        // controller carries over.
        localStorage.setByKey(kTabsKeyP, c.tabs);
        localStorage.setByKey(kSelectedKeyP, c.selected);
        ControllerAiAssistant &controller = makeController();
        bindFresh(controller);
        EXPECT_EQ(controller.chat().openChatTabIds(), c.expectedTabs);
        EXPECT_EQ(controller.chat().selectedChatId(), c.expectedSelected);
    }
}

TEST_F(ChatTabsTest, ReorderWithEqualOrOutOfRangeIndicesWritesNothing)
{
    openThreeTabs();
    AiAssistantChat &chat = chats();
    // A stand-in value shows whether anything was written.
    localStorage.setByKey(kTabsKeyP, QVariantList{QStringLiteral("sentinel")});
    // Three tabs have the positions 0 to 2, so 3 and -1 are out of range on either side, while {0,
    // 0} and {2, 2} move a tab onto itself.
    const std::pair<int, int> refused[] = {{0, 0}, {2, 2}, {0, 3}, {3, 0}, {-1, 1}, {1, -1}};
    for (const auto &[from, to] : refused) {
        SCOPED_TRACE(testing::Message() << from << " -> " << to);
        assistant().reorderOpenChatTabs(from, to);
        pumpFrames();
        EXPECT_EQ(chat.openChatTabIds(), (QStringList{"A", "B", "C"}));
        EXPECT_EQ(stored(kTabsKeyP).toStringList(), QStringList{"sentinel"});
    }
    // The target counts after the tab is taken out: without A the list is B, C, and position 2 is
    // its end.
    assistant().reorderOpenChatTabs(0, 2);
    pumpFrames();
    EXPECT_EQ(chat.openChatTabIds(), (QStringList{"B", "C", "A"}));
    EXPECT_EQ(stored(kTabsKeyP).toStringList(), (QStringList{"B", "C", "A"}));
}

TEST_F(ChatTabsTest, ComposerTextReportedDuringTheFrameOfAChatSwitchIsIgnored)
{
    openThreeTabs();
    // Kept as a reference, so each later check reads the composer's current text.
    const QString &prompt = assistant().composer().promptText();
    assistant().setPromptText(QStringLiteral("for C"));
    EXPECT_EQ(prompt, QStringLiteral("for C"));

    // Two switches with no frame between them, so the text reported next still falls into the
    // switch and must reach neither B nor C.
    assistant().selectChat(QStringLiteral("A"));
    assistant().selectChat(QStringLiteral("B"));
    // B's own (empty) draft is shown; C keeps what was typed for it.
    assistant().setPromptText(QStringLiteral("late keystroke of C"));
    EXPECT_EQ(prompt, QString());
    EXPECT_EQ(assistant().composer().draftForChat(QStringLiteral("C")).text, QStringLiteral("for C"));
    EXPECT_TRUE(assistant().composer().draftForChat(QStringLiteral("B")).isEmpty());

    pumpFrames();
    assistant().setPromptText(QStringLiteral("for B"));
    EXPECT_EQ(prompt, QStringLiteral("for B"));
}

TEST_F(ChatTabsTest, ClosingTheSelectedTabSelectsTheTabTakingItsPlaceAfterAFrame)
{
    openThreeTabs();
    AiAssistantChat &chat = chats();
    assistant().selectChat(QStringLiteral("B"));
    pumpFrames();

    // The list shrinks at once, while the selection is read after a frame. B stood at position 1,
    // and in A, C that position belongs to C.
    assistant().closeChatTab(QStringLiteral("B"));
    EXPECT_EQ(chat.openChatTabIds(), (QStringList{"A", "C"}));
    pumpFrames();
    EXPECT_EQ(chat.selectedChatId(), QStringLiteral("C"));

    // C was the last tab, so nothing moves into its place and the selection falls back to A.
    assistant().closeChatTab(QStringLiteral("C"));
    pumpFrames();
    EXPECT_EQ(chat.selectedChatId(), QStringLiteral("A"));

    assistant().closeChatTab(QStringLiteral("A"));
    pumpFrames();
    EXPECT_TRUE(chat.openChatTabIds().isEmpty());
    EXPECT_EQ(chat.selectedChatId(), std::nullopt);
    EXPECT_TRUE(chat.allTabsClosed());
    EXPECT_FALSE(chat.hasOpenConversation());
    // Closing a tab deletes no chat: all three are still in the history.
    EXPECT_EQ(ids(chat.chatHistorySessions()), (QStringList{"A", "B", "C"}));
}

TEST_F(ChatTabsTest, SelectingAChatOpensItsTabAtTheEndAndPaintsWhatIsKnownOfIt)
{
    openThreeTabs();
    AiAssistantChat &chat = chats();
    MessageModel cached;
    cached.uid = QStringLiteral("m1");
    cached.chatId = QStringLiteral("A");
    cached.content = QStringLiteral("hello");
    // Cached messages make A the chat painted from memory. The new draft is known to be empty, and
    // B, which has neither, needs a restore.
    AiChatMessageSnapshotCache::instance().put(QStringLiteral("A"), {cached});
    const std::optional<QString> draft = runTask(assistant().createChat(true, QStringLiteral("Conversation 4")));
    ASSERT_TRUE(draft);
    assistant().closeChatTab(QStringLiteral("B"));
    pumpFrames();

    struct Case {
        QString id;
        AiChatSessionPaintKind kind;
    };
    const Case cases[] = {{QStringLiteral("A"), AiChatSessionPaintKind::memory},
                          {*draft, AiChatSessionPaintKind::emptyDraft},
                          {QStringLiteral("B"), AiChatSessionPaintKind::needsRestore}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        // Asked before the selection, which may itself change what is known of the chat.
        EXPECT_EQ(chat._paintKindForChat(c.id), c.kind);
        const qint64 generation = assistant().transcript().transcriptGeneration();
        assistant().selectChat(c.id);
        EXPECT_EQ(chat.selectedChatId(), c.id);
        EXPECT_EQ(assistant().transcript().transcriptGeneration(), generation + 1);
        pumpFrames();
    }
    // A, C and the draft keep their places when selected; B was closed earlier, so selecting it
    // adds it at the end.
    EXPECT_EQ(chat.openChatTabIds(), (QStringList{"A", "C", *draft, "B"}));
    EXPECT_EQ(stored(kSelectedKeyP).toString(), QStringLiteral("B"));

    // A chat being deleted is neither opened nor selected.
    chat._pendingDeleteChatIds.insert(QStringLiteral("Z"));
    assistant().selectChat(QStringLiteral("Z"));
    EXPECT_EQ(chat.selectedChatId(), QStringLiteral("B"));
    EXPECT_FALSE(chat.openChatTabIds().contains(QStringLiteral("Z")));
}

} // namespace
