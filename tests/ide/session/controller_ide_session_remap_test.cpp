/*
 * Runs a ControllerIdeSession over a small project in a temporary directory and checks how its
 * records per path follow a folder rename, how a reveal position is clamped, how diagram sources
 * map to tabs, and when opening a file becomes a review. The fixture writes the project files and
 * opens the root before a test body starts, so tests can name files relative to that root. The one
 * test that saves goes through a writer bound to an absolute file name and moves the fake clock by
 * hand.
 */
#include "app/ide/session/controller_ide_session.h"
#include "app/workspace/cloud_workspace_file_cache.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// Both strings are taken by value, so the coroutine frame owns them however long the task lives.
// QFile::write answers -1 on an error, so an empty text, with 0 bytes written, still counts as a
// success.
QCoro::Task<bool> remapTestWrite(QString absolute, QString text)
{
    QFile out(absolute);
    const bool opened = out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    co_return opened && out.write(text.toUtf8()) >= 0;
}

// A local project with lib/a/x.dart, lib/a/y.dart, lib/ab.dart and
// lib/b/x.dart, each holding "old".
class IdeSessionRemapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The cache is reached through a static call, not through the session, so it is emptied on
        // both sides of a test to keep one test's content out of the next.
        CloudWorkspaceFileCache::clear();
        for (const char *name : {"lib/a/x.dart", "lib/a/y.dart", "lib/ab.dart", "lib/b/x.dart"})
            put(QString::fromLatin1(name), QStringLiteral("old"));
        session.openLocalProjectRoot(dir.path());
    }
    void TearDown() override { CloudWorkspaceFileCache::clear(); }
    void put(const QString &relative, const QString &text)
    {
        // mkpath also succeeds for a folder that is already there, as it is for the second file in
        // lib/a.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(dir.filePath(relative)).path()));
        QFile out(dir.filePath(relative));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text.toUtf8());
    }
    QString read(const QString &relative) const
    {
        QFile in(dir.filePath(relative));
        // The marker keeps a missing file apart from an empty one.
        return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QStringLiteral("<absent>");
    }
    // The editor's writer is made for one file, by its absolute name.
    ControllerIdeSession::DiskWriter writerFor(const QString &relative)
    {
        // The name is fixed when the writer is made. After a folder rename the same writer would
        // still aim at the old place.
        const QString absolute = dir.filePath(relative);
        return [absolute](QString text) { return remapTestWrite(absolute, std::move(text)); };
    }

    // Members are destroyed in reverse order, so the clock and the directory outlive the session.
    FakeClock clock;
    QTemporaryDir dir;
    ControllerIdeSession session;
};

const QString kAx = QStringLiteral("lib/a/x.dart");
const QString kAy = QStringLiteral("lib/a/y.dart");
const QString kAb = QStringLiteral("lib/ab.dart");
const QString kBx = QStringLiteral("lib/b/x.dart");
// Not created by SetUp: it is the name lib/a/y.dart takes once lib/a becomes lib/b.
const QString kBy = QStringLiteral("lib/b/y.dart");

