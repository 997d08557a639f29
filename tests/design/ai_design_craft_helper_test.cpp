/*
 * Builds small projects in temporary folders and checks how their sources are gathered, grouped
 * and reviewed. Most tests call collectSources with in-memory sources, a project root or both,
 * then compare the markup, css, dart and combined texts and the chosen entry path. The last two
 * follow a finding into an analyzer diagnostic and repeat the review through the DesignCritic
 * interface. Each temporary folder is deleted when its object leaves scope, so the tests share no
 * files.
 */
#include "app/design/ai_design_craft_helper.h"
#include "tests/design/design_craft_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using orvane::test::describeFindings;
using orvane::test::writeProjectFile;

TEST(AiDesignCraftHelperTest, CollectsSourcesByKind)
{
    // A root of spaces counts as no root, so there is nothing to read and the entry path falls
    // back to index.html.
    const DesignCritiqueSources none = AiDesignCraftHelper::collectSources(std::nullopt, QStringLiteral("  "),
                                                                           QStringLiteral("web_basic"));
    // The three kinds are joined with a newline even when they are empty, so no sources give two
    // newlines, not an empty string.
    EXPECT_EQ(none.combined, QStringLiteral("\n\n"));
    EXPECT_EQ(none.entryPath, QStringLiteral("index.html"));
    EXPECT_TRUE(AiDesignCraftHelper::reviewProject(std::nullopt, QString(), QStringLiteral("web_basic")).isEmpty());

    // Covers the sorting by extension: the Dart path has a backslash and upper-case letters yet
    // still counts, the .md file is dropped, and the blank script adds no empty line between "one"
    // and "two".
    const AiDesignCraftHelper::Sources given = {
        {QStringLiteral("a.css"), QStringLiteral("p{}")},
        {QStringLiteral("lib\\MAIN.DART"), QStringLiteral("void main(){}")},
        {QStringLiteral("notes.md"), QStringLiteral("ignored")},
        {QStringLiteral("src/app/page.tsx"), QStringLiteral("one")},
        {QStringLiteral("src/blank.js"), QStringLiteral("   ")},
        {QStringLiteral("src/b/page.tsx"), QStringLiteral("two")},
    };
    const DesignCritiqueSources collected =
        AiDesignCraftHelper::collectSources(given, QString(), QStringLiteral("flutter_app"));
    EXPECT_EQ(collected.markup, QStringLiteral("one\ntwo"));
    EXPECT_EQ(collected.css, QStringLiteral("p{}"));
    EXPECT_EQ(collected.dart, QStringLiteral("void main(){}"));
    // The order is markup, css, dart, whatever the order of the input; the style sheet was given
    // first but lands after both pages.
    EXPECT_EQ(collected.combined, QStringLiteral("one\ntwo\np{}\nvoid main(){}"));
    // A later page replaces the entry chosen by an earlier one.
    EXPECT_EQ(collected.entryPath, QStringLiteral("src/b/page.tsx"));
}

TEST(AiDesignCraftHelperTest, WalkStopsAtSixtyFilesAndSkipsBuildFolders)
{
    QTemporaryDir root;
    // Names are zero-padded, so name order equals number order: f00 to f59 fill the sixty places
    // and f60 is the one left out.
    for (int i = 0; i < 61; ++i)
        writeProjectFile(root.path(), QStringLiteral("f%1.css").arg(i, 2, 10, QLatin1Char('0')),
                         QStringLiteral("/*f%1*/").arg(i, 2, 10, QLatin1Char('0')).toUtf8());
    writeProjectFile(root.path(), QStringLiteral("dist/index.html"), "DIST");
    const DesignCritiqueSources collected =
        AiDesignCraftHelper::collectSources(std::nullopt, root.path(), QStringLiteral("web_basic"));
    EXPECT_TRUE(collected.css.contains(QLatin1String("/*f59*/")));
    EXPECT_FALSE(collected.css.contains(QLatin1String("/*f60*/")));
    EXPECT_FALSE(collected.combined.contains(QLatin1String("DIST")));

    // The sixty files above already use up the limit, so they can't show on their own that dist is
    // skipped. Here the skipped folders hold the only files, and the result must still be empty.
    QTemporaryDir distOnly;
    writeProjectFile(distOnly.path(), QStringLiteral("dist/index.html"), "<main data-reveal>x</main>");
    writeProjectFile(distOnly.path(), QStringLiteral("node_modules/a.css"), "p{}");
    EXPECT_EQ(AiDesignCraftHelper::collectSources(std::nullopt, distOnly.path(), QStringLiteral("web_basic")).combined,
              QStringLiteral("\n\n"));
}

