/*
 * Checks where the "before" text of a diff comes from: a stored baseline, the committed HEAD text
 * of a cloud project, or a reconstruction from the new text and its diff. HEAD texts are fetched
 * through a reader callback and cached in the GitDiffBaselineHelper instance that the tests share.
 * Each test using it therefore clears the cache, installs its own counting reader, and removes
 * both at the end. The read counts matter as much as the texts, since they show whether the cache
 * or the reader answered.
 */
#include "app/ai/model/diff_baseline_helper.h"
#include "app/ai/model/unified_diff_apply_helper.h"
#include "app/core/async.h"

#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/task_runner.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace orvane;
using orvane::test::FakeClock;

TEST(DiffBaselineHelperTest, UsableTextsAndMapLookup)
{
    // A missing text, an empty one and a lone U+0001 all count as no baseline, whereas a single
    // blank is real content.
    EXPECT_FALSE(DiffBaselineHelper::isUsableBaselineText(std::nullopt));
    EXPECT_FALSE(DiffBaselineHelper::isUsableBaselineText(QString()));
    EXPECT_FALSE(DiffBaselineHelper::isUsableBaselineText(QString(QChar(0x0001))));
    EXPECT_TRUE(DiffBaselineHelper::isUsableBaselineText(QStringLiteral(" ")));

    struct Case {
        const char *what;
        DiffBaselineMap map;
        const char *path;
        std::optional<QString> expected;
    };
    const QString placeholder(QChar(0x0001));
    // Lookup prefers the exact key and otherwise goes by file name, giving up when the name fits
    // files in different folders. Keys that differ only by a leading slash are one file. There
    // "later" means the order of entry: sorted by key, "/lib/a.dart" would come before
    // "lib/a.dart" and the other text would win.
    const Case cases[] = {
        {"backslash key found by its file name", {{QStringLiteral("lib\\a.dart"), QStringLiteral("A")}}, "/lib/a.dart",
         QStringLiteral("A")},
        {"same name in two folders is ambiguous",
         {{QStringLiteral("lib/a.dart"), QStringLiteral("A")}, {QStringLiteral("test/a.dart"), QStringLiteral("T")}},
         "a.dart", std::nullopt},
        {"keys differing by a leading slash: the later wins",
         {{QStringLiteral("lib/a.dart"), QStringLiteral("first")}, {QStringLiteral("/lib/a.dart"), QStringLiteral("later")}},
         "a.dart", QStringLiteral("later")},
        {"only a placeholder", {{QStringLiteral("lib/a.dart"), placeholder}}, "lib/a.dart", std::nullopt},
        {"exact key", {{QStringLiteral("x/lib/a.dart"), QStringLiteral("X")}, {QStringLiteral("lib/a.dart"), QStringLiteral("L")}},
         "lib/a.dart", QStringLiteral("L")},
        {"empty map", {}, "lib/a.dart", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DiffBaselineHelper::lookupInBaselineMap(c.map, QString::fromUtf8(c.path)), c.expected) << c.what;
}

TEST(DiffBaselineHelperTest, RepairStoredBaselineUsesTheCachedHeadOfCloudProjects)
{
    FakeClock clock;
    auto &git = GitDiffBaselineHelper::instance();
    git.clear();
    int reads = 0;
    // The callback refers to the local counter, so it must not stay installed after this test
    // returns.
    git.setHeadReader([&reads](QString projectId, QString path) -> QCoro::Task<std::optional<QString>> {
        ++reads;
        co_return projectId + QLatin1Char(':') + path;
    });
    // A stored text, or a local root, never asks for HEAD.
    EXPECT_EQ(DiffBaselineHelper::repairStoredBaseline(QStringLiteral("cloud://p1"), QStringLiteral("lib/a.dart"),
                                                       QStringLiteral("kept")),
              QStringLiteral("kept"));
    EXPECT_EQ(DiffBaselineHelper::repairStoredBaseline(QStringLiteral("/home/u/p1"), QStringLiteral("lib/a.dart"), QString()),
              QString());
    EXPECT_EQ(reads, 0);
    // A miss starts the fetch; a later call finds the cached text.
    EXPECT_EQ(DiffBaselineHelper::repairStoredBaseline(QStringLiteral("cloud://p1"), QStringLiteral("lib/a.dart"), QString()),
              QString());
    // The synchronous call cannot wait for the fetch, so it answers with the empty text; the
    // result reaches the cache while events are processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(DiffBaselineHelper::repairStoredBaseline(QStringLiteral("cloud://p1"), QStringLiteral("lib/a.dart"), QString()),
              QStringLiteral("p1:lib/a.dart"));
    // The count has not moved, so the text came from the cache.
    EXPECT_EQ(reads, 1);
    git.setHeadReader({});
    git.clear();
}