TEST_F(IdeSessionRemapTest, ARenamedFolderCarriesEveryTrackedPathBelowItAndMergesDuplicates)
{
    // The order matters twice: the file opened last is the active one, and the tabs x, ab, b/x, y
    // turn into b/x, ab, b/x, b/y, where the second b/x must fall away.
    for (const QString &path : {kAx, kAb, kBx, kAy})
        session.openFile(path);
    session.revealPathInExplorer(kAx);
    session.setEditedContent(kAx, QStringLiteral("typed"));
    // lib/ab.dart starts with the letters "lib/a" but does not lie below that folder, so a plain
    // text prefix match would move it by mistake.
    session.setEditedContent(kAb, QStringLiteral("sibling"));
    session.setAiDiffBaseline(kAx, QStringLiteral("before"));
    session.setSyncedCleanContent(kAy, QStringLiteral("clean"));
    session.seedOpenFileContent(QStringLiteral("seed"), kAy);
    session.setAiDiffReviewDisplayPair(2, QStringLiteral("after"), QStringLiteral("before"), kAy);
    session.openDiffReview(kAy);
    // Read after seeding, so a higher number later can come from the remap alone.
    const int seedRevision = session.seedRevision();

    // The old prefix is spelled with a backslash and must still match paths stored with slashes.
    session.remapTrackedPathsWithPrefix(QStringLiteral("lib\\a"), QStringLiteral("lib/b"));

    EXPECT_EQ(session.openFilePaths(), (QStringList{kBx, kAb, kBy}));
    EXPECT_EQ(session.activeFilePath(), kBy);
    EXPECT_EQ(session.editedContentForPath(kBx), QStringLiteral("typed"));
    EXPECT_EQ(session.editedContentForPath(kAb), QStringLiteral("sibling"));
    EXPECT_EQ(session.dirtyPaths(), (QSet<QString>{kBx, kAb}));
    EXPECT_TRUE(session.expandedExplorerFolders().contains(QStringLiteral("lib/b")));
    EXPECT_FALSE(session.expandedExplorerFolders().contains(QStringLiteral("lib/a")));
    EXPECT_EQ(session.aiDiffBaselineForPath(kBx), QStringLiteral("before"));
    // nullopt means that no entry is left under the old name, which differs from an entry with an
    // empty text.
    EXPECT_EQ(session.aiDiffBaselineForPath(kAx), std::nullopt);
    EXPECT_EQ(session.syncedCleanContentForPath(kBy), QStringLiteral("clean"));
    EXPECT_EQ(session.openFileContentSeedForPath(kBy), QStringLiteral("seed"));
    EXPECT_GT(session.seedRevision(), seedRevision);
    EXPECT_TRUE(session.isDiffReviewOpen(kBy));
    EXPECT_FALSE(session.isDiffReviewOpen(kAy));
    const auto display = session.aiDiffReviewDisplayForPath(kBy);
    ASSERT_TRUE(display.has_value());
    EXPECT_EQ(display->after, QStringLiteral("after"));
}

TEST_F(IdeSessionRemapTest, AnUnsavedEditOfAMovedFileLandsInTheFileAtItsNewPlace)
{
    session.openFile(kAx);
    session.scheduleDiskSave(kAx, QStringLiteral("typed"), true, writerFor(kAx));
    // The flush has to come before the rename, while the writer's absolute name still leads to the
    // moved file.
    runTask(session.flushPendingDiskSavesUnder(QStringLiteral("lib/a")));
    ASSERT_TRUE(QDir(dir.path()).rename(QStringLiteral("lib/a"), QStringLiteral("lib/c")));
    session.remapTrackedPathsWithPrefix(QStringLiteral("lib/a"), QStringLiteral("lib/c"));
    // Twice the pause, so a timer left over from the scheduled save would have fired by now.
    clock.advance(ControllerIdeSession::diskSaveDebounceMs * 2);

    EXPECT_EQ(read(QStringLiteral("lib/c/x.dart")), QStringLiteral("typed"));
    EXPECT_FALSE(QFile::exists(dir.filePath(kAx))); // no late save brings the old file back
    EXPECT_FALSE(session.hasPendingDiskSaves());
    EXPECT_TRUE(session.dirtyPaths().isEmpty());
    EXPECT_EQ(session.openFilePaths(), QStringList{QStringLiteral("lib/c/x.dart")});
    EXPECT_EQ(read(kAb), QStringLiteral("old"));
}

TEST_F(IdeSessionRemapTest, ARevealIsClampedToTheEditorsRange)
{
    struct Case {
        int line, column, shownLine, shownColumn;
    };
    for (const Case &c : {Case{0, 0, 1, 1}, Case{-3, 7, 1, 7}, Case{2'000'000, 5, 1'048'576, 5}}) {
        session.openFileAtLine(kAx, c.line, c.column);
        ASSERT_FALSE(session.openRequests().isEmpty());
        const ControllerIdeSession::OpenRequest &request = session.openRequests().last();
        EXPECT_EQ(request.path, kAx);
        EXPECT_EQ(request.line, c.shownLine);
        EXPECT_EQ(request.column, c.shownColumn);
    }
}

