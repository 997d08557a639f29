/*
 * Round-trips the composer's stores and pins down what each keeps, normalises or drops. Queues and
 * the unfinished outgoing record go through key-value storage opened in a temporary directory,
 * while drafts live in a store that is given no storage. A test either saves through a store and
 * loads the result, or writes a raw variant into the box under the store's key, which is how
 * damaged shapes reach the load path. The storage has to be opened before the stores have any
 * effect, and one test leaves it closed to show that.
 */
#include "app/ai/composer/ai_composer_draft_store.h"
#include "app/ai/composer/ai_prompt_queue_store.h"
#include "app/ai/composer/ai_unfinished_outgoing_store.h"
#include "app/platform/get_storage_helper.h"
#include "app/platform/key_value_box.h"
#include "tests/fixtures/task_runner.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// Member order matters here. The directory is declared before the storage and the storage before
// the two stores built on it, so construction runs in that order and destruction in reverse: the
// stores go first and the folder is removed last.
class AiComposerStoresTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs against
        // a store without a folder.
        ASSERT_TRUE(m_dir.isValid());
        // Opening is a task, so it is run here before a test body can call a store; saves made on
        // unopened storage are dropped.
        runTask(m_storage.initAt(m_dir.filePath(QStringLiteral("store"))));
    }
    // A save still running when the test ends would outlive the box.
    void TearDown() override { runTask(m_storage.flush()); }

    // Creates a real one-byte file, because loading a queue leaves out attachments whose local
    // file is gone. EXPECT is used since the ASSERT macros return without a value and cannot
    // compile in a function that returns a QString.
    QString makeFile(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        return path;
    }

    // Gives tests the raw box beneath the stores, to plant malformed values and to check whether a
    // key exists at all.
    KeyValueBox &box() { return m_storage.getStorage(); }

    FakeClock m_clock;
    QTemporaryDir m_dir;
    GetStorageHelper m_storage;
    AiPromptQueueStore m_queues{m_storage};
    AiUnfinishedOutgoingStore m_unfinished{m_storage};
};

// The key ends in the trimmed project id, so tests that write it by hand reach the same value that
// load reads for p1.
const QString kQueueKey = QStringLiteral("ai_prompt_queues_v1_p1");

// The chat id and creation time are fixed, so tests can compare them exactly; only the id, text
// and attachments vary.
AiPromptQueueItem queuedPrompt(const QString &id, const QString &text, QList<ChatPendingAttachmentModel> attachments = {})
{
    return AiPromptQueueItem{id, QStringLiteral("c1"), text, QDateTime::fromMSecsSinceEpoch(1700000000000), attachments};
}

} // namespace

TEST_F(AiComposerStoresTest, PromptQueuesRoundTripAndEmptyScopesRemoveTheirKey)
{
    // The path is padded on purpose: it must come back trimmed, and the trimmed path names a file
    // that exists.
    const ChatPendingAttachmentModel shot{"a1", "shot.png", "image/png", 12, "  " + makeFile("shot.png") + " "};
    // Project and chat ids are trimmed on the way in, so " c1 " is loaded as c1. The blank chat id
    // is dropped together with its item i3. Item i2 has no text but survives because it carries an
    // attachment.
    m_queues.save(QStringLiteral(" p1 "), {{QStringLiteral(" c1 "), {queuedPrompt("i1", " fix it "), queuedPrompt("i2", "", {shot})}},
                                           {QStringLiteral("  "), {queuedPrompt("i3", "lost")}}});
    const AiPromptQueueStore::Queues loaded = m_queues.load(QStringLiteral("p1"));
    ASSERT_EQ(loaded.keys(), QStringList{"c1"});
    ASSERT_EQ(loaded["c1"].size(), 2);
    // Prompt text keeps its outer spaces; trimming only serves to decide whether an item is blank.
    EXPECT_EQ(loaded["c1"][0].text, QStringLiteral(" fix it "));
    EXPECT_EQ(loaded["c1"][0].createdAt.toMSecsSinceEpoch(), 1700000000000);
    EXPECT_EQ(loaded["c1"][1].attachments.size(), 1);
    EXPECT_EQ(loaded["c1"][1].attachments[0].localPath, shot.localPath.trimmed());

    // Only blank items (an attachment without a path counts as none): the key goes.
    const ChatPendingAttachmentModel pathless{"a2", "x.png", "image/png", 1, "  "};
    // The earlier save left a value under this key, so the check below proves a removal and not
    // just that nothing was written.
    m_queues.save(QStringLiteral("p1"), {{QStringLiteral("c1"), {queuedPrompt("i1", "  "), queuedPrompt("i2", "", {pathless})}},
                                         {QStringLiteral("c2"), {}}});
    EXPECT_FALSE(box().hasData(kQueueKey));
    // Saving an empty set of queues when the key is already gone must not bring it back as an
    // empty map.
    m_queues.save(QStringLiteral("p1"), {});
    EXPECT_FALSE(box().hasData(kQueueKey));
    EXPECT_TRUE(m_queues.load(QStringLiteral("p1")).isEmpty());
}

