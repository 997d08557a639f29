/*
 * Pins the rules by which several cards for one file become one and by which missing details are
 * filled in. Paths are compared by normalised suffix, a richness score picks the leading card, and
 * the dedupe functions apply both to a flat list or across the groups of a timeline. Counts and
 * preview lines are derived from the texts before and after, but just where these agree with what
 * was reported. Further tests cover the collapsed caption, the parse cache and the diff reader,
 * which build on the same cards.
 */
#include "app/ai/markup/ai_activity_helper.h"
#include "app/ai/markup/ai_cursor_file_diff_helper.h"
#include "app/ai/markup/ai_process_log_summary.h"

#include "tests/ai/qstring_printer.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// Leaves texts, preview lines and diff text empty, so cards made here with equal counts are
// equally rich, which the tie tests rely on.
AiFileDiffActivity diffCard(const QString &path, qint64 additions, qint64 deletions = 0)
{
    AiFileDiffActivity card;
    card.pathHint = path;
    card.additions = additions;
    card.deletions = deletions;
    return card;
}

AiDiffLine addLine(const QString &text, qint64 n)
{
    return {AiDiffLineType::add, text, std::nullopt, n};
}

// Items without a file change get a placeholder instead of being skipped, so a comparison also
// checks where they stand in the list.
QStringList pathsOf(const AiActivityItemList &items)
{
    QStringList paths;
    for (const auto &item : items)
        paths.append(item->fileDiff() ? item->fileDiff()->pathHint : QStringLiteral("<other>"));
    return paths;
}

const std::optional<QString> kNoRoot;

} // namespace

TEST(AiCursorFileDiffRulesTest, LineCountAndNewFileCard)
{
    // A final line feed ends the last line and does not open another, so "a\nb\n" and "a\nb" both
    // have 2 lines. A lone line feed is one empty line, and empty text has none.
    EXPECT_EQ(AiCursorFileDiffHelper::lineCount(QStringLiteral("a\nb\n")), 2);
    EXPECT_EQ(AiCursorFileDiffHelper::lineCount(QStringLiteral("a\nb")), 2);
    EXPECT_EQ(AiCursorFileDiffHelper::lineCount(QStringLiteral("\n")), 1);
    EXPECT_EQ(AiCursorFileDiffHelper::lineCount(QString()), 0);
    EXPECT_TRUE(AiCursorFileDiffHelper::isNewFileCard(0, 0, true, std::nullopt));
    EXPECT_FALSE(AiCursorFileDiffHelper::isNewFileCard(0, 0, false, std::nullopt));
    // Old text is known here, so additions without deletions do not make the file new.
    EXPECT_FALSE(AiCursorFileDiffHelper::isNewFileCard(3, 0, false, QStringLiteral("old")));
}

TEST(AiCursorFileDiffRulesTest, MissingBaselineDump)
{
    // The checks build on one another, since the same card is changed step by step. It starts as
    // the typical case: many additions, a preview of nothing but added lines, and no text before.
    AiFileDiffActivity dump = diffCard(QStringLiteral("lib/a.dart"), 40);
    for (int i = 1; i <= 6; ++i)
        dump.previewLines.append(addLine(QStringLiteral("x"), i));
    EXPECT_TRUE(AiCursorFileDiffHelper::looksLikeMissingBaselineDump(dump));
    dump.oldContent = QStringLiteral("old text");
    EXPECT_FALSE(AiCursorFileDiffHelper::looksLikeMissingBaselineDump(dump));
    // The new-file flag brings the verdict back although old text is present.
    dump.isNewFile = true;
    EXPECT_TRUE(AiCursorFileDiffHelper::looksLikeMissingBaselineDump(dump));
    // A context line can come only from a comparison with an earlier text, so a baseline must have
    // been there.
    dump.previewLines.append({AiDiffLineType::context, QStringLiteral("y"), 1, 7});
    EXPECT_FALSE(AiCursorFileDiffHelper::looksLikeMissingBaselineDump(dump));
}

