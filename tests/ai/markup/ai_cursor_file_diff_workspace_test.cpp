/*
 * Checks how a file-diff card is completed, recounted, deduplicated, expanded and reverted, and
 * which text from before a change it is measured against. Tests of pure rules pass texts and cards
 * straight to the helpers, while the fixture tests first write files into a temporary project and
 * let the helpers read them back. Expected previews often come from TextDiffHelper itself, so
 * several tests also pin plain numbers. The worker tests run the free entry functions through
 * QtConcurrent and wait for the result before they check it.
 */
#include "app/ai/markup/ai_cursor_file_diff_helper.h"
#include "app/ai/model/ai_file_diff_project_files.h"
#include "app/ai/model/text_diff_helper.h"
#include "app/ai/model/unified_diff_apply_helper.h"
#include "app/project/project_workspace_helper.h"

#include "tests/ai/numbered_lines.h"
#include "tests/ai/qstring_printer.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

using namespace orvane;
using orvane::test::linesWithChangeAt;
using orvane::test::numberedLines;

namespace {

// A project folder with the real file access of the projects subsystem
// behind the file-diff rules (the ProjectFiles port every test process
// starts with).
class FileDiffProject : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test writes files
        // under a folder that could not be created.
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(outside.isValid());
    }

    QString root() const { return dir.path(); }
    // It returns void because ASSERT_TRUE needs that. A failed assertion leaves only this
    // function: the calling test is marked as failed but goes on.
    void write(const QString &relative, const QString &text, const QTemporaryDir &where)
    {
        const QString path = where.filePath(relative);
        // Opening a file for writing creates the file but not its parent folders, so nested paths
        // such as packages/core/lib/a.dart need this first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        // The local QFile closes when the function returns, which flushes the text, so a helper
        // called right afterwards reads the full content.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    void write(const QString &relative, const QString &text) { write(relative, text, dir); }

    QTemporaryDir dir;
    // A second folder beside the project, for text that no project path may reach. Both folders
    // are deleted with the fixture.
    QTemporaryDir outside;
};

// Builds a card as a tool might report it: a path and counts, but no texts, preview or diff. Tests
// add just the parts their rule depends on.
AiFileDiffActivity cardFor(const QString &path, qint64 additions = 0, qint64 deletions = 0)
{
    AiFileDiffActivity card;
    card.pathHint = path;
    card.additions = additions;
    card.deletions = deletions;
    return card;
}

} // namespace

TEST(AiCursorFileDiffWorkspaceRulesTest, WholeFilePaintAndSurgicalBaseline)
{
    struct Case {
        int lines;
        qint64 changed;
        bool usable;
        bool paint;
    };
    // The share of changed lines does not decide alone: 30 of 40 (75%) is a paint, yet 16 of 20
    // (80%) is not. A usable old text clears 10 of 12 but not 13 of 14, and zero changes are never
    // a paint.
    const Case cases[] = {
        {12, 10, false, true},  {12, 10, true, false}, {14, 13, false, true}, {14, 13, true, true},
        {40, 30, false, true},  {20, 16, false, false}, {12, 0, false, false},
    };
    for (const auto &c : cases) {
        const std::optional<QString> old = c.usable ? std::optional<QString>(QStringLiteral("before")) : std::nullopt;
        EXPECT_EQ(AiCursorFileDiffHelper::looksLikeWholeFileBaselinePaint(numberedLines(c.lines), old, c.changed), c.paint)
            << c.lines << "/" << c.changed << " usable " << c.usable;
    }
    // Blank text is no whole-file paint, even with no old text and five reported changes.
    EXPECT_FALSE(AiCursorFileDiffHelper::looksLikeWholeFileBaselinePaint(QStringLiteral("  "), std::nullopt, 5));

    const QString after = numberedLines(40);
    // A replaced line counts twice, once removed and once added, so six touched lines give 12. The
    // next two texts have one replaced line and one extra line: 2 + 1 = 3.
    const QString twelve = linesWithChangeAt(40, {1, 3, 5, 7, 9, 11});    // 12 changed lines
    const QString threeA = linesWithChangeAt(40, {2}) + QStringLiteral("\nx"); // 3
    const QString threeB = linesWithChangeAt(40, {4}) + QStringLiteral("\ny"); // 3
    ASSERT_EQ(TextDiffHelper::changeCount(after, twelve), 12);
    ASSERT_EQ(TextDiffHelper::changeCount(after, threeA), 3);
    // The order matters: threeA and threeB are both 3 changes away, and the earlier one must win.
    // The list also holds an unset entry and the after text itself, which has no change to show
    // and so cannot serve as a baseline.
    const QList<std::optional<QString>> candidates{twelve, std::nullopt, after, threeA, threeB,
                                                   QString(QChar(0x0001))};
    EXPECT_EQ(AiCursorFileDiffHelper::preferSurgicalBaseline(candidates, after), threeA);
    // With a limit of 2 nothing qualifies, since the nearest differing candidates are 3 changes
    // away. The result is then unset, not the closest text.
    EXPECT_FALSE(AiCursorFileDiffHelper::preferSurgicalBaseline(candidates, after, 2));
    EXPECT_FALSE(AiCursorFileDiffHelper::preferSurgicalBaseline({after}, after));
}

