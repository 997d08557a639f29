/*
 * Checks how a session opens files: which paths get a tab, which only raise a missing-file notice,
 * and how a cloud file's text reaches its tab. The local tests use real files and read the notice
 * back from a messenger above the navigator. The cloud tests answer reads from fake routes and
 * pump events, because a fetch ends after openFile has returned. Notices and cached cloud texts
 * are held outside the session, so the fixtures reset them around each test.
 */
#include "app/ide/ide_missing_file_notice_helper.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/platform/navigation_service.h"
#include "app/platform/navigator.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/workspace/cloud_workspace_file_cache.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_cloud_file_routes.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// A local project (lib/a.dart, lib/b.dart) beside a folder outside it that
// holds "x" and "passwd", reachable from inside through the link "out".
class IdeSessionOpenTest : public ::testing::Test {
protected:
    // The files outside the project really exist, "x" beside it and "passwd" behind the link. A
    // path that leaves the project is therefore refused for where it leads, not because nothing is
    // there.
    void SetUp() override
    {
        IdeMissingFileNoticeHelper::resetForTest();
        ASSERT_TRUE(QDir().mkpath(base.filePath(QStringLiteral("project/lib"))));
        ASSERT_TRUE(QDir().mkpath(base.filePath(QStringLiteral("outside"))));
        write(QStringLiteral("project/lib/a.dart"));
        write(QStringLiteral("project/lib/b.dart"));
        write(QStringLiteral("x"));
        write(QStringLiteral("outside/passwd"));
        ASSERT_TRUE(QFile::link(base.filePath(QStringLiteral("outside")), base.filePath(QStringLiteral("project/out"))));
        root = base.filePath(QStringLiteral("project"));
        session.openLocalProjectRoot(root);
        messenger.resize(800, 600);
        NavigationService::setNavigator(navigator);
    }
    void TearDown() override
    {
        // The service is static and would keep pointing at this test's navigator after the fixture
        // is destroyed.
        NavigationService::setNavigator(nullptr);
        IdeMissingFileNoticeHelper::resetForTest();
    }
    void write(const QString &relative)
    {
        QFile file(base.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("text\n");
    }
    // Reading the notice also takes it down, so a call reports only what appeared since the last
    // one, and an empty string means nothing did.
    QString shownNotice()
    {
        const QString text = messenger.current() ? messenger.current()->content : QString();
        messenger.hideCurrentSnackBar();
        return text;
    }

    FakeClock clock;
    QTemporaryDir base;
    QString root;
    ControllerIdeSession session;
    // The notice goes to the messenger above the root navigator.
    Navigator *navigator = new Navigator;
    OrvaneScaffoldMessenger messenger{navigator};
};

TEST_F(IdeSessionOpenTest, BackslashesAndSlashesNameOneTab)
{
    session.openFile(QStringLiteral("lib\\a.dart"));
    session.openFile(QStringLiteral("lib/a.dart"));
    EXPECT_EQ(session.openFilePaths(), QStringList{QStringLiteral("lib/a.dart")});
    EXPECT_EQ(session.activeFilePath(), std::optional<QString>(QStringLiteral("lib/a.dart")));
    EXPECT_EQ(shownNotice(), QString());
}

TEST_F(IdeSessionOpenTest, MissingFileIsAnnouncedOncePerTwoSecondsAndGetsNoTab)
{
    QSignalSpy changed(&session, &ChangeNotifier::changed);
    session.openFile(QStringLiteral("lib/gone.dart"));
    EXPECT_EQ(shownNotice(), QStringLiteral("gone.dart doesn't exist."));
    session.openFile(QStringLiteral("lib/gone.dart"));
    EXPECT_EQ(shownNotice(), QString());
    // The limit is kept per file: other.dart is announced at the same moment at which gone.dart is
    // muted. A wait of exactly 2000 ms is enough for gone.dart to be announced again.
    session.openFile(QStringLiteral("lib/other.dart"));
    EXPECT_EQ(shownNotice(), QStringLiteral("other.dart doesn't exist."));
    clock.advance(2000);
    session.openFile(QStringLiteral("lib/gone.dart"));
    EXPECT_EQ(shownNotice(), QStringLiteral("gone.dart doesn't exist."));
    // A refused open leaves no tab, no open request and no change signal.
    EXPECT_TRUE(session.openFilePaths().isEmpty());
    EXPECT_TRUE(session.openRequests().isEmpty());
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(IdeSessionOpenTest, OpenTabOfAVanishedFileIsStillSelected)
{
    session.openFile(QStringLiteral("lib/a.dart"));
    session.openFile(QStringLiteral("lib/b.dart"));
    // The tab exists already, so the missing file is announced but the tab is still selected, and
    // the order of the tabs stays as it was.
    ASSERT_TRUE(QFile::remove(base.filePath(QStringLiteral("project/lib/a.dart"))));
    session.openFile(QStringLiteral("lib/a.dart"));
    EXPECT_EQ(shownNotice(), QStringLiteral("a.dart doesn't exist."));
    EXPECT_EQ(session.activeFilePath(), std::optional<QString>(QStringLiteral("lib/a.dart")));
    EXPECT_EQ(session.openFilePaths(), (QStringList{QStringLiteral("lib/a.dart"), QStringLiteral("lib/b.dart")}));
}

TEST_F(IdeSessionOpenTest, PathsLeavingTheProjectAreMissingFiles)
{
    // The first three rows all resolve to the real "x" above the project, though no folder "a"
    // exists. "out/passwd" looks inside and leaves only through the link, so links must be
    // resolved. In the row with the null character, the part before it names an existing file, so
    // the whole string has to be judged.
    const QString cases[] = {
        QStringLiteral("../x"),
        QStringLiteral("lib/../../x"),
        QStringLiteral("a/../../x"),
        QStringLiteral("/etc/passwd"),
        QStringLiteral("lib/a.dart") + QChar(0) + QStringLiteral(".txt"),
        QStringLiteral("out/passwd"),
        QStringLiteral("@external:"),
        QStringLiteral("   "),
    };
    QSignalSpy changed(&session, &ChangeNotifier::changed);
    for (const QString &path : cases) {
        session.openFile(path);
        session.openFileAtLine(path, 3, 1);
        EXPECT_TRUE(session.openFilePaths().isEmpty()) << path.toStdString();
        EXPECT_NE(shownNotice(), QString()) << path.toStdString();
        // Several rows end in the same file name, so the wait keeps a notice from being muted by
        // the row before.
        clock.advance(2000);
    }
    session.openDiffReview(QStringLiteral("../x"));
    EXPECT_FALSE(session.isDiffReviewOpen(QStringLiteral("../x")));
    EXPECT_TRUE(session.openRequests().isEmpty());
    EXPECT_EQ(changed.count(), 0);
    // The root's own absolute spelling of a file inside it still opens.
    session.openFile(root + QStringLiteral("/lib/b.dart"));
    // The absolute path is cut down to the project-relative one, so it shares a tab with
    // "lib/b.dart".
    EXPECT_EQ(session.openFilePaths(), QStringList{QStringLiteral("lib/b.dart")});
}

// A file the agent created has the empty text as its baseline: its review
// is pending and opens although nothing is on disk yet; dismissing the diff
// leaves the review open until the review itself is closed.
TEST_F(IdeSessionOpenTest, ReviewOfACreatedFileOpensFromItsEmptyBaseline)
{
    // The baseline is set with a backslash and looked up with a slash, so both spellings must lead
    // to the same entry.
    session.setAiDiffBaseline(QStringLiteral("lib\\new.dart"), QString());
    EXPECT_TRUE(session.hasPendingAiDiffReview(QStringLiteral("lib/new.dart")));
    session.openDiffReview(QStringLiteral("lib/new.dart"));
    EXPECT_EQ(shownNotice(), QString());
    EXPECT_EQ(session.openFilePaths(), QStringList{QStringLiteral("lib/new.dart")});
    EXPECT_TRUE(session.isDiffReviewOpen(QStringLiteral("lib/new.dart")));

    EXPECT_TRUE(session.dismissAiDiff(QStringLiteral("lib/new.dart")));
    EXPECT_FALSE(session.hasPendingAiDiffReview(QStringLiteral("lib/new.dart")));
    EXPECT_TRUE(session.isDiffReviewOpen(QStringLiteral("lib/new.dart")));
    session.clearDiffReview(QStringLiteral("lib/new.dart"));
    EXPECT_FALSE(session.isDiffReviewOpen(QStringLiteral("lib/new.dart")));
}

// Opening a file under a cloud root fetches its text for the editor; a
// fetch that answers after a reload or a change of project is dropped.
class IdeSessionCloudPrefetchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The cache is static: a text left by another test could answer the open without any read
        // reaching the routes.
        CloudWorkspaceFileCache::clear();
        routes.putText(QStringLiteral("lib/a.dart"), QStringLiteral("cloud text"));
        session.enableCloudWorkspaceSource(QStringLiteral("cloud://p1"));
    }
    void TearDown() override { CloudWorkspaceFileCache::clear(); }