TEST(AiCursorFileDiffRulesTest, EnsureDiffCountsFillsFromTextsOnlyWhenTheyExplainTheCard)
{
    AiFileDiffActivity fresh = diffCard(QStringLiteral("lib/a.dart"), 0);
    fresh.newContent = QStringLiteral("a\nb\nc");
    // Nothing was reported and no text before is known, so the three lines count as additions and
    // the file as new.
    const auto filled = AiCursorFileDiffHelper::ensureDiffCounts(fresh);
    EXPECT_EQ(filled.additions, 3);
    EXPECT_EQ(filled.previewLines.size(), 3);
    EXPECT_TRUE(filled.isNewFile);

    AiFileDiffActivity partial = diffCard(QStringLiteral("lib/a.dart"), 5);
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines.append(QStringLiteral("line"));
    partial.newContent = lines.join(QLatin1Char('\n'));
    // Five reported additions do not fit 200 lines of text. The card comes back untouched, as
    // overwriting the counts would turn a small edit into a whole new file.
    EXPECT_EQ(AiCursorFileDiffHelper::ensureDiffCounts(partial), partial);
}

TEST(AiCursorFileDiffRulesTest, RichnessAndPreferRicher)
{
    EXPECT_EQ(AiCursorFileDiffHelper::cardRichness(AiFileDiffActivity{}), 0);
    AiFileDiffActivity rich = diffCard(QStringLiteral("lib/a.dart"), 2, 1);
    rich.previewLines = {addLine(QStringLiteral("a"), 1), addLine(QStringLiteral("b"), 2),
                         {AiDiffLineType::remove, QStringLiteral("c"), 1, std::nullopt}};
    rich.diffString = QStringLiteral("@@ -1 +1,2 @@\n-c\n+a\n+b");
    // The exact score is pinned because the choice between cards rests on it; a change in how it
    // is summed can alter which card survives a merge.
    EXPECT_EQ(AiCursorFileDiffHelper::cardRichness(rich), 380);

    // On a tie the first card leads, and takes the other's new text.
    AiFileDiffActivity first = diffCard(QStringLiteral("lib/a.dart"), 1);
    first.previewLines = {addLine(QStringLiteral("a"), 1)};
    first.oldContent = QStringLiteral("old");
    AiFileDiffActivity second = diffCard(QStringLiteral("/srv/app/lib/a.dart"), 1);
    second.previewLines = first.previewLines;
    second.newContent = QStringLiteral("a");
    // The tie is a precondition for what follows. If one card were richer, the path check below
    // would no longer show that the first one leads.
    ASSERT_EQ(AiCursorFileDiffHelper::cardRichness(first), AiCursorFileDiffHelper::cardRichness(second));
    const auto merged = AiCursorFileDiffHelper::preferRicher(first, second);
    EXPECT_EQ(merged.pathHint, QStringLiteral("lib/a.dart"));
    EXPECT_EQ(merged.newContent, QStringLiteral("a"));
}

TEST(AiCursorFileDiffRulesTest, PathsReferToSameFileBySuffixAfterASlash)
{
    // The doubled slash is merged and a backslash counts as a slash before the comparison. The
    // shorter path has to begin right after a slash in the longer one: lib/ba.dart ends in
    // "a.dart", but in the middle of a name. Empty paths match nothing, not even each other, and
    // letter case counts.
    EXPECT_TRUE(AiCursorFileDiffHelper::pathsReferToSameFile(QStringLiteral("lib/a.dart"),
                                                             QStringLiteral("/work/app//lib/a.dart")));
    EXPECT_TRUE(AiCursorFileDiffHelper::pathsReferToSameFile(QStringLiteral("lib\\a.dart"), QStringLiteral("lib/a.dart")));
    EXPECT_FALSE(AiCursorFileDiffHelper::pathsReferToSameFile(QStringLiteral("a.dart"), QStringLiteral("lib/ba.dart")));
    EXPECT_FALSE(AiCursorFileDiffHelper::pathsReferToSameFile(QString(), QString()));
    EXPECT_FALSE(AiCursorFileDiffHelper::pathsReferToSameFile(QStringLiteral("Lib/a.dart"), QStringLiteral("lib/a.dart")));
}

