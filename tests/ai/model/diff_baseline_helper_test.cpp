#include "app/ai/model/diff_baseline_helper.h"
#include "app/ai/model/unified_diff_apply_helper.h"

#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/fake_clock.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace orvane;
using orvane::test::FakeClock;

TEST(DiffBaselineHelperTest, UsableTextsAndMapLookup)
{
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
    QCoreApplication::processEvents();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(DiffBaselineHelper::repairStoredBaseline(QStringLiteral("cloud://p1"), QStringLiteral("lib/a.dart"), QString()),
              QStringLiteral("p1:lib/a.dart"));
    EXPECT_EQ(reads, 1);
    git.setHeadReader({});
    git.clear();
}

TEST(UnifiedDiffApplyHelperTest, ReconstructBefore)
{
    struct Case {
        const char *what;
        const char *after;
        const char *diff;
        std::optional<QString> before;
    };
    const Case cases[] = {
        {"one replaced line", "a\nB\nc", "--- a/x\n+++ b/x\n@@ -1,3 +1,3 @@\n a\n-b\n+B\n c", QStringLiteral("a\nb\nc")},
        {"two hunks, last first", "1\nTWO\n3\n4\n5\nSIX\n7",
         "@@ -2 +2 @@\n-2\n+TWO\n@@ -6 +6 @@\n-6\n+SIX\n\\ No newline at end of file", QStringLiteral("1\n2\n3\n4\n5\n6\n7")},
        {"header without counts, removed line with two hyphens skipped", "a\nc", "@@ -1 +1 @@\n a\n---b\n c",
         QStringLiteral("a\nc")},
        {"an added line past the end", "a", "@@ -5 +5 @@\n+x", std::nullopt},
        {"a deleted file", "", "@@ -1,2 +0,0 @@\n-a\n-b", std::nullopt},
        {"no hunk", "a", "just text", std::nullopt},
        {"blank diff", "a", "  \n", std::nullopt},
        {"a start beyond the text", "a\nb", "@@ -1 +9223372036854775807 @@\n+a\n+b", std::nullopt},
        {"a start too large to read", "a\nb", "@@ -1 +99999999999999999999 @@\n-x\n+a", std::nullopt},
        {"a start at the last line", "a\nb", "@@ -2 +2 @@\n-x\n+b", QStringLiteral("a\nx")},
        {"the last removed line keeps its trailing blanks", "a", "@@ -1,2 +1 @@\n a\n-b  \t", QStringLiteral("a\nb  \t")},
        {"a CRLF file keeps its last carriage return", "a\r\n", "@@ -1,2 +1 @@\r\n a\r\n-b\r\n",
         QStringLiteral("a\r\nb\r\n")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UnifiedDiffApplyHelper::reconstructBefore(QString::fromUtf8(c.after), QString::fromUtf8(c.diff)), c.before)
            << c.what;
}