// Damage is contained at the smallest level: a bad attachment costs only itself, a bad item only
// itself, and a chat disappears only when none of its items survive.
TEST_F(AiComposerStoresTest, PromptQueueLoadSkipsWrongShapesPieceByPiece)
{
    const QString kept = makeFile("kept.png");
    // Only the path is built; no file is created there, so the attachment that uses it stands for
    // one deleted after queuing.
    const QString gone = m_dir.filePath(QStringLiteral("deleted.png"));
    const QVariantMap keptAttachment{{"id", "a1"}, {"fileName", "kept.png"}, {"mimeType", " image/png "},
                                     {"sizeBytes", 10.6}, {"localPath", kept}};
    const QVariantMap goneAttachment{{"id", "a2"}, {"fileName", "deleted.png"}, {"localPath", gone}};
    // In c1, only-gone falls away because its text is blank and its one attachment has no file.
    // The next item lives on its text and loses two of three attachments. A blank id and a non-map
    // entry are skipped, and the numeric id 7 is accepted. c2 has the wrong type, and c3 holds
    // just a blank item.
    box().write(kQueueKey,
                QVariantMap{
                    {"c1", QVariantList{
                               QVariantMap{{"id", "only-gone"}, {"text", " "}, {"attachments", QVariantList{goneAttachment}}},
                               QVariantMap{{"id", "text-gone"}, {"text", "keep me"}, {"createdAtMs", 0},
                                           {"attachments", QVariantList{goneAttachment, keptAttachment, "junk"}}},
                               QVariantMap{{"id", " "}, {"text", "no id"}},
                               QVariantMap{{"id", 7}, {"chatId", " c9 "}, {"text", "own chat"}, {"createdAtMs", 5.4}},
                               QStringLiteral("not a map")}},
                    {"c2", QStringLiteral("not a list")},
                    {"c3", QVariantList{QVariantMap{{"id", "blank"}, {"text", ""}}}},
                });
    const AiPromptQueueStore::Queues loaded = m_queues.load(QStringLiteral("p1"));
    ASSERT_EQ(loaded.keys(), QStringList{"c1"});
    const QList<AiPromptQueueItem> items = loaded["c1"];
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].id, QStringLiteral("text-gone"));
    // The stored item names no chat, so it takes the id of the list it was found in. The item with
    // its own chatId keeps that one, trimmed to c9.
    EXPECT_EQ(items[0].chatId, QStringLiteral("c1"));
    // A stored time of 0 counts as missing and is replaced by the current time, which the
    // fixture's fake clock makes predictable.
    EXPECT_EQ(items[0].createdAt.toMSecsSinceEpoch(), m_clock.nowMs());
    ASSERT_EQ(items[0].attachments.size(), 1);
    EXPECT_EQ(items[0].attachments[0].mimeType, QStringLiteral("image/png"));
    // Fractions are rounded to the nearest whole number: 10.6 becomes 11, and the time 5.4 further
    // down becomes 5.
    EXPECT_EQ(items[0].attachments[0].sizeBytes, 11);
    EXPECT_EQ(items[1].id, QStringLiteral("7"));
    EXPECT_EQ(items[1].chatId, QStringLiteral("c9"));
    EXPECT_EQ(items[1].createdAt.toMSecsSinceEpoch(), 5);

    // The outermost value can be of the wrong type too; it then reads as no queues instead of
    // failing.
    box().write(kQueueKey, QVariantList{"not a map"});
    EXPECT_TRUE(m_queues.load(QStringLiteral("p1")).isEmpty());
}

