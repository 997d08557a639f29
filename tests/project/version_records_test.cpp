/*
 * Checks the helpers that turn git status text into a snapshot of entries, and those that read a
 * git log, put errors into sentences, tidy branch names, word save times and delete a project's
 * .git folder. The parsing tests pass in plain strings, so they need no repository. Save times are
 * measured against a fake clock, and the deletion test works in a temporary folder, running the
 * coroutine to its end with runTask.
 */
#include "app/project/git_workflow_helper.h"
#include "app/project/scm_status_snapshot_model.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(ScmStatusSnapshotModel, ParsesHeadersAndEntries)
{
    struct Header {
        const char *text;
        std::optional<QString> branch;
    };
    // The upstream and the ahead count are cut from the branch name, and a slash inside the name
    // is kept. A bare ## gives a branch that is present but empty, unlike text without a header,
    // which gives none.
    const Header headers[] = {
        {"## main...origin/main [ahead 2]", QStringLiteral("main")},
        {"## feature/x", QStringLiteral("feature/x")},
        {"##", QString()},
        {" M a.txt", std::nullopt},
    };
    for (const Header &h : headers)
        EXPECT_EQ(ScmStatusSnapshotModel::parseStatusOutput(QLatin1String(h.text)).branch, h.branch) << h.text;

    // The two leading characters are the staged and the unstaged status, and a space means
    // unchanged. The later header wins, a rename keeps the new path, and quotes around a path are
    // removed. MM has no path and is dropped, so five status lines give four entries. An untracked
    // file has that status in both columns.
    const auto snapshot = ScmStatusSnapshotModel::parseStatusOutput(
        QStringLiteral("## one\n M lib/a.dart\nR  old.txt -> new.txt\n?? \"with space.txt\"\nA  b\nMM\n## two\n"));
    EXPECT_EQ(snapshot.branch, QStringLiteral("two"));
    EXPECT_TRUE(snapshot.isRepository);
    ASSERT_EQ(snapshot.entries.size(), 4);
    EXPECT_EQ(snapshot.entries[0],
              (ScmStatusEntryModel{QStringLiteral("lib/a.dart"), ScmFileStatus::unchanged, ScmFileStatus::modified}));
    EXPECT_EQ(snapshot.entries[1],
              (ScmStatusEntryModel{QStringLiteral("new.txt"), ScmFileStatus::renamed, ScmFileStatus::unchanged}));
    EXPECT_EQ(snapshot.entries[2], (ScmStatusEntryModel{QStringLiteral("with space.txt"), ScmFileStatus::untracked,
                                                        ScmFileStatus::untracked}));
    EXPECT_EQ(snapshot.entries[3],
              (ScmStatusEntryModel{QStringLiteral("b"), ScmFileStatus::added, ScmFileStatus::unchanged}));

    // Empty output means a repository with nothing to report and no known branch; empty() stands
    // for no repository at all. The two must not be mixed up.
    const auto empty = ScmStatusSnapshotModel::parseStatusOutput(QString());
    EXPECT_TRUE(empty.isRepository);
    EXPECT_FALSE(empty.branch);
    EXPECT_FALSE(ScmStatusSnapshotModel::empty().isRepository);
    EXPECT_FALSE(ScmStatusEntryModel::parsePorcelainLine(QStringLiteral(" M   ")));
    EXPECT_EQ(ScmStatusEntryModel::normalizePorcelainPath(QStringLiteral(" a\\b.txt ")), QStringLiteral("a/b.txt"));
    EXPECT_EQ(toString(ScmFileStatus::conflict), QStringLiteral("ScmFileStatus.conflict"));
}

TEST(GitWorkflowHelper, ParsesTheLog)
{
    const QChar us(0x1F);
    const QString header1 = QStringLiteral("abcdef1234") + us + QStringLiteral("Second") + us + QStringLiteral("u1") +
                            us + QStringLiteral("2026-01-02T10:00:00+00:00");
    const QString header2 = QStringLiteral("1234567") + us + QStringLiteral("First") + us + QStringLiteral("Orvane") +
                            us + QStringLiteral("not a date");
    // Has the separators of a header, but its sha is only three characters long, so it must not
    // start a version. The seven characters of header2 are enough.
    const QString shortHeader = QStringLiteral("abc") + us + QStringLiteral("x") + us + QStringLiteral("y") + us +
                                QStringLiteral("z");
    // Mixes a byte order mark, both kinds of line end and noise. The file named before the first
    // header belongs to no version. Of the lines after header1 only lib/a.dart counts, and once
    // though it is listed twice: .env and the signing lines are left out, which gives the count of
    // 1.
    const QString text = QChar(0xFEFF) + QStringLiteral("ignored.txt\r\n") + header1 +
                         QStringLiteral("\r\nlib/a.dart\nlib/a.dart\n.env\ngpg: signature\n-----BEGIN\n\n") + header2 +
                         QStringLiteral("\nlib\\b.dart\n") + shortHeader + QStringLiteral("\n");
    const QList<GitLogEntry> entries = GitWorkflowHelper::parseLogOutput(text);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].sha, QStringLiteral("abcdef1234"));
    EXPECT_EQ(entries[0].message, QStringLiteral("Second"));
    EXPECT_EQ(entries[0].fileCount, 1);
    EXPECT_EQ(entries[0].date.toUTC(), QDateTime(QDate(2026, 1, 2), QTime(10, 0), Qt::UTC));
    EXPECT_EQ(entries[1].author, QStringLiteral("Orvane"));
    // A date that cannot be read becomes the epoch and does not drop the version.
    EXPECT_EQ(entries[1].date.toMSecsSinceEpoch(), 0);
    // The short header counts as a file line of the second version.
    EXPECT_EQ(entries[1].fileCount, 2);
}