    FakeClock clock;
    FakeCloudFileRoutes routes;
    ControllerIdeSession session;
};

TEST_F(IdeSessionCloudPrefetchTest, TheFetchedTextSeedsTheTabAndBecomesTheCleanCopy)
{
    session.openFile(QStringLiteral("lib/a.dart"));
    // The seed appears only once the fetch has answered, so events are pumped until it is there.
    pumpUntil([&] { return session.openFileContentSeedForPath(QStringLiteral("lib/a.dart")).has_value(); });
    EXPECT_EQ(routes.reads, QStringList{QStringLiteral("lib/a.dart")});
    EXPECT_EQ(session.openFileContentSeedForPath(QStringLiteral("lib/a.dart")), QStringLiteral("cloud text"));
    EXPECT_EQ(session.syncedCleanContentForPath(QStringLiteral("lib/a.dart")), QStringLiteral("cloud text"));
    // Opened again, it is neither fetched nor re-seeded.
    session.openFile(QStringLiteral("lib/a.dart"));
    EXPECT_EQ(routes.reads.size(), 1);
}

TEST_F(IdeSessionCloudPrefetchTest, ARestoredSelectedTabFetchesItsText)
{
    // Restoring tabs has to start the fetch for the selected one by itself, since openFile is not
    // called here.
    session.setOpenFiles({QStringLiteral("lib/a.dart")}, QStringLiteral("lib/a.dart"));
    pumpUntil([&] { return session.openFileContentSeedForPath(QStringLiteral("lib/a.dart")).has_value(); });
    EXPECT_EQ(routes.reads, QStringList{QStringLiteral("lib/a.dart")});
    EXPECT_EQ(session.openFileContentSeedForPath(QStringLiteral("lib/a.dart")), QStringLiteral("cloud text"));
}