TEST(AiCursorFileDiffRulesTest, ResolveWorkspaceRelativePath)
{
    struct Case {
        const char *path;
        std::optional<QString> root;
        const char *expected;
    };
    // With a root its prefix is taken off, whether or not the root ends in a slash, and the root
    // itself becomes an empty path. Without one the project part is recognised from the path
    // alone, as in /data/x/code/src/index.ts, which gives src/index.ts. Where nothing is
    // recognised, just the doubled slashes are merged.
    const Case cases[] = {
        {"C:/Users/u/Documents/OrvaneRezerer/shop/lib/main.dart", std::nullopt, "lib/main.dart"},
        {"/data/x/code/src/index.ts", std::nullopt, "src/index.ts"},
        {"/home/u/projects/p1/lib/a.dart", std::nullopt, "lib/a.dart"},
        {"/home/u/p1", QStringLiteral("/home/u/p1/"), ""},
        {"/home/u/p1/test/x_test.dart", QStringLiteral("/home/u/p1"), "test/x_test.dart"},
        {"//tmp//notes.txt", std::nullopt, "/tmp/notes.txt"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AiCursorFileDiffHelper::resolveWorkspaceRelativePath(QString::fromUtf8(c.path), c.root),
                  QString::fromUtf8(c.expected))
            << c.path;
}

TEST(AiCursorFileDiffRulesTest, DedupeKeepsTheRichestCardPerFile)
{
    // Additions are the one thing that differs between these cards besides the path, so the number
    // passed here decides which is richer.
    const auto item = [](const QString &path, qint64 additions) {
        AiFileDiffActivity card = diffCard(path, additions);
        return AiActivityItem::ofFileDiff(card);
    };
    // Equal richness: without a root the longer normalised path wins even
    // though it comes later; with the root both read lib/a.dart and the
    // earlier one stays.
    const AiActivityItemList pair{item(QStringLiteral("lib/a.dart"), 1),
                                  item(QStringLiteral("/home/u/projects/p1/lib/a.dart"), 1)};
    EXPECT_EQ(pathsOf(AiCursorFileDiffHelper::dedupeFileDiffActivityItems(pair)),
              QStringList{QStringLiteral("/home/u/projects/p1/lib/a.dart")});
    EXPECT_EQ(pathsOf(AiCursorFileDiffHelper::dedupeFileDiffActivityItems(pair, QStringLiteral("/home/u/projects/p1"))),
              QStringList{QStringLiteral("lib/a.dart")});

    // a.dart, lib/a.dart and test/lib/a.dart form one group through their
    // shared suffixes; only the richest survives, other items stay in order.
    const auto explore = AiActivityItem::ofExplore({QStringLiteral("Read x"), QStringLiteral("x")});
    const AiActivityItemList chain{item(QStringLiteral("lib/a.dart"), 1), explore, item(QStringLiteral("lib/zz.dart"), 1),
                                   item(QStringLiteral("test/lib/a.dart"), 4), item(QStringLiteral("lib/a.dart"), 2)};
    // The card with 4 additions beats those with 1 and 2 and keeps its own place, so the result
    // starts with the explore item and not with the first lib/a.dart.
    const auto kept = AiCursorFileDiffHelper::dedupeFileDiffActivityItems(chain);
    EXPECT_EQ(pathsOf(kept), (QStringList{QStringLiteral("<other>"), QStringLiteral("lib/zz.dart"),
                                          QStringLiteral("test/lib/a.dart")}));
    // This compares pointers: an item that is no file change has to be passed on as it is, not
    // copied.
    EXPECT_EQ(kept.at(0), explore);
    // The three cards of the a.dart group count once and lib/zz.dart once; the explore item does
    // not count.
    EXPECT_EQ(AiCursorFileDiffHelper::uniqueUserVisibleFileDiffCount(chain), 2);
}

TEST(AiCursorFileDiffRulesTest, EmptyStubsGoUnlessStreamingAndUnchangedListsKeepTheirIdentity)
{
    // No counts, lines or texts: there is nothing to show. While streaming, such a card stays,
    // because its content may still arrive.
    AiFileDiffActivity stub = diffCard(QStringLiteral("lib/a.dart"), 0);
    const AiActivityItemList onlyStub{AiActivityItem::ofFileDiff(stub)};
    EXPECT_TRUE(AiCursorFileDiffHelper::dedupeFileDiffActivityItems(onlyStub).isEmpty());
    stub.isStreaming = true;
    EXPECT_EQ(AiCursorFileDiffHelper::dedupeFileDiffActivityItems({AiActivityItem::ofFileDiff(stub)}).size(), 1);

    const AiActivityItemList plain{AiActivityItem::ofFileDiff(diffCard(QStringLiteral("lib/a.dart"), 1))};
    // An equal copy would fail here. When nothing is dropped the function has to return the list
    // it was given, still sharing its data; the lists are const so that reading them does not
    // detach them.
    EXPECT_TRUE(AiCursorFileDiffHelper::withoutEmptyFileDiffStubs(plain).isSharedWith(plain));
    const AiChatTimeline timeline{makeTimelineItem(AiChatTimelineActivities{plain}),
                                  makeTimelineItem(AiChatTimelineCommentary{QStringLiteral("text"), false})};
    EXPECT_TRUE(AiCursorFileDiffHelper::withoutEmptyFileDiffsInTimeline(timeline).isSharedWith(timeline));
}

TEST(AiCursorFileDiffRulesTest, TimelineDedupeAcrossGroupsAndUnsyncedPaths)
{
    const auto item = [](const QString &path, qint64 additions) {
        return AiActivityItem::ofFileDiff(diffCard(path, additions));
    };
    // This path lies outside the synchronised copy, so the card does not count towards the cards
    // that trigger a rebuild.
    const auto unsynced = item(QStringLiteral(".dart_tool/cache.json"), 3);
    // One synced card: the unsynced one stays.
    const AiChatTimeline single{makeTimelineItem(AiChatTimelineActivities{{item(QStringLiteral("lib/a.dart"), 1), unsynced}})};
    EXPECT_EQ(AiCursorFileDiffHelper::dedupeTimelineFileDiffs(single).size(), 1);
    EXPECT_EQ(AiCursorFileDiffHelper::dedupeTimelineFileDiffs(single).at(0)->as<AiChatTimelineActivities>()->items.size(), 2);

    // Two synced cards of one file in two groups: the poorer group empties
    // and goes, and the unsynced card goes with the rebuild.
    const auto thinking = makeTimelineItem(AiChatTimelineThinking{QStringLiteral("t"), std::nullopt, false});
    const AiChatTimeline twoGroups{makeTimelineItem(AiChatTimelineActivities{{item(QStringLiteral("lib/a.dart"), 1)}}),
                                   thinking,
                                   makeTimelineItem(AiChatTimelineActivities{{item(QStringLiteral("lib/a.dart"), 5), unsynced}})};
    // The card with 5 additions stands in the later group, so that group stays at its place behind
    // the thinking item and the first one disappears instead of remaining empty.
    const auto result = AiCursorFileDiffHelper::dedupeTimelineFileDiffs(twoGroups);
    ASSERT_EQ(result.size(), 2);
    EXPECT_EQ(result.at(0), thinking);
    const auto *group = result.at(1)->as<AiChatTimelineActivities>();
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->items.size(), 1);
    EXPECT_EQ(group->items.at(0)->fileDiff()->additions, 5);
}