TEST(AiCursorFileDiffWorkspaceRulesTest, TheRicherCardOfOneFileSurvives)
{
    AiFileDiffActivity poor = cardFor(QStringLiteral("lib/a.dart"), 1);
    poor.previewLines = {{AiDiffLineType::add, QStringLiteral("x"), std::nullopt, 1},
                         {AiDiffLineType::add, QStringLiteral("y"), std::nullopt, 2}};
    const AiFileDiffActivity rich = cardFor(QStringLiteral("/srv/app/lib/a.dart"), 4);
    // Both values fit 100 for each counted change plus 10 for each preview line: 1 * 100 + 2 * 10
    // = 120, and 4 * 100 = 400. Reported counts thus outweigh a short preview.
    ASSERT_EQ(AiCursorFileDiffHelper::cardRichness(poor), 120);
    ASSERT_EQ(AiCursorFileDiffHelper::cardRichness(rich), 400);
    // No project root is passed, so the relative and the absolute path can be matched only by
    // their common ending. The richer card stands second, which shows that the first one does not
    // win by position.
    const auto kept = AiCursorFileDiffHelper::dedupeFileDiffActivityItems(
        {AiActivityItem::ofFileDiff(poor), AiActivityItem::ofFileDiff(rich)});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.at(0)->fileDiff()->pathHint, QStringLiteral("/srv/app/lib/a.dart"));
}

TEST_F(FileDiffProject, RecoversAPathHintByWalkingTheProject)
{
    // Three files end in lib/a.dart, but the ones under build and .cache are passed over. That
    // leaves one match, and only a single match can be recovered.
    write(QStringLiteral("packages/core/lib/a.dart"), QStringLiteral("core"));
    write(QStringLiteral("build/lib/a.dart"), QStringLiteral("build output"));
    write(QStringLiteral(".cache/lib/a.dart"), QStringLiteral("hidden"));
    // The leading slash does not make the hint a path from the file system root; it is still
    // looked up as an ending inside the project.
    const QVariantMap message{{QStringLiteral("projectRoot"), root()}, {QStringLiteral("pathHint"), QStringLiteral("/lib/a.dart")}};
    EXPECT_EQ(recoverRelativePathFromDiskEntry(message), QStringLiteral("packages/core/lib/a.dart"));
    // On a worker too: the entry shares nothing.
    auto future = QtConcurrent::run(&recoverRelativePathFromDiskEntry, message);
    EXPECT_EQ(future.result(), QStringLiteral("packages/core/lib/a.dart"));

    // A second visible match makes the hint ambiguous: packages/core/lib/a.dart and app/lib/a.dart
    // fit equally well, so nothing is returned instead of a guess.
    write(QStringLiteral("app/lib/a.dart"), QStringLiteral("app"));
    EXPECT_FALSE(AiCursorFileDiffHelper::recoverRelativePathFromDisk(QStringLiteral("lib/a.dart"), root()));
    // A cloud root names no local folder to walk. Like the missing folder and the empty message
    // below, it gives an unset result, not an error.
    EXPECT_FALSE(AiCursorFileDiffHelper::recoverRelativePathFromDisk(QStringLiteral("lib/a.dart"), QStringLiteral("cloud://p1")));
    EXPECT_FALSE(AiCursorFileDiffHelper::recoverRelativePathFromDisk(QStringLiteral("lib/a.dart"), root() + QStringLiteral("/missing")));
    EXPECT_FALSE(recoverRelativePathFromDiskEntry({}));
}