TEST_F(IdeSessionCloudPrefetchTest, ALatePrefetchChangesNothing)
{
    // A reload with an empty list names no file, yet it still has to make a running fetch stale.
    const std::function<void()> interruptions[] = {
        [&] { session.reloadPathsFromDisk({}); },
        [&] { session.enableCloudWorkspaceSource(QStringLiteral("cloud://p2")); },
        [&] { session.resetEditorState(); },
    };
    for (const auto &interrupt : interruptions) {
        session.resetEditorState();
        session.enableCloudWorkspaceSource(QStringLiteral("cloud://p1"));
        CloudWorkspaceFileCache::clear();
        routes.reads.clear();
        // The interruption runs inside the read, before its answer goes out, so the answer is
        // always late.
        routes.beforeReadAnswers = [&](const QString &) { interrupt(); };
        // Taken after the reset and the change of source, so only what happens from the open
        // onwards is measured.
        const int seedRevision = session.seedRevision();
        session.openFile(QStringLiteral("lib/a.dart"));
        pumpUntil([&] { return !routes.reads.isEmpty(); });
        // The read being recorded does not mean its answer has been handled. This extra turn lets
        // a late answer arrive, so the empty seed and clean copy below show that it was dropped.
        QCoreApplication::processEvents();
        EXPECT_EQ(routes.reads.size(), 1);
        EXPECT_EQ(session.openFileContentSeedForPath(QStringLiteral("lib/a.dart")), std::nullopt);
        EXPECT_EQ(session.syncedCleanContentForPath(QStringLiteral("lib/a.dart")), std::nullopt);
        EXPECT_LE(session.seedRevision(), seedRevision + 1); // a reload's own raise only
    }
}

} // namespace
