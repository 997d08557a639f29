/*
 * Checks the composer's record of recent menu picks and pinned projects, both kept as lists in a
 * key-value store. Picks and toggles go in through the history object and are read back through
 * it, while some tests write raw lists under the same keys to see how stored data of the wrong
 * shape is read. The store has to be opened before anything is kept, and the last test covers the
 * state before that.
 */
#include "app/ai/composer/ai_composer_context_history.h"
#include "app/platform/get_storage_helper.h"
#include "app/platform/key_value_box.h"
#include "tests/fixtures/task_runner.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

using C = AiComposerSlashCategory;

// The label repeats the id, as these tests compare ids. Leaving out the path gives an item that
// can be matched by id only.
AiComposerSlashItem historyPick(const QString &id, C category, const QString &insertText,
                         std::optional<QString> path = std::nullopt)
{
    AiComposerSlashItem item;
    item.id = id;
    item.category = category;
    item.label = id;
    item.insertText = insertText;
    item.path = std::move(path);
    return item;
}

class AiComposerContextHistoryTest : public ::testing::Test {
protected:
    // The history object already exists at this point and was handed a store that is not open yet;
    // opening it here is enough for the test body to read and write.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        runTask(m_storage.initAt(m_dir.path()));
    }
    void TearDown() override
    {
        // A save still running when the test ends would outlive the box.
        runTask(m_storage.flush());
    }

    QStringList recentIds() const
    {
        QStringList ids;
        for (const AiComposerContextHistoryEntry &entry : m_history.recentEntries())
            ids.append(entry.id);
        return ids;
    }

    // Order matters: the history is built on the store, and destruction runs in reverse, so the
    // folder is removed after both are gone.
    QTemporaryDir m_dir;
    GetStorageHelper m_storage;
    AiComposerContextHistory m_history{m_storage};
};

} // namespace

TEST_F(AiComposerContextHistoryTest, KeepsOneEntryPerPickNewestFirstAndAtMostTwelve)
{
    m_history.recordPick(historyPick("file:lib/a.dart", C::files, "Use `lib/a.dart`.", "lib/a.dart"), std::nullopt);
    m_history.recordPick(historyPick("file:lib/b.dart", C::files, "Use `lib/b.dart`.", "lib/b.dart"), std::nullopt);
    m_history.recordPick(historyPick("file:lib/a.dart", C::files, "Use `lib/a.dart`.", "lib/a.dart"), std::nullopt);
    // Picking a.dart again moves it to the front instead of adding a third entry.
    EXPECT_EQ(recentIds(), (QStringList{"file:lib/a.dart", "file:lib/b.dart"}));

    // Same path in another section of the menu (and with a backslash): the later pick stays.
    m_history.recordPick(historyPick("at:current:lib/b.dart", C::files, "@lib/b.dart", "lib\\b.dart"), std::nullopt);
    EXPECT_EQ(recentIds(), (QStringList{"at:current:lib/b.dart", "file:lib/a.dart"}));
    // The backslash is stored as a forward slash, which is what lets this pick replace
    // "file:lib/b.dart" although the ids differ.
    EXPECT_EQ(m_history.recentEntries().first().path, QStringLiteral("lib/b.dart"));

    // Commands and blank insert texts are never recorded.
    m_history.recordPick(historyPick("cmd:polish", C::commands, "Polish "), std::nullopt);
    m_history.recordPick(historyPick("project:all", C::project, "   "), std::nullopt);
    EXPECT_EQ(recentIds().size(), 2);

    // Two entries plus eleven folders make 13, one over the limit of 12, so the oldest, a.dart,
    // drops out and b.dart becomes the last.
    for (int i = 0; i < 11; ++i)
        m_history.recordPick(historyPick(QStringLiteral("folder:f%1/").arg(i), C::folders, QStringLiteral("Use f%1.").arg(i)),
                             std::nullopt);
    const QStringList ids = recentIds();
    EXPECT_EQ(ids.size(), 12);
    EXPECT_EQ(ids.first(), QStringLiteral("folder:f10/"));
    EXPECT_EQ(ids.last(), QStringLiteral("at:current:lib/b.dart"));
    EXPECT_FALSE(ids.contains(QStringLiteral("file:lib/a.dart")));

    // Entry objects carry optional keys only when set.
    const QVariantList stored = m_storage.getStorage().read(AiComposerContextHistory::recentKey).toList();
    // The folder pick has neither path nor project, so three keys remain; the map returns them
    // sorted. The category is not stored.
    EXPECT_EQ(stored.first().toMap().keys(), (QStringList{"id", "insertText", "label"}));
}