TEST(AiCursorFileDiffRulesTest, FileDiffFromDisplayActivitiesMergesByFileNameOnlyWithoutAPathMatch)
{
    AiFileDiffActivity lib = diffCard(QStringLiteral("lib/main.dart"), 1);
    // It has no counts but does have text, so text that leaks into the other card can be told at
    // once.
    AiFileDiffActivity test = diffCard(QStringLiteral("test/main.dart"), 0);
    test.newContent = QStringLiteral("void main() {}");
    const AiActivityItemList both{AiActivityItem::ofFileDiff(lib), AiActivityItem::ofFileDiff(test)};
    // lib/main.dart is matched by its own path, so test/main.dart is another
    // file and lends nothing.
    const auto own = AiCursorFileDiffHelper::fileDiffFromDisplayActivities(both, QStringLiteral("/lib/main.dart"));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->pathHint, QStringLiteral("lib/main.dart"));
    EXPECT_FALSE(own->newContent);
    // Without a card for the path itself the file name still finds one.
    const auto byName = AiCursorFileDiffHelper::fileDiffFromDisplayActivities(
        {AiActivityItem::ofFileDiff(test)}, QStringLiteral("packages/x/lib/main.dart"));
    ASSERT_TRUE(byName);
    EXPECT_EQ(byName->newContent, QStringLiteral("void main() {}"));

    AiFileDiffActivity page = diffCard(QStringLiteral("app/page.tsx"), 2);
    AiFileDiffActivity about = diffCard(QStringLiteral("app/about/page.tsx"), 9);
    // The about page is the richer card and has the same file name. Neither may matter once
    // app/page.tsx has a card of its own, or one page would show the changes of the other.
    about.newContent = QStringLiteral("export default function About() {}");
    const auto pageCard = AiCursorFileDiffHelper::fileDiffFromDisplayActivities(
        {AiActivityItem::ofFileDiff(page), AiActivityItem::ofFileDiff(about)}, QStringLiteral("app/page.tsx"));
    ASSERT_TRUE(pageCard);
    EXPECT_EQ(pageCard->additions, 2);
    EXPECT_FALSE(pageCard->newContent);
    EXPECT_FALSE(AiCursorFileDiffHelper::fileDiffFromDisplayActivities({}, QStringLiteral("lib/main.dart")));
}