TEST(GitWorkflowHelper, UserFacingErrorRulesInOrder)
{
    struct Case {
        const char *text;
        const char *sentence;
    };
    // The first rule that matches decides, so the order matters: an error naming git_restore reads
    // as a failed discard although it also says permission denied. The undo refusals are passed on
    // as they are, even from inside a JSON body. Text that no rule knows is cut to its first line
    // and trimmed, and empty text gets a general sentence.
    const Case cases[] = {
        {"", "Could not save this version"},
        {"fatal: detected dubious ownership", "Git blocked this folder on this computer. Try Save again."},
        {"error: gpg failed to sign the data", "Could not save because Git commit signing failed on this computer"},
        {"Filename too long", "A file path is too long to save on this computer. Move the project to a shorter folder path."},
        {"paths are ignored by one of your .gitignore files",
         "Could not save because a generated folder was included. Try Save again."},
        {"Only the latest save can be undone", "Only the latest save can be undone"},
        {"workspace_http_409:{\"message\":\"The initial save cannot be undone\"}", "The initial save cannot be undone"},
        {"git_undo: boom", "Could not undo this save. Try again."},
        {"Permission denied while git_restore", "Could not discard unsaved changes. Try again."},
        {"permission denied", "Could not write files. Close other programs using this project and try again."},
        {"fatal: Unable to create '/p/.git/index.lock': File exists", "Save was interrupted. Try again."},
        {"git_busy", "Save was interrupted. Try again."},
        {"workspace_gateway_unreachable", "Could not reach the project to save. Try again."},
        {"TimeoutException after 0:00:45", "Could not reach the project to save. Try again."},
        {"something.lock happened\nsecond line", "something.lock happened"},
        {"  first line  \r\nsecond", "first line"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GitWorkflowHelper::userFacingError(QString::fromUtf8(c.text)), QString::fromUtf8(c.sentence)) << c.text;
}

TEST(GitWorkflowHelper, BranchNames)
{
    EXPECT_EQ(GitWorkflowHelper::userVisibleBranchName(QStringLiteral("orvane/chat-1")), QStringLiteral("main"));
    EXPECT_EQ(GitWorkflowHelper::userVisibleBranchName(QStringLiteral("  ")), std::nullopt);
    EXPECT_EQ(GitWorkflowHelper::userVisibleBranchName(std::nullopt), std::nullopt);
    EXPECT_EQ(GitWorkflowHelper::userVisibleBranchName(QStringLiteral(" dev ")), QStringLiteral("dev"));
    // Names are trimmed before they are compared, so the two spellings of dev become one. Empty
    // names go, main comes first and the rest follow by name: five inputs give three.
    EXPECT_EQ(GitWorkflowHelper::sortBranchNames({QStringLiteral("main"), QStringLiteral("dev"), QString(),
                                                  QStringLiteral(" dev"), QStringLiteral("alpha")}),
              (QStringList{QStringLiteral("main"), QStringLiteral("alpha"), QStringLiteral("dev")}));
    EXPECT_TRUE(GitWorkflowHelper::isDefaultBranch(QStringLiteral(" main ")));
}

TEST(GitWorkflowHelper, RelativeSaveTimes)
{
    test::FakeClock clock;
    const QDateTime now = clock.now();
    // A time in the future, as from a clock that runs ahead, also reads as just now. Units are cut
    // and not rounded, so 90 minutes are 1h.
    EXPECT_EQ(formatProjectCloudLastSynced(now.addSecs(-59)), QStringLiteral("Just now"));
    EXPECT_EQ(formatProjectCloudLastSynced(now.addSecs(60)), QStringLiteral("Just now"));
    EXPECT_EQ(formatProjectCloudLastSynced(now.addSecs(-5 * 60)), QStringLiteral("5m ago"));
    EXPECT_EQ(formatProjectCloudLastSynced(now.addSecs(-90 * 60)), QStringLiteral("1h ago"));
    EXPECT_EQ(formatProjectCloudLastSynced(now.addDays(-3)), QStringLiteral("3d ago"));
    const QDateTime old(QDate(2025, 3, 4), QTime(12, 0), Qt::UTC);
    EXPECT_EQ(formatProjectCloudLastSynced(old), QStringLiteral("2025-03-04"));
    EXPECT_TRUE(projectCloudIsAiTurnBlockingManualSave(true, QStringLiteral("p"), QStringLiteral("p")));
    EXPECT_FALSE(projectCloudIsAiTurnBlockingManualSave(true, QStringLiteral("p"), std::nullopt));
}

TEST(GitWorkflowHelper, DeleteProjectGitDirLeavesLinkedFoldersAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString project = dir.filePath(QStringLiteral("project"));
    const QString outside = dir.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside));
    QFile keep(QDir(outside).filePath(QStringLiteral("keep.txt")));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    ASSERT_TRUE(QDir().mkpath(project));
    // The project's .git is a link to a folder outside it. Deleting must not follow the link, or
    // it would empty that folder; the file kept there shows whether it did.
    ASSERT_TRUE(QFile::link(outside, QDir(project).filePath(QStringLiteral(".git"))));
    test::runTask(GitWorkflowHelper::deleteProjectGitDir(project));
    EXPECT_TRUE(keep.exists());

    // A real .git folder is removed with what lies inside it.
    const QString real = dir.filePath(QStringLiteral("real"));
    ASSERT_TRUE(QDir().mkpath(real + QStringLiteral("/.git/objects")));
    test::runTask(GitWorkflowHelper::deleteProjectGitDir(real));
    EXPECT_FALSE(QFileInfo::exists(real + QStringLiteral("/.git")));
}

} // namespace
} // namespace orvane