TEST_F(AiComposerContextHistoryTest, SkipsMalformedEntriesAndReadsTheRest)
{
    // The second entry lacks a label and the third is no map, so both are skipped. Numbers in text
    // fields are converted instead of rejected: 42 becomes "42" and 1.5 becomes "1.5".
    const QVariantList stored{
        QVariantMap{{"id", "a"}, {"label", "A"}, {"insertText", "x"}, {"projectId", 42}, {"path", "lib/a.dart"}},
        QVariantMap{{"id", "b"}, {"insertText", "y"}},
        QStringLiteral("not a map"),
        QVariantMap{{"id", 7}, {"label", "C"}, {"insertText", "z"}, {"projectName", 1.5}},
    };
    m_storage.getStorage().write(AiComposerContextHistory::recentKey, stored);
    const QList<AiComposerContextHistoryEntry> entries = m_history.recentEntries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].projectId, QStringLiteral("42"));
    EXPECT_EQ(entries[1].id, QStringLiteral("7"));
    EXPECT_EQ(entries[1].projectName, QStringLiteral("1.5"));

    const AiComposerSlashItem item = entries[0].toSlashItem();
    // The prefix sets the menu item's id apart from the one that was stored.
    EXPECT_EQ(item.id, QStringLiteral("recent:a"));
    EXPECT_EQ(item.category, C::recent);
    // The project id 42 is not among the keywords, and an empty string holds the first place.
    EXPECT_EQ(item.keywords, (QStringList{"", "lib/a.dart"}));

    // A single map in place of the list counts as no history, even though it resembles an entry.
    m_storage.getStorage().write(AiComposerContextHistory::recentKey, QVariantMap{{"id", "a"}});
    EXPECT_TRUE(m_history.recentEntries().isEmpty());
}

TEST_F(AiComposerContextHistoryTest, TogglesPinnedProjects)
{
    // Reading drops the blank id and turns the number 3 into "3".
    m_storage.getStorage().write(AiComposerContextHistory::pinnedKey, QVariantList{"p1", "", 3, "p2"});
    EXPECT_EQ(m_history.pinnedProjectIds(), (QStringList{"p1", "3", "p2"}));
    // A new pin goes to the end; removing one keeps the order of the rest.
    m_history.togglePinnedProject(QStringLiteral("p9"));
    EXPECT_EQ(m_history.pinnedProjectIds(), (QStringList{"p1", "3", "p2", "p9"}));
    m_history.togglePinnedProject(QStringLiteral("p9"));
    EXPECT_EQ(m_history.pinnedProjectIds(), (QStringList{"p1", "3", "p2"}));
    m_history.togglePinnedProject(QStringLiteral("p1"));
    EXPECT_EQ(m_history.pinnedProjectIds(), (QStringList{"3", "p2"}));
}

TEST(AiComposerContextHistoryUnboundTest, ReadsNothingAndWritesNothingBeforeTheStoreOpens)
{
    GetStorageHelper unbound;
    AiComposerContextHistory history(unbound);
    // Without initAt there is no store to return. The two writes below must then do nothing
    // quietly, as an exception would fail the test.
    EXPECT_EQ(history._storageOrNull(), nullptr);
    history.recordPick(historyPick("file:a.dart", C::files, "Use a.", "a.dart"), std::nullopt);
    history.togglePinnedProject(QStringLiteral("p1"));
    EXPECT_TRUE(history.recentEntries().isEmpty());
    EXPECT_TRUE(history.pinnedProjectIds().isEmpty());
}