TEST(AiDesignCraftHelperTest, WalkOrderSkipsLinksAndUndecodableFiles)
{
    QTemporaryDir root;
    // Written out of name order on purpose: a.css must come first in the result because of
    // sorting, not because of when it was created.
    writeProjectFile(root.path(), QStringLiteral("b.css"), "/*b*/");
    writeProjectFile(root.path(), QStringLiteral("a.css"), "/*a*/");
    writeProjectFile(root.path(), QStringLiteral("x/c.css"), "/*x*/");
    writeProjectFile(root.path(), QStringLiteral("y/c.css"), "/*y*/");
    // The byte c3 opens a two-byte UTF-8 sequence, but 28 can't continue one, so decoding fails
    // and the whole file is left out.
    writeProjectFile(root.path(), QStringLiteral("bad.css"), "\xc3\x28 bad");
    QTemporaryDir outside;
    writeProjectFile(outside.path(), QStringLiteral("secret.css"), "/*outside*/");
    // One link points to a folder and one to a file. These are ASSERTs because without the links
    // the test would pass and prove nothing.
    ASSERT_TRUE(QFile::link(outside.path(), root.path() + QStringLiteral("/linked")));
    ASSERT_TRUE(QFile::link(outside.path() + QStringLiteral("/secret.css"), root.path() + QStringLiteral("/z.css")));
    const DesignCritiqueSources collected =
        AiDesignCraftHelper::collectSources(std::nullopt, root.path(), QStringLiteral("web_basic"));
    // The root's own files first, then sub-folders last-listed first.
    EXPECT_EQ(collected.css, QStringLiteral("/*a*/\n/*b*/\n/*y*/\n/*x*/"));
}

TEST(AiDesignCraftHelperTest, FlutterCompanionsReplaceTheWalk)
{
    QTemporaryDir root;
    writeProjectFile(root.path(), QStringLiteral("lib/view/home_view.dart"), "// disk home");
    writeProjectFile(root.path(), QStringLiteral("lib/utils/custom_colors.dart"), "// colours");
    writeProjectFile(root.path(), QStringLiteral("lib/utils/helper/race_track_helper.dart"), "// race");
    writeProjectFile(root.path(), QStringLiteral("lib/utils/helper/theme_helper.dart"), "// theme");
    writeProjectFile(root.path(), QStringLiteral("lib/view/other_view.dart"), "// other");
    // The in-memory view wins over the disk copy of the same path, even with a leading slash.
    const AiDesignCraftHelper::Sources given = {{QStringLiteral("/lib/view/home_view.dart"), QStringLiteral("// given home")}};
    const DesignCritiqueSources collected =
        AiDesignCraftHelper::collectSources(given, root.path(), QStringLiteral("flutter_game"));
    // Only the colour and race track files are added from disk. The theme helper and the other
    // view exist too, but are not read.
    EXPECT_EQ(collected.dart, QStringLiteral("// given home\n// colours\n// race"));
    EXPECT_EQ(collected.entryPath, QStringLiteral("lib/view/"));

    QTemporaryDir bare;
    writeProjectFile(bare.path(), QStringLiteral("lib/view/other_view.dart"), "// other");
    writeProjectFile(bare.path(), QStringLiteral("web/index.html"), "<html>");
    EXPECT_EQ(AiDesignCraftHelper::collectSources(std::nullopt, bare.path(), QString()).combined,
              QStringLiteral("\n\n// other"));
}

TEST(AiDesignCraftHelperTest, FindingsBecomeDiagnostics)
{
    struct Case {
        AiDesignCraftFinding finding;
        QString file;
        QString message;
    };
    // A finding without a path is filed under "design", and one without a fix shows the bare
    // message. With a fix, the two are joined by a dash.
    const QList<Case> cases = {
        {{QStringLiteral("a"), QStringLiteral("Msg"), QStringLiteral("warning"), QString(), QString()},
         QStringLiteral("design"), QStringLiteral("Msg")},
        {{QStringLiteral("a"), QStringLiteral("Msg"), QStringLiteral("error"), QStringLiteral("Do it"), QStringLiteral("index.html")},
         QStringLiteral("index.html"), QStringLiteral("Msg — Do it")},
    };
    for (const Case &c : cases) {
        const AnalyzerDiagnosticModel diagnostic = c.finding.toDiagnostic();
        EXPECT_EQ(diagnostic.file, c.file);
        // A finding carries no position, so line and column are fixed at 1.
        EXPECT_EQ(diagnostic.line, 1);
        EXPECT_EQ(diagnostic.column, 1);
        EXPECT_EQ(diagnostic.message, c.message);
        EXPECT_EQ(diagnostic.severity, c.finding.severity);
    }
}

TEST(AiDesignCraftHelperTest, PortReviewsTheFolder)
{
    QTemporaryDir root;
    writeProjectFile(root.path(), QStringLiteral("index.html"), "<p>Fast by default</p>");
    AiDesignCraftHelper critic;
    DesignCritic &port = critic;
    const QList<DesignCraftFinding> findings = port.reviewProject({}, root.path(), QStringLiteral("web_basic"));
    // The page has scaffold text and no design marker, so the review ends after one finding. The
    // size is asserted first because the next lines index into the list.
    ASSERT_EQ(findings.size(), 1);
    EXPECT_EQ(findings[0].path, std::optional<QString>(QStringLiteral("index.html")));
    EXPECT_EQ(findings[0].toDiagnostic().message,
              QStringLiteral("Leftover Orvane scaffold (\"Fast by default\") — replace with a designed site — Replace the "
                             "scaffold with this project's unique design"));
    // Given sources replace the folder: index.html is still on disk, yet the markup part before
    // the first newline is empty.
    EXPECT_EQ(port.collectSourcesText({{QStringLiteral("x.css"), QStringLiteral("p{}")}}, root.path(), QStringLiteral("web_basic")),
              QStringLiteral("\np{}\n"));
}