TEST_F(FileDiffProject, EnrichCompletesACardFromTheFileAndItsBaseline)
{
    const QString before = numberedLines(20);
    // Three replaced lines and one extra line make 4 additions and 3 deletions. The card below
    // reports 3 and 1, so the test can tell kept counts from recomputed ones.
    const QString after = linesWithChangeAt(20, {5, 6, 7}) + QStringLiteral("\nextra");
    write(QStringLiteral("lib/a.dart"), after);
    // 3 additions and 1 deletion reported, no preview, no old text: the
    // baseline map supplies the old text, the counts stay the card's.
    const AiFileContents baselines{{QStringLiteral("lib/a.dart"), before}};
    const auto enriched = AiCursorFileDiffHelper::enrichFromWorkspace(
        cardFor(root() + QStringLiteral("/lib/a.dart"), 3, 1), false, baselines, root());
    // The absolute path is cut down to the project-relative form, which is also the form of the
    // key in the baselines map.
    EXPECT_EQ(enriched.pathHint, QStringLiteral("lib/a.dart"));
    EXPECT_EQ(enriched.additions, 3);
    EXPECT_EQ(enriched.deletions, 1);
    EXPECT_EQ(enriched.oldContent, before);
    EXPECT_EQ(enriched.newContent, after);
    // The preview comes from the file and its baseline even though the counts stay as reported, so
    // the two need not add up.
    EXPECT_EQ(enriched.previewLines, TextDiffHelper::computePreview(after, before).lines);
    EXPECT_FALSE(enriched.isNewFile);

    // A file that cannot be read: the card's own text makes it a new file.
    AiFileDiffActivity unreadable = cardFor(QStringLiteral("lib/missing.dart"));
    unreadable.newContent = numberedLines(30);
    const auto contentOnly = AiCursorFileDiffHelper::enrichFromWorkspace(unreadable, true, {}, root());
    EXPECT_EQ(contentOnly.additions, 30);
    EXPECT_EQ(contentOnly.deletions, 0);
    // An unset optional would not equal QString() here: the old text must be present and empty,
    // which marks the file as created from nothing.
    EXPECT_EQ(contentOnly.oldContent, QString());
    EXPECT_TRUE(contentOnly.isNewFile);
    // The preview is a short extract: 6 of the 30 added lines, while the additions still count
    // them all.
    EXPECT_EQ(contentOnly.previewLines.size(), 6);

    // No root: the card as ensureDiffCounts leaves it.
    EXPECT_EQ(AiCursorFileDiffHelper::enrichFromWorkspace(cardFor(QStringLiteral("lib/a.dart"), 3, 1), false, baselines,
                                                          std::nullopt),
              cardFor(QStringLiteral("lib/a.dart"), 3, 1));
}

TEST_F(FileDiffProject, ACardThatPaintedTheWholeFileAsAddedIsRecountedAgainstItsBaseline)
{
    const QString before = QStringLiteral("void main() {\n  print('Hello, world');\n}\n");
    const QString after = QStringLiteral("import 'greeting.dart';\n\nvoid main() {\n  final name = 'world';\n"
                                         "  print(greeting(name));\n}\n\nString shout(String text) => text;\n");
    write(QStringLiteral("lib/main.dart"), after);
    // What a write tool call gives before the text from before the turn is
    // known: every line of the new file added.
    const TextDiffResult paint = TextDiffHelper::computePreview(after, QString());
    // The additions equal the line count of the new file and there are no deletions, which is the
    // shape a missing baseline leaves.
    AiFileDiffActivity card = cardFor(QStringLiteral("lib/main.dart"), paint.additions, 0);
    card.previewLines = paint.lines;
    card.newContent = after;
    // A precondition of the test: unless the card is recognised as such a dump, its counts would
    // be kept, as in the test before, and no recount would happen.
    ASSERT_TRUE(AiCursorFileDiffHelper::looksLikeMissingBaselineDump(card));

    const AiFileContents baselines{{QStringLiteral("lib/main.dart"), before}};
    const auto enriched = AiCursorFileDiffHelper::enrichFromWorkspace(card, false, baselines, root());
    // Two of the three old lines survive in the new text, so the true counts are 6 additions and 1
    // deletion, not 8 additions.
    const TextDiffResult truth = TextDiffHelper::computePreview(after, before);
    EXPECT_EQ(enriched.previewLines, truth.lines);
    EXPECT_EQ(enriched.additions, truth.additions);
    EXPECT_EQ(enriched.deletions, truth.deletions);
    // Pins one plain number, because the comparisons above would also hold if the helper were
    // wrong in the same way on both sides.
    EXPECT_EQ(truth.deletions, 1);
    EXPECT_FALSE(enriched.isNewFile);
}