TEST(AiCursorFileDiffRulesTest, FenceBodyWithoutLinesTakesAPreviewDiffOfItsTexts)
{
    const AiFileContents existing{{QStringLiteral("lib/a.dart"), QStringLiteral("one\nTWO\nthree")}};
    const AiFileContents baselines{{QStringLiteral("/w/lib/a.dart"), QStringLiteral("one\ntwo\nthree")}};
    // The payload has no counts, lines or texts. The text after comes from the current files and
    // the text before from the baselines, where the key is an absolute path.
    const auto card = AiCursorFileDiffHelper::activityFromFenceBody(QStringLiteral("{\"isStreaming\":false}"), existing,
                                                                    baselines, false, QStringLiteral("lib/a.dart"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->additions, 1);
    EXPECT_EQ(card->deletions, 1);
    EXPECT_EQ(card->hunkCount, 1);
    ASSERT_EQ(card->previewLines.size(), 2);
    EXPECT_EQ(card->previewLines.at(0), (AiDiffLine{AiDiffLineType::remove, QStringLiteral("two"), 2, std::nullopt}));
    EXPECT_FALSE(card->isNewFile);

    // Reported counts the texts cannot explain (2 added lines of a 3-line
    // file whose text before is unknown) keep the card without lines.
    const AiFileContents unknownBefore{{QStringLiteral("lib/a.dart"), QString(QChar(0x0001))}};
    const auto reported = AiCursorFileDiffHelper::activityFromFenceBody(
        QStringLiteral("{\"additions\":2,\"newContent\":\"x\\ny\\nz\"}"), existing, unknownBefore, false,
        QStringLiteral("lib/a.dart"));
    ASSERT_TRUE(reported);
    EXPECT_TRUE(reported->previewLines.isEmpty());
    EXPECT_EQ(reported->additions, 2);
}

TEST(AiCursorFileDiffRulesTest, BaselinePlaceholderDoesNotFallBackToTheCurrentFile)
{
    // Taking "now" as the text before as well would make both sides equal, and the reported
    // addition would seem to have changed nothing. The unknown text therefore has to remain
    // without a value.
    const AiFileContents existing{{QStringLiteral("lib/a.dart"), QStringLiteral("now")}};
    const AiFileContents baselines{{QStringLiteral("lib/a.dart"), QString(QChar(0x0001))}};
    const auto card = AiCursorFileDiffHelper::activityFromFenceBody(QStringLiteral("{\"additions\":1}"), existing,
                                                                    baselines, false, QStringLiteral("lib/a.dart"));
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->oldContent);
}