// The awaitable repair waits for the committed text instead of answering
// "not yet": a stored text is kept, an empty one becomes HEAD when HEAD can be
// read, and stays empty when it cannot.
TEST(DiffBaselineHelperTest, RepairStoredBaselineAsyncAwaitsTheHeadText)
{
    FakeClock clock;
    auto &git = GitDiffBaselineHelper::instance();
    struct Case {
        const char *what;
        std::optional<QString> root;
        const char *path;
        const char *stored;
        // What the gateway answers; none: the file has no HEAD text.
        std::optional<QString> head;
        bool gatewayFails;
        const char *expected;
        // Several rows expect an empty text for different reasons. Only the count separates "HEAD
        // was asked and had nothing" (1) from "HEAD was never asked" (0).
        int reads;
    };
    const Case cases[] = {
        {"a stored text is kept", QStringLiteral("cloud://p1"), "lib/a.dart", "kept", QStringLiteral("head"), false,
         "kept", 0},
        {"an empty one becomes HEAD", QStringLiteral("cloud://p1"), "lib/a.dart", "", QStringLiteral("head text"), false,
         "head text", 1},
        {"no HEAD text: stays empty", QStringLiteral("cloud://p1"), "lib/new.dart", "", std::nullopt, false, "", 1},
        {"a failing read: stays empty", QStringLiteral("cloud://p1"), "lib/a.dart", "", std::nullopt, true, "", 1},
        {"a local root has no HEAD here", QStringLiteral("/home/u/p1"), "lib/a.dart", "", QStringLiteral("head"), false,
         "", 0},
        {"no root", std::nullopt, "lib/a.dart", "", QStringLiteral("head"), false, "", 0},
        {"a path out of the repository is not sent", QStringLiteral("cloud://p1"), "../secret", "",
         QStringLiteral("head"), false, "", 0},
    };
    for (const Case &c : cases) {
        // Rows share the same root and path, so without clearing, the "head text" cached by the
        // second row could answer the row whose read is meant to fail.
        git.clear();
        int reads = 0;
        // Both captures are locals of this loop pass; the next pass installs a new reader before
        // it starts another repair.
        git.setHeadReader([&reads, &c](QString, QString) -> QCoro::Task<std::optional<QString>> {
            ++reads;
            // Answers on a later turn, as the gateway does.
            co_await nextEventLoopTurn();
            // The exception surfaces where the task is awaited. The expected empty text shows that
            // the repair absorbs it instead of passing it on to its caller.
            if (c.gatewayFails)
                throw std::runtime_error("workspace_http_503");
            co_return c.head;
        });
        const QString repaired = test::runTask(DiffBaselineHelper::repairStoredBaselineAsync(
            c.root, QString::fromUtf8(c.path), QString::fromUtf8(c.stored)));
        EXPECT_EQ(repaired, QString::fromUtf8(c.expected)) << c.what;
        EXPECT_EQ(reads, c.reads) << c.what;
    }
    git.setHeadReader({});
    git.clear();
}