// What a project's machine holds sits beside that project's queues: ids
// only, one key per project, and a damaged value reads as nothing held.
TEST_F(AiComposerStoresTest, MachineHeldIdsArePerProjectAndDamagedValuesHoldNothing)
{
    const QString heldKey = QStringLiteral("ai_prompt_queue_machine_ids_v1_p1");
    // Ids are trimmed, blank ones dropped and the rest stored sorted, so i2 and i1 end up as the
    // list i1, i2 whatever order they came in.
    m_queues.saveMachineHeldIds(QStringLiteral(" p1 "), {QStringLiteral(" i2 "), QStringLiteral("i1"), QStringLiteral(" ")});
    m_queues.saveMachineHeldIds(QStringLiteral("p2"), {QStringLiteral("j1")});
    EXPECT_EQ(box().read(heldKey).toStringList(), (QStringList{"i1", "i2"}));
    EXPECT_EQ(m_queues.loadMachineHeldIds(QStringLiteral("p1")), (QSet<QString>{"i1", "i2"}));
    EXPECT_EQ(m_queues.loadMachineHeldIds(QStringLiteral("p2")), QSet<QString>{"j1"});
    // Held ids have a key of their own, so saving them must not make a queue appear for the
    // project.
    EXPECT_TRUE(m_queues.load(QStringLiteral("p1")).isEmpty());

    // A map is not searched for ids even when its keys look like some. Inside a list each entry is
    // judged alone: the number 7 turns into text, " i3 " is trimmed, and the blank and the nested
    // map are ignored.
    const struct {
        const char *name;
        QVariant stored;
        QSet<QString> held;
    } cases[] = {
        {"not a list", QVariantMap{{"i1", true}}, {}},
        {"blank and non-text entries", QVariantList{" ", QVariantMap{}, 7, " i3 "}, {"7", "i3"}},
    };
    for (const auto &check : cases) {
        SCOPED_TRACE(check.name);
        box().write(heldKey, check.stored);
        EXPECT_EQ(m_queues.loadMachineHeldIds(QStringLiteral("p1")), check.held);
    }

    // An empty set removes the key, as with queues, and leaves the ids of p2 alone.
    m_queues.saveMachineHeldIds(QStringLiteral("p1"), {});
    EXPECT_FALSE(box().hasData(heldKey));
    EXPECT_EQ(m_queues.loadMachineHeldIds(QStringLiteral("p2")), QSet<QString>{"j1"});
}

TEST_F(AiComposerStoresTest, UnfinishedOutgoingRecord)
{
    // Nothing stored and a cleared record read the same way, as no record.
    EXPECT_EQ(m_unfinished.peek(), std::nullopt);
    const AiUnfinishedOutgoing record{"p1", "c1", "m1", "hello", true,
                                      {ChatPendingAttachmentModel{"a1", "a.png", "image/png", 3, "/tmp/nowhere/a.png"}}};
    m_unfinished.save(record);
    // The file's existence is not checked here.
    EXPECT_EQ(m_unfinished.peek(), record);
    m_unfinished.clear();
    EXPECT_EQ(m_unfinished.peek(), std::nullopt);

    // This hand-written record shows how strict each field is. The number 12 is taken as text, but
    // the string "true" does not count as a boolean, so uploading reads false. The missing prompt
    // becomes an empty string, and the attachment with a blank file name is dropped.
    box().write(AiUnfinishedOutgoingStore::storageKey,
                QVariantMap{{"projectId", 12},
                            {"chatId", "c1"},
                            {"userMessageId", "m1"},
                            {"uploading", "true"},
                            {"attachments", QVariantList{QVariantMap{{"fileName", "a.png"}, {"localPath", " /x/a.png "},
                                                                     {"sizeBytes", 3.5}},
                                                         QVariantMap{{"fileName", " "}, {"localPath", "/x/b.png"}}}}});
    const std::optional<AiUnfinishedOutgoing> read = m_unfinished.peek();
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->projectId, QStringLiteral("12"));
    EXPECT_EQ(read->prompt, QString());
    EXPECT_FALSE(read->uploading);
    ASSERT_EQ(read->attachments.size(), 1);
    // An attachment stored without an id takes its trimmed local path as the id.
    EXPECT_EQ(read->attachments[0].id, QStringLiteral("/x/a.png"));
    // A fractional size is not rounded here but reads as 0, unlike the queue store, where 10.6
    // gives 11.
    EXPECT_EQ(read->attachments[0].sizeBytes, 0);

    // The user message id is missing, and without it the whole record is treated as absent rather
    // than half filled.
    box().write(AiUnfinishedOutgoingStore::storageKey, QVariantMap{{"projectId", "p1"}, {"chatId", "c1"}});
    EXPECT_EQ(m_unfinished.peek(), std::nullopt);
    box().write(AiUnfinishedOutgoingStore::storageKey, QVariantList{});
    EXPECT_EQ(m_unfinished.peek(), std::nullopt);
}