// A file the agent created, finished card: every line added, no text from
// before. Once the program pulled the agent's file, its clean copy is that
// same text; it is no base for the card, which stays a new file with its
// counts, while a clean copy that differs from the file still is one.
TEST_F(FileDiffProject, TheCleanCopyOfTheAgentsOwnTextIsNoBaseline)
{
    const QString after = QStringLiteral(".login {\n  gap: 12px;\n}\n\n.login button {\n  padding: 8px;\n}\n");
    write(QStringLiteral("login.css"), after);
    const TextDiffResult whole = TextDiffHelper::computePreview(after, QString());
    AiFileDiffActivity card = cardFor(QStringLiteral("login.css"), whole.additions, 0);
    card.previewLines = whole.lines;
    card.isNewFile = true;

    // The last argument is the clean copy. It equals the file on disk, so diffing against it would
    // show no change and wipe out the card's additions.
    const auto created = AiCursorFileDiffHelper::enrichFromWorkspace(card, false, {}, root(), after);
    EXPECT_TRUE(created.isNewFile);
    EXPECT_EQ(created.additions, whole.additions);
    EXPECT_EQ(created.deletions, 0);
    // Holds for an unset old text as well as an empty one; only the agent's own text is ruled out
    // as the text from before.
    EXPECT_NE(created.oldContent, std::optional<QString>(after));
    // The card carried no new text, so this one was read from the project file.
    EXPECT_EQ(created.newContent, after);

    // Differs from the file in the gap line alone, 8px against 12px. That one replaced line gives
    // 1 addition and 1 deletion, which overrule both the card's counts and its new-file mark.
    const QString earlier = QStringLiteral(".login {\n  gap: 8px;\n}\n\n.login button {\n  padding: 8px;\n}\n");
    const auto edited = AiCursorFileDiffHelper::enrichFromWorkspace(card, false, {}, root(), earlier);
    EXPECT_FALSE(edited.isNewFile);
    EXPECT_EQ(edited.oldContent, earlier);
    EXPECT_EQ(edited.additions, 1);
    EXPECT_EQ(edited.deletions, 1);
}

TEST_F(FileDiffProject, EnrichAndLiveDiffNeverReadOutsideTheProject)
{
    const QString secret = QStringLiteral("SECRET-OUTSIDE-TEXT");
    write(QStringLiteral("outside.txt"), secret, outside);
    write(QStringLiteral("hosts.txt"), secret, outside);
    // The link lies inside the project and its name has no "..", so a check of the path text alone
    // would accept it; only its resolved target shows that it leads out.
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("outside.txt")), dir.filePath(QStringLiteral("link.txt"))));
    const QString escape = QDir(root()).relativeFilePath(outside.filePath(QStringLiteral("outside.txt")));
    // Makes sure the computed path really climbs out of the project; otherwise the loop would test
    // a harmless path and pass for nothing.
    ASSERT_TRUE(escape.startsWith(QStringLiteral("../")));
    // The forms covered are a working relative climb, a climb to a file this test does not create,
    // two absolute paths and the link.
    const QStringList hostile{escape, QStringLiteral("../outside.txt"), outside.filePath(QStringLiteral("hosts.txt")),
                              QStringLiteral("/etc/hosts"), QStringLiteral("link.txt")};
    for (const QString &path : hostile) {
        const auto enriched = AiCursorFileDiffHelper::enrichFromWorkspace(cardFor(path), true, {}, root());
        EXPECT_FALSE(enriched.newContent && enriched.newContent->contains(secret)) << path.toStdString();
        // The system hosts file does not hold the marker text, so a common word from such files is
        // looked for instead.
        EXPECT_FALSE(enriched.newContent && enriched.newContent->contains(QStringLiteral("localhost")))
            << path.toStdString();
        const auto live = liveFileDiffFromDisk({root(), path, std::nullopt});
        // Stricter than the checks above: the live card has no text at all for these paths, yet it
        // is still returned as a streaming card.
        EXPECT_FALSE(live.newContent) << path.toStdString();
        EXPECT_TRUE(live.isStreaming);
    }
}

