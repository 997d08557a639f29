/*
 * Checks the two stores that keep a chat's edited file paths and a project's draft chats in
 * key-value storage. The fixture opens real storage in a temporary directory and builds both
 * stores on it. Tests then go one of two ways: they save through a store and look at the raw box,
 * or put a malformed value into the box and load it through the store. The last test leaves the
 * fixture out and uses storage that was never opened.
 */
#include "app/ai/sessions/ai_chat_draft_session_store.h"
#include "app/ai/sessions/ai_conversation_edited_files_store.h"
#include "app/platform/get_storage_helper.h"
#include "app/platform/key_value_box.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/task_runner.h"

#include <QTemporaryDir>
#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// The order of the members matters. The stores are built from m_storage and must come after it,
// and m_dir comes before it so that the directory is removed only after the storage object is
// gone.
class AiChatSessionStoresTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here also keeps the test body from running, so no test works on storage
        // that was not opened.
        ASSERT_TRUE(m_dir.isValid());
        runTask(m_storage.initAt(m_dir.filePath(QStringLiteral("store"))));
    }
    // Flushes while the directory still exists; it is deleted when the fixture's members are
    // destroyed.
    void TearDown() override { runTask(m_storage.flush()); }

    KeyValueBox &box() { return m_storage.getStorage(); }

    FakeClock m_clock;
    QTemporaryDir m_dir;
    GetStorageHelper m_storage;
    AiConversationEditedFilesStore m_editedFiles{m_storage};
    AiChatDraftSessionStore m_drafts{m_storage};
};

ChatSessionModel draftChat(const QString &uid, const QString &title)
{
    ChatSessionModel chat;
    chat.uid = uid;
    chat.projectId = QStringLiteral("p1");
    chat.title = title;
    // The value ends in 123456 microseconds, so a round trip that kept only whole seconds or
    // milliseconds would not compare equal.
    chat.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(1767225600123456);
    chat.updatedAt = chat.createdAt;
    return chat;
}

// The keys are written out in full, prefix, version and id, so that a change in how a store builds
// them fails here instead of silently losing sight of saved data.
const QString kEditedKey = QStringLiteral("ai_chat_edited_files_v1_c1");
const QString kDraftKey = QStringLiteral("ai_chat_draft_sessions_v1_p1");

} // namespace

TEST_F(AiChatSessionStoresTest, EditedFilesKeepTrimmedUniquePathsAndAnEmptyListRemovesTheKey)
{
    // Both the chat id and the paths are trimmed before use. " lib/a.dart " and "lib/a.dart" are
    // then the same path, which keeps its first place, and blanks drop out.
    m_editedFiles.save(QStringLiteral(" c1 "), {" lib/a.dart ", "", "lib/b.dart", "lib/a.dart", "  "});
    EXPECT_EQ(box().read(kEditedKey), QVariant(QVariantList{"lib/a.dart", "lib/b.dart"}));
    EXPECT_EQ(m_editedFiles.load(QStringLiteral("c1")), (QStringList{"lib/a.dart", "lib/b.dart"}));

    // Nothing is left after trimming, so the key saved above is removed instead of holding an
    // empty list.
    m_editedFiles.save(QStringLiteral("c1"), {" ", ""});
    EXPECT_FALSE(box().hasData(kEditedKey));

    m_editedFiles.save(QStringLiteral("c1"), {"x"});
    m_editedFiles.clear(QStringLiteral("c1"));
    EXPECT_FALSE(box().hasData(kEditedKey));
}