// The storage is never opened, so saves are dropped without an error and reads give the empty
// result. Callers need no check of their own during startup.
TEST(AiComposerStoresUnboundTest, DiskStoresDoNothingBeforeTheStoreOpens)
{
    GetStorageHelper unbound;
    AiPromptQueueStore queues(unbound);
    AiUnfinishedOutgoingStore unfinished(unbound);
    queues.save(QStringLiteral("p1"), {{QStringLiteral("c1"), {queuedPrompt("i1", "text")}}});
    EXPECT_TRUE(queues.load(QStringLiteral("p1")).isEmpty());
    unfinished.save(AiUnfinishedOutgoing{"p1", "c1", "m1", "x", false, {}});
    EXPECT_EQ(unfinished.peek(), std::nullopt);
    // There is nothing to compare afterwards; the test passes if the call simply returns.
    unfinished.clear();
}

// A draft is kept as long as it has anything in it: a single space of text counts, and so does one
// context chip without text.
TEST(AiComposerDraftStoreTest, KeepsDraftsPerChatAndDropsEmptyOnes)
{
    AiComposerDraftStore drafts;
    drafts.save(QStringLiteral("c1"), QStringLiteral(" "), {}, {});
    EXPECT_EQ(drafts.load(QStringLiteral("c1")).text, QStringLiteral(" "));
    AiComposerContextChip chip;
    chip.label = QStringLiteral("main.dart");
    drafts.save(QStringLiteral("c2"), QString(), {chip}, {});
    EXPECT_EQ(drafts.load(QStringLiteral("c2")).contextChips.size(), 1);

    // Saving an empty draft over an existing one replaces it, so the old space must not come back.
    drafts.save(QStringLiteral("c1"), QString(), {}, {});
    EXPECT_EQ(drafts.load(QStringLiteral("c1")), AiComposerDraft::empty());
    EXPECT_TRUE(drafts.load(QStringLiteral("c1")).isEmpty());
    // With an empty chat id there is no chat to file the draft under, so the text is not kept.
    drafts.save(QString(), QStringLiteral("lost"), {}, {});
    EXPECT_TRUE(drafts.load(QString()).isEmpty());
    drafts.clear(QStringLiteral("c2"));
    EXPECT_TRUE(drafts.load(QStringLiteral("c2")).isEmpty());
}

TEST(AiPromptQueueItemTest, CopyKeepsIdChatAndTime)
{
    const ChatPendingAttachmentModel shot{"a1", "shot.png", "image/png", 12, "/tmp/shot.png"};
    const AiPromptQueueItem item = queuedPrompt("q1", "first");
    // Both the attachments and the text are replaced, while identity and time carry over, so an
    // edited prompt is still the same queue item.
    const AiPromptQueueItem copy = item.copyWith({shot}, QStringLiteral("second"));
    EXPECT_EQ(copy.id, QStringLiteral("q1"));
    EXPECT_EQ(copy.chatId, QStringLiteral("c1"));
    EXPECT_EQ(copy.createdAt, item.createdAt);
    EXPECT_EQ(copy.text, QStringLiteral("second"));
    ASSERT_EQ(copy.attachments.size(), 1);
    EXPECT_EQ(copy.attachments.first().id, QStringLiteral("a1"));
}