TEST_F(FileDiffProject, LiveDiffOnAWorker)
{
    write(QStringLiteral("lib/a.dart"), QStringLiteral("a\nb\nc\nd"));
    const LiveFileDiffIsolateRequest request{root(), QStringLiteral("lib/a.dart"), QStringLiteral("a\nb\nc")};
    // QtConcurrent::run copies the request for the worker, so nothing is shared with this thread;
    // result() below blocks until the worker is done.
    auto future = QtConcurrent::run(&liveFileDiffFromDisk, request);
    const AiFileDiffActivity card = future.result();
    EXPECT_TRUE(card.isStreaming);
    EXPECT_FALSE(card.isNewFile);
    EXPECT_EQ(card.additions, 1);
    EXPECT_EQ(card.newContent, QStringLiteral("a\nb\nc\nd"));

    // Unreadable, with an empty baseline: a new streaming card without text.
    const auto missing = liveFileDiffFromDisk({root(), QStringLiteral("lib/none.dart"), QString()});
    EXPECT_TRUE(missing.isStreaming);
    EXPECT_TRUE(missing.isNewFile);
    EXPECT_FALSE(missing.newContent);
    // A cloud root is never read from a worker.
    EXPECT_FALSE(liveFileDiffFromDisk({QStringLiteral("cloud://p1"), QStringLiteral("lib/a.dart"), std::nullopt}).newContent);
}

TEST(AiCursorFileDiffReviewTest, CollapsedViewAndExpandedDiffs)
{
    QList<AiDiffLine> twenty;
    for (int i = 1; i <= 20; ++i)
        twenty.append({AiDiffLineType::add, QStringLiteral("x"), std::nullopt, i});
    EXPECT_EQ(AiCursorFileDiffHelper::collapsedPreviewLines(twenty).size(), 8);
    // The collapsed view shows 8 of the 20 lines, so 12 are hidden here; with the 30 already left
    // out before, that makes 42.
    EXPECT_EQ(AiCursorFileDiffHelper::collapsedHiddenLineCount(twenty, 30), 42);
    EXPECT_EQ(AiCursorFileDiffHelper::collapsedPreviewLines(twenty.mid(0, 5)).size(), 5);
    // Five lines fit whole, and a remaining count of -1 must not pull the sum below zero.
    EXPECT_EQ(AiCursorFileDiffHelper::collapsedHiddenLineCount(twenty.mid(0, 5), -1), 0);

    TextDiffResult complete;
    complete.lines = twenty;
    EXPECT_TRUE(AiCursorFileDiffHelper::isCompleteExpandedDiff(complete));
    // The same 20 lines stop being complete once the result says that 3 more were left out.
    complete.remainingLineCount = 3;
    EXPECT_FALSE(AiCursorFileDiffHelper::isCompleteExpandedDiff(complete));
    EXPECT_FALSE(AiCursorFileDiffHelper::isCompleteExpandedDiff(std::nullopt));

    // A diff text that holds every changed line wins over embedded texts.
    AiFileDiffActivity withDiff = cardFor(QStringLiteral("lib/a.dart"), 1, 1);
    withDiff.diffString = QStringLiteral("@@ -2 +2 @@\n-old\n+new");
    withDiff.oldContent = QStringLiteral("a\nold\nc");
    withDiff.newContent = QStringLiteral("a\nnew\nc\nd");
    const auto fromDiff = AiCursorFileDiffHelper::expandedDiffFromActivity(withDiff);
    ASSERT_TRUE(fromDiff);
    EXPECT_EQ(fromDiff->lines.size(), 2);
    // A removed line carries its number in the old text only; the new side stays unset.
    EXPECT_EQ(fromDiff->lines.at(0), (AiDiffLine{AiDiffLineType::remove, QStringLiteral("old"), 2, std::nullopt}));

    AiFileDiffActivity fresh = cardFor(QStringLiteral("lib/new.dart"), 50);
    fresh.isNewFile = true;
    fresh.newContent = numberedLines(50);
    // Without a diff text, a new file is expanded from its own content against nothing, so the 50
    // lines match the 50 reported additions.
    const auto bodies = AiCursorFileDiffHelper::expandedDiffFromActivity(fresh);
    ASSERT_TRUE(bodies);
    EXPECT_EQ(bodies->additions, 50);
    EXPECT_EQ(bodies->lines.size(), 50);
    // Now the card reports 4 changes while the embedded old text is an unrelated stale one.
    // Nothing is returned, since the expanded diff would contradict the card.
    fresh.additions = 3;
    fresh.deletions = 1;
    fresh.oldContent = numberedLines(50, QStringLiteral("stale "));
    EXPECT_FALSE(AiCursorFileDiffHelper::expandedDiffFromActivity(fresh));
}