// The awaitable read serves a fresh entry and otherwise reads and stores on
// its own, even while a prefetch of the same file runs; the prefetch alone
// is shared by the synchronous callers.
TEST(DiffBaselineHelperTest, HeadContentAsyncServesFreshEntriesElseReadsAndStores)
{
    FakeClock clock;
    auto &git = GitDiffBaselineHelper::instance();
    git.clear();
    int reads = 0;
    // The path is taken by value because it is used after the suspension; a reference could by
    // then point to a string that is gone.
    git.setHeadReader([&reads](QString, QString path) -> QCoro::Task<std::optional<QString>> {
        // The number is fixed before suspending. Two reads overlap below, and reading the counter
        // afterwards could give both of them the number 2.
        const int n = ++reads;
        co_await nextEventLoopTurn();
        co_return QStringLiteral("head %1 of ").arg(n) + path;
    });
    const QString root = QStringLiteral("cloud://p1");
    const QString path = QStringLiteral("lib/a.dart");
    EXPECT_EQ(git.headContent(root, path), std::nullopt);
    // The second call finds the prefetch of the first still running and joins it, so one read
    // serves both.
    EXPECT_EQ(git.headContent(root, path), std::nullopt);
    EXPECT_EQ(reads, 1);
    // The awaitable form starts a second read although the prefetch is pending. The leading slash
    // is removed on the way, as the returned text shows.
    auto during = test::observe(git.headContentAsync(root, QStringLiteral("/lib/a.dart")));
    EXPECT_EQ(reads, 2);
    // Must stop the test on failure, because the value is dereferenced right after.
    ASSERT_TRUE(test::pumpUntil([&] { return during->done; }));
    ASSERT_TRUE(during->value);
    EXPECT_EQ(*during->value, std::optional<QString>(QStringLiteral("head 2 of lib/a.dart")));
    // Gives the prefetch a chance to finish as well, so that it does not land in the middle of the
    // later checks.
    QCoreApplication::processEvents();

    // Fresh: served without a read, to both forms.
    const auto cached = git.headContent(root, path);
    ASSERT_TRUE(cached);
    // Either of the two overlapping reads may have stored last, so the test takes whichever text
    // is cached and only requires both forms to agree on it.
    const QString served = *cached;
    EXPECT_EQ(test::runTask(git.headContentAsync(root, path)), std::optional<QString>(served));
    EXPECT_EQ(reads, 2);

    // Expired: read again and stored for the synchronous callers.
    clock.advance(30001);
    EXPECT_EQ(test::runTask(git.headContentAsync(root, path)),
              std::optional<QString>(QStringLiteral("head 3 of lib/a.dart")));
    // The entry stored by the awaitable read is fresh again, so the synchronous call gets it with
    // no fourth read.
    EXPECT_EQ(git.headContent(root, path), std::optional<QString>(QStringLiteral("head 3 of lib/a.dart")));
    EXPECT_EQ(reads, 3);

    // A local root never calls the gateway.
    EXPECT_EQ(test::runTask(git.headContentAsync(QStringLiteral("/home/u/p1"), path)), std::nullopt);
    EXPECT_EQ(git.headContent(QStringLiteral("/home/u/p1"), path), std::nullopt);
    EXPECT_EQ(reads, 3);
    git.setHeadReader({});
    git.clear();
}