TEST_F(IdeSessionRemapTest, OneTabPerDiagramSource)
{
    // A source of blanks alone opens no tab.
    session.openChatMermaidPreview(QStringLiteral("  \n"));
    EXPECT_TRUE(session.openFilePaths().isEmpty());
    session.openChatMermaidPreview(QStringLiteral("graph TD; A-->B"));
    // Differs from the first source in outer white space only, so it must lead to the first tab
    // and not use up a number.
    session.openChatMermaidPreview(QStringLiteral("\n  graph TD; A-->B  \n"));
    session.openChatMermaidPreview(QStringLiteral("graph LR; C-->D"));
    const QString first = QStringLiteral("__orvane_chat_mermaid__/diagram-1.mmd");
    const QString second = QStringLiteral("__orvane_chat_mermaid__/diagram-2.mmd");
    EXPECT_EQ(session.openFilePaths(), (QStringList{first, second}));
    EXPECT_EQ(session.chatMermaidPreviewSourceForPath(first), QStringLiteral("graph TD; A-->B"));
    EXPECT_EQ(session.chatMermaidPreviewSourceForPath(second), QStringLiteral("graph LR; C-->D"));
    session.closeFile(first);
    EXPECT_EQ(session.chatMermaidPreviewSourceForPath(first), std::nullopt);
    // The closed tab's number is not given out again: the same source now gets diagram-3, not
    // diagram-1.
    session.openChatMermaidPreview(QStringLiteral("graph TD; A-->B"));
    EXPECT_EQ(session.activeFilePath(), QStringLiteral("__orvane_chat_mermaid__/diagram-3.mmd"));
}

// Opening from a gesture: the chat's change of a file opens as a review.
TEST_F(IdeSessionRemapTest, AFileTheChatChangedOpensAsAReviewAgainstItsEarlierText)
{
    const QString created = QStringLiteral("lib/new.dart");
    std::optional<AiFileDiffActivity> activity;
    // The lookup reads the local variable at the time of the call, so assigning to it below
    // changes the answer.
    session.setFileDiffActivityLookup([&activity](const QString &) { return activity; });

    struct Case {
        const char *name;
        QString path;
        AiFileDiffActivity card;
        QString baseline;
        int changeCount;
    };
    // With no old text the baseline is expected to be present but empty, and the count 2 equals
    // the card's additions.
    AiFileDiffActivity newFile;
    newFile.isNewFile = true;
    newFile.additions = 2;
    newFile.newContent = QStringLiteral("a\nb");
    // No counts are set here; the expected 3 equals the number of lines in "x\ny\nz".
    AiFileDiffActivity uncounted;
    uncounted.oldContent = QStringLiteral("old");
    uncounted.newContent = QStringLiteral("x\ny\nz");
    const Case cases[] = {
        {"created in the chat", created, newFile, QString(), 2},
        {"changed without counts", kAy, uncounted, QStringLiteral("old"), 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        activity = c.card;
        session.openEditorFile(c.path);
        EXPECT_TRUE(session.isDiffReviewOpen(c.path));
        EXPECT_EQ(session.activeFilePath(), c.path);
        EXPECT_EQ(session.aiDiffBaselineForPath(c.path), c.baseline);
        const auto display = session.aiDiffReviewDisplayForPath(c.path);
        ASSERT_TRUE(display.has_value());
        EXPECT_EQ(display->changedLineCount, c.changeCount);
        EXPECT_EQ(display->before, c.baseline);
        EXPECT_EQ(display->after, *c.card.newContent);
        EXPECT_EQ(session.openFileContentSeedForPath(c.path), *c.card.newContent);
    }

    // Without a chat change the file opens as it is.
    activity.reset();
    // The lookup now answers nullopt, so neither a review nor a baseline may appear.
    session.openEditorFile(kBx);
    EXPECT_EQ(session.activeFilePath(), kBx);
    EXPECT_FALSE(session.isDiffReviewOpen(kBx));
    EXPECT_EQ(session.aiDiffBaselineForPath(kBx), std::nullopt);
}

} // namespace