TEST(AiCursorFileDiffReviewTest, RevertUsingPreviewLines)
{
    const QList<AiDiffLine> replace{{AiDiffLineType::remove, QStringLiteral("old"), 3, std::nullopt},
                                    {AiDiffLineType::add, QStringLiteral("new"), std::nullopt, 3}};
    EXPECT_EQ(AiCursorFileDiffHelper::revertUsingPreviewLines(QStringLiteral("a\nb\nnew\nd"), replace),
              QStringLiteral("a\nb\nold\nd"));
    EXPECT_FALSE(AiCursorFileDiffHelper::revertUsingPreviewLines(
        QStringLiteral("a\nb\nnew"), {{AiDiffLineType::add, QStringLiteral("new"), std::nullopt, 3}}));
    EXPECT_FALSE(AiCursorFileDiffHelper::revertUsingPreviewLines(QStringLiteral("a"), {}));
}

TEST(AiCursorFileDiffReviewTest, ReviewPairsFollowTheCardsCounts)
{
    // The IDE baseline is stale (about 200 changes); the agent's diff text
    // rebuilds a before text 4 changes away, and that is what is reviewed.
    const QString after = linesWithChangeAt(300, {10, 11, 12}) + QStringLiteral("\nend");
    // The hunk removes one line and adds three, which makes the 4 changes. The trailing end line
    // is not in it, so the rebuilt text keeps that line and it does not count as a change.
    const QString diff =
        QStringLiteral("@@ -10,2 +10,4 @@\n-line 10\n+changed 10\n+changed 11\n+changed 12\n line 13\n");
    AiFileDiffActivity card = cardFor(QStringLiteral("lib/a.dart"), 3, 1);
    card.diffString = diff;
    // The copy detaches on its first replace, so after stays as it is. 100 lines are renamed, each
    // counted as one removal and one addition, which gives about 200 changes.
    QString stale = after;
    for (int i = 100; i < 200; ++i)
        stale.replace(QStringLiteral("line %1\n").arg(i), QStringLiteral("old %1\n").arg(i));
    ASSERT_GE(TextDiffHelper::changeCount(after, stale), 190);
    const AiFileContents baselines{{QStringLiteral("lib/a.dart"), stale}};
    const auto pair = AiCursorFileDiffHelper::repairInflatedReviewPair(card, baselines, std::nullopt, after, stale,
                                                                       QStringLiteral("lib/a.dart"), std::nullopt);
    // The pair holds the after text first and the before text second; only the before text is
    // repaired.
    EXPECT_EQ(pair.first, after);
    const auto expected = UnifiedDiffApplyHelper::reconstructBefore(after, diff);
    ASSERT_TRUE(expected);
    EXPECT_EQ(TextDiffHelper::changeCount(after, *expected), 4);
    EXPECT_EQ(pair.second, *expected);

    // A new-file card without any usable before text is reviewed against
    // the empty text.
    AiFileDiffActivity fresh = cardFor(QStringLiteral("lib/new.dart"), 12);
    fresh.isNewFile = true;
    const auto newPair = AiCursorFileDiffHelper::repairInflatedReviewPair(fresh, {}, std::nullopt, numberedLines(12), QString(),
                                                                          QStringLiteral("lib/new.dart"), std::nullopt);
    EXPECT_EQ(newPair, std::make_pair(numberedLines(12), QString()));
    // An empty after text comes back as given.
    EXPECT_EQ(AiCursorFileDiffHelper::repairInflatedReviewPair(card, {}, std::nullopt, QString(), QStringLiteral("b"),
                                                               QStringLiteral("lib/a.dart"), std::nullopt),
              std::make_pair(QString(), QStringLiteral("b")));
}