// Walks the hunks backwards over the new text: added lines are taken out, removed lines are put
// back, and context lines must match.
TEST(UnifiedDiffApplyHelperTest, ReconstructBefore)
{
    struct Case {
        const char *what;
        const char *after;
        // The counts in a hunk header decide where its body ends, not the look of a line. With
        // "-1,3 +1,2" the line "---x" is a removed "--x"; with "-1 +1" the body is complete after
        // " a", and "---b" lies outside it.
        const char *diff;
        // No value means that the diff does not fit the text or cannot be read, which differs from
        // an empty "before".
        std::optional<QString> before;
    };
    const Case cases[] = {
        {"one replaced line", "a\nB\nc", "--- a/x\n+++ b/x\n@@ -1,3 +1,3 @@\n a\n-b\n+B\n c", QStringLiteral("a\nb\nc")},
        {"two hunks, last first", "1\nTWO\n3\n4\n5\nSIX\n7",
         "@@ -2 +2 @@\n-2\n+TWO\n@@ -6 +6 @@\n-6\n+SIX\n\\ No newline at end of file", QStringLiteral("1\n2\n3\n4\n5\n6\n7")},
        {"header without counts: one line each side, then a file header", "a\nc", "@@ -1 +1 @@\n a\n---b\n c",
         QStringLiteral("a\nc")},
        {"a removed line \"--x\" inside the body", "a\nc", "@@ -1,3 +1,2 @@\n a\n---x\n c", QStringLiteral("a\n--x\nc")},
        {"an added line \"++i\" inside the body", "a\n++i\nc", "@@ -1,2 +1,3 @@\n a\n+++i\n c", QStringLiteral("a\nc")},
        {"file headers of a next file end a body", "a\nB", "@@ -1,2 +1,2 @@\n a\n-b\n+B\n--- a/y\n+++ b/y\n",
         QStringLiteral("a\nb")},
        {"a diff of another text: context differs", "a\nB\nc", "@@ -1,3 +1,3 @@\n x\n-b\n+B\n c", std::nullopt},
        {"a diff of another text: added line differs", "a\nB\nc", "@@ -1,3 +1,3 @@\n a\n-b\n+Q\n c", std::nullopt},
        {"a diff ending in a line break", "a\nB\nc", "@@ -1,3 +1,3 @@\n a\n-b\n+B\n c\n", QStringLiteral("a\nb\nc")},
        {"an added line past the end", "a", "@@ -5 +5 @@\n+x", std::nullopt},
        // Zero-context hunks as diff -U0 writes them: an empty new range
        // names the line after which the lines were removed.
        {"a deleted file", "", "@@ -1,2 +0,0 @@\n-a\n-b", QStringLiteral("a\nb\n")},
        {"the last lines removed", "a\n", "@@ -2,2 +1,0 @@\n-b\n-c\n", QStringLiteral("a\nb\nc\n")},
        {"the first lines removed", "3\n", "@@ -1,2 +0,0 @@\n-1\n-2\n", QStringLiteral("1\n2\n3\n")},
        {"middle lines removed", "1\n4\n5\n", "@@ -2,2 +1,0 @@\n-2\n-3\n", QStringLiteral("1\n2\n3\n4\n5\n")},
        {"two removals", "1\n3\n4\n6\n", "@@ -2 +1,0 @@\n-2\n@@ -5 +3,0 @@\n-5\n",
         QStringLiteral("1\n2\n3\n4\n5\n6\n")},
        {"a change, a removal and an addition at the end", "1\nX\n3\n5\n6\n7\nY\n",
         "@@ -2 +2 @@\n-2\n+X\n@@ -4 +3,0 @@\n-4\n@@ -7,0 +7 @@\n+Y\n", QStringLiteral("1\n2\n3\n4\n5\n6\n7\n")},
        {"lines inserted", "1\nA\nB\n2\n", "@@ -1,0 +2,2 @@\n+A\n+B\n", QStringLiteral("1\n2\n")},
        {"removed lines that are not there to remove after", "a\n", "@@ -2,2 +5,0 @@\n-b\n-c\n", std::nullopt},
        {"no hunk", "a", "just text", std::nullopt},
        {"blank diff", "a", "  \n", std::nullopt},
        {"a start beyond the text", "a\nb", "@@ -1 +9223372036854775807 @@\n+a\n+b", std::nullopt},
        {"a start too large to read", "a\nb", "@@ -1 +99999999999999999999 @@\n-x\n+a", std::nullopt},
        {"a start at the last line", "a\nb", "@@ -2 +2 @@\n-x\n+b", QStringLiteral("a\nx")},
        {"the last removed line keeps its trailing blanks", "a", "@@ -1,2 +1 @@\n a\n-b  \t", QStringLiteral("a\nb  \t")},
        {"a CRLF file keeps its last carriage return", "a\r\n", "@@ -1,2 +1 @@\r\n a\r\n-b\r\n",
         QStringLiteral("a\r\nb\r\n")},
    };
    // The case name is printed on failure, and the loop goes on, so one run reports all cases that
    // differ.
    for (const auto &c : cases)
        EXPECT_EQ(UnifiedDiffApplyHelper::reconstructBefore(QString::fromUtf8(c.after), QString::fromUtf8(c.diff)), c.before)
            << c.what;
}