TEST_F(AiChatSessionStoresTest, EditedFilesReadWrongShapesAsEmptyAndEmptyIdsAsNothing)
{
    struct Case {
        const char *name;
        QVariant stored;
        QStringList expected;
    };
    // Only a list is read. Within a list each entry is judged by itself, so one bad entry does not
    // cost the good ones.
    const Case cases[] = {
        {"a text, not a list", QStringLiteral("lib/a.dart"), {}},
        {"a map", QVariantMap{{"0", "lib/a.dart"}}, {}},
        {"a number", 12, {}},
        {"entries trimmed, blanks, repeats and maps dropped",
         QVariantList{" lib/a.dart", QVariantMap{{"p", "x"}}, "", "lib/a.dart ", "lib/c.dart"},
         {"lib/a.dart", "lib/c.dart"}},
    };
    for (const Case &c : cases) {
        box().write(kEditedKey, c.stored);
        EXPECT_EQ(m_editedFiles.load(QStringLiteral("c1")), c.expected) << c.name;
    }
    EXPECT_EQ(m_editedFiles.load(QStringLiteral(" ")), QStringList());
    // An empty chat id writes nothing under the bare prefix.
    m_editedFiles.save(QStringLiteral(""), {"lib/a.dart"});
    // With no id the key would be just the prefix, shared by all chats without one.
    EXPECT_FALSE(box().hasData(AiConversationEditedFilesStore::keyPrefix));
}

TEST_F(AiChatSessionStoresTest, DraftsRoundTripWithIsoDatesOncePerUid)
{
    // The first chat with a uid wins: "Again" repeats d1 and is dropped, as is the chat without a
    // uid, which leaves two of four.
    m_drafts.save({draftChat("d1", "First"), draftChat("", "No id"), draftChat("d2", "Second"),
                   draftChat("d1", "Again")},
                  QStringLiteral(" p1 "));
    const QVariant stored = box().read(kDraftKey);
    ASSERT_EQ(stored.toList().size(), 2);
    // Dates are stored as text, not as a date type, so the box holds only plain values.
    EXPECT_EQ(stored.toList()[0].toMap().value("createdAt").typeId(), QMetaType::QString);

    const QList<ChatSessionModel> loaded = m_drafts.load(QStringLiteral("p1"));
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_EQ(loaded[0], draftChat("d1", "First"));
    EXPECT_EQ(loaded[1].uid, QStringLiteral("d2"));

    // A list with no storable chat counts as empty and removes the key.
    m_drafts.save({draftChat("", "No id")}, QStringLiteral("p1"));
    EXPECT_FALSE(box().hasData(kDraftKey));
}

TEST_F(AiChatSessionStoresTest, DraftLoadSkipsWhatDoesNotReadAsAChat)
{
    QVariantMap good = draftChat("d1", "First").toMap(true);
    QVariantMap unparsableDate = draftChat("d2", "Broken").toMap(true);
    unparsableDate.insert(QStringLiteral("createdAt"), QStringLiteral("yesterday"));
    QVariantMap noUid = draftChat("", "Nameless").toMap(true);
    // Of six entries one chat remains: the text, the number, the unreadable date and the missing
    // uid are skipped, and the second copy of the good chat repeats its uid.
    box().write(kDraftKey, QVariantList{QStringLiteral("text"), unparsableDate, good, noUid, 5, good});
    const QList<ChatSessionModel> loaded = m_drafts.load(QStringLiteral("p1"));
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded[0].uid, QStringLiteral("d1"));

    // The same map that loads inside a list is not accepted on its own.
    box().write(kDraftKey, good);
    EXPECT_TRUE(m_drafts.load(QStringLiteral("p1")).isEmpty());
    EXPECT_TRUE(m_drafts.load(QStringLiteral(" ")).isEmpty());
}

// initAt is not called here. Saving must be harmless and must not keep the data in memory either,
// so the loads afterwards still find nothing.
TEST(AiChatSessionStoresUnboundTest, StoresBeforeStartUpReadNothingAndWriteNothing)
{
    GetStorageHelper unbound;
    AiConversationEditedFilesStore edited(unbound);
    AiChatDraftSessionStore drafts(unbound);
    edited.save(QStringLiteral("c1"), {"lib/a.dart"});
    drafts.save({draftChat("d1", "First")}, QStringLiteral("p1"));
    EXPECT_TRUE(edited.load(QStringLiteral("c1")).isEmpty());
    EXPECT_TRUE(drafts.load(QStringLiteral("p1")).isEmpty());
}