TEST(AiCursorFileDiffRulesTest, CollapsedCaptionCountsDistinctSyncedFilesForTheProject)
{
    ParsedAiChatDisplay display;
    display.thinkingBlocks = {QStringLiteral("t")};
    display.activities = {AiActivityItem::ofFileDiff(diffCard(QStringLiteral("lib/a.dart"), 1)),
                          AiActivityItem::ofFileDiff(diffCard(QStringLiteral("/home/u/p1/lib/a.dart"), 2)),
                          AiActivityItem::ofFileDiff(diffCard(QStringLiteral("lib/b.dart"), 1))};
    // With the root taken off, the first two cards name the same file, so three cards give 2 file
    // changes. The thinking block is counted separately and comes first.
    EXPECT_EQ(processLogCollapseSummaryFor(display, QStringLiteral("/home/u/p1")),
              QStringLiteral("1 thought \u00B7 2 file changes"));
    // With nothing to count the caption falls back to a fixed text, so the collapsed log still has
    // something to show.
    EXPECT_EQ(processLogCollapseSummaryFor(ParsedAiChatDisplay::empty(), kNoRoot), QStringLiteral("Show work log"));
}

TEST(AiCursorFileDiffRulesTest, CacheHandsBackTheSameChangeAcrossParses)
{
    const QString text = QStringLiteral("\n```orvane-file path=\"lib/a.dart\"\n<!-- orvane-cursor-file-diff -->\n"
                                        "{\"additions\":1,\"previewLines\":[{\"t\":\"add\",\"text\":\"x\",\"n\":1}]}\n```\n");
    // Shared by the two parses below. The second text is longer and its last argument differs, so
    // a hit must not depend on the message as a whole.
    AiFileDiffCache cache;
    // This list keeps its change alive to the end of the test. A later parse therefore cannot get
    // the same address by chance, which the pointer comparisons need.
    const auto first = AiActivityHelper::parse(text, {}, {}, &cache, false);
    const auto again = AiActivityHelper::parse(text + QStringLiteral("\nmore prose"), {}, {}, &cache, true);
    ASSERT_EQ(first.size(), 1);
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(first.at(0).get(), again.at(0).get());
    // Without a cache every parse builds its own change.
    EXPECT_NE(AiActivityHelper::parse(text, {}, {}, nullptr, false).at(0).get(), first.at(0).get());
}

TEST(AiCursorFileDiffRulesTest, LinesFromUnifiedDiffNumbersAndCapsLines)
{
    const auto lines = AiCursorFileDiffHelper::linesFromUnifiedDiff(
        QStringLiteral("--- a/x\n+++ b/x\n@@ -10 +12 @@\n ctx\n-old\n\n+new\n\\ No newline at end of file"));
    // The file headers and the note about the missing line feed give no lines. From -10 +12 the
    // context line takes 10 and 12, and the removal takes 11. The empty line moves the numbers on
    // to 13 and 14, so the added line gets 14.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(0), (AiDiffLine{AiDiffLineType::context, QStringLiteral("ctx"), 10, 12}));
    EXPECT_EQ(lines.at(1), (AiDiffLine{AiDiffLineType::remove, QStringLiteral("old"), 11, std::nullopt}));
    // The empty line advanced both numbers without a line of its own.
    EXPECT_EQ(lines.at(2), (AiDiffLine{AiDiffLineType::add, QStringLiteral("new"), std::nullopt, 14}));

    QString hundred = QStringLiteral("@@ -1 +1 @@\n");
    for (int i = 0; i < 100; ++i)
        hundred += QStringLiteral("+x%1\n").arg(i);
    // The second argument is the cap: 64 of the 100 added lines are returned.
    EXPECT_EQ(AiCursorFileDiffHelper::linesFromUnifiedDiff(hundred, 64).size(), 64);
    // Two changed lines less the one already shown leave 1; the "---" and "+++" headers are not
    // counted as changes. In the next check more lines are shown than changed, and the result
    // stops at 0 instead of going negative.
    EXPECT_EQ(AiCursorFileDiffHelper::remainingChangedLinesInDiffString(QStringLiteral("--- a\n+++ b\n+x\n-y"), 1), 1);
    EXPECT_EQ(AiCursorFileDiffHelper::remainingChangedLinesInDiffString(QStringLiteral("+x"), 5), 0);
    // The placeholder for an unknown text is no diff and gives no lines, and a diff text of blanks
    // counts as none at all.
    EXPECT_TRUE(AiCursorFileDiffHelper::linesFromUnifiedDiff(QString(QChar(0x0001))).isEmpty());
    EXPECT_FALSE(AiCursorFileDiffHelper::capCursorDiffString(QStringLiteral("  ")));
}
