/*
 * Checks the line diff of TextDiffHelper in two ways: small texts with their rows written out by
 * hand, and seeded random texts measured against a slow table that knows the length of the longest
 * common subsequence. The calls take the new text first and the old text second, then the number
 * of context lines and a row cap; the compute calls here pass 0 as the cap and expect all their
 * rows. The random tests use a context wider than the texts, so that one hunk holds the whole
 * script and both texts can be rebuilt from it.
 */
#include "app/ai/model/text_diff_helper.h"

#include "tests/ai/numbered_lines.h"
#include "tests/ai/qstring_printer.h"

#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

using namespace orvane;

using orvane::test::linesWithChangeAt;
using orvane::test::numberedLines;

TEST(TextDiffHelperTest, EmptyAndIdenticalTextsGiveTheEmptyResult)
{
    // Nothing on both sides is no change: a null new text against a missing old one must not come
    // out as one added empty line.
    EXPECT_EQ(TextDiffHelper::compute(QString(), std::nullopt, 3, 0), TextDiffResult{});
    // A context of 3 gives no rows here, because context is shown around a change and equal texts
    // have none.
    EXPECT_EQ(TextDiffHelper::compute(QStringLiteral("a\nb"), QStringLiteral("a\nb"), 3, 0), TextDiffResult{});
}

TEST(TextDiffHelperTest, NewFileIsAddedLineByLineAndCapped)
{
    // The old side is a null string here and std::nullopt in the preview below; both leave every
    // new line an addition.
    const auto twoLines = TextDiffHelper::compute(QStringLiteral("a\nb\n"), QString(), 3, 0);
    EXPECT_EQ(twoLines.additions, 2);
    EXPECT_EQ(twoLines.deletions, 0);
    EXPECT_EQ(twoLines.hunkCount, 1);
    ASSERT_EQ(twoLines.lines.size(), 2);
    // A row reads type, text, old line number, new line number. The side a row does not belong to
    // holds std::nullopt, so the added "b" has no old number.
    EXPECT_EQ(twoLines.lines.at(1), (AiDiffLine{AiDiffLineType::add, QStringLiteral("b"), std::nullopt, 2}));

    // The cap cuts rows, not counts: of ten added lines six are shown, 10 - 6 = 4 are reported as
    // remaining, and additions stays 10.
    const auto preview = TextDiffHelper::computePreview(numberedLines(10), std::nullopt);
    EXPECT_EQ(preview.lines.size(), 6);
    EXPECT_EQ(preview.remainingLineCount, 4);
    EXPECT_EQ(preview.additions, 10);
}

// A final line feed ends a file's last line: it is no row of its own,
// added, removed or unchanged. Only a line feed added or taken away at the
// end of a file that has lines shows, as the empty line it opens or closes.
TEST(TextDiffHelperTest, AFinalLineFeedIsNoLineOfItsOwn)
{
    using T = AiDiffLineType;
    // One pair of texts, the context to diff it with, and the counts and rows to expect. The rows
    // are listed in full, so a stray empty row at the end fails the case.
    struct Case {
        const char *name;
        QString oldText;
        QString newText;
        int context;
        qint64 additions;
        qint64 deletions;
        QList<AiDiffLine> lines;
    };
    const Case cases[] = {
        {"new file", QString(), QStringLiteral("a\nb\n"), 0, 2, 0,
         {{T::add, QStringLiteral("a"), std::nullopt, 1}, {T::add, QStringLiteral("b"), std::nullopt, 2}}},
        {"deleted file", QStringLiteral("a\nb\n"), QString(), 0, 0, 2,
         {{T::remove, QStringLiteral("a"), 1, std::nullopt}, {T::remove, QStringLiteral("b"), 2, std::nullopt}}},
        {"lone line feed", QString(), QStringLiteral("\n"), 0, 1, 0, {{T::add, QString(), std::nullopt, 1}}},
        {"last line changed, both ending in a line feed", QStringLiteral("a\nb\n"), QStringLiteral("a\nc\n"), 3,
         1, 1,
         {{T::context, QStringLiteral("a"), 1, 1},
          {T::remove, QStringLiteral("b"), 2, std::nullopt},
          {T::add, QStringLiteral("c"), std::nullopt, 2}}},
        {"line feed added at the end", QStringLiteral("a"), QStringLiteral("a\n"), 0, 1, 0,
         {{T::add, QString(), std::nullopt, 2}}},
        {"line feed taken away at the end", QStringLiteral("a\n"), QStringLiteral("a"), 0, 0, 1,
         {{T::remove, QString(), 2, std::nullopt}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TextDiffResult result = TextDiffHelper::compute(c.newText, c.oldText, c.context, 0);
        EXPECT_EQ(result.additions, c.additions);
        EXPECT_EQ(result.deletions, c.deletions);
        EXPECT_EQ(result.lines, c.lines);
        // The bare count must agree with the rows of the full diff: one line replaced is 1
        // addition + 1 deletion = 2.
        EXPECT_EQ(TextDiffHelper::changeCount(c.newText, c.oldText), c.additions + c.deletions);
    }
}

TEST(TextDiffHelperTest, DeletedFileAndSingleChangeWithContext)
{
    const auto removed = TextDiffHelper::compute(QString(), QStringLiteral("1\n2\n3\n4\n5"), 0, 0);
    EXPECT_EQ(removed.deletions, 5);
    EXPECT_EQ(removed.hunkCount, 1);
    ASSERT_EQ(removed.lines.size(), 5);
    EXPECT_EQ(removed.lines.at(4), (AiDiffLine{AiDiffLineType::remove, QStringLiteral("5"), 5, std::nullopt}));

    const auto one = TextDiffHelper::compute(linesWithChangeAt(100, {50}), numberedLines(100), 3, 0);
    ASSERT_EQ(one.lines.size(), 8);
    EXPECT_EQ(one.lines.at(3), (AiDiffLine{AiDiffLineType::remove, QStringLiteral("line 50"), 50, std::nullopt}));
    EXPECT_EQ(one.lines.at(4), (AiDiffLine{AiDiffLineType::add, QStringLiteral("changed 50"), std::nullopt, 50}));
    EXPECT_EQ(one.lines.at(0), (AiDiffLine{AiDiffLineType::context, QStringLiteral("line 47"), 47, 47}));
}

TEST(TextDiffHelperTest, HunksSplitOnlyBeyondTwiceTheContext)
{
    // Changes at 10 and 18 leave 7 equal lines between them: two hunks.
    const auto apart = TextDiffHelper::compute(linesWithChangeAt(40, {10, 18}), numberedLines(40), 3, 0);
    EXPECT_EQ(apart.hunkCount, 2);
    // A separator is a row like the others, known by its text. It stands between two hunks, not
    // before the first or after the last, so two hunks have one.
    EXPECT_EQ(std::count_if(apart.lines.begin(), apart.lines.end(),
                            [](const AiDiffLine &l) { return l.text == TextDiffHelper::hunkSeparator(); }),
              1);
    // Six equal lines between them: one hunk showing all six.
    const auto close = TextDiffHelper::compute(linesWithChangeAt(40, {10, 17}), numberedLines(40), 3, 0);
    EXPECT_EQ(close.hunkCount, 1);
    EXPECT_EQ(close.lines.size(), 3 + 2 + 6 + 2 + 3);
}

TEST(TextDiffHelperTest, PreviewCapsChangedLinesButCountsThemAll)
{
    QList<int> changed;
    for (int i = 1; i <= 10; ++i)
        changed.append(i * 3);
    const auto preview = TextDiffHelper::computePreview(linesWithChangeAt(40, changed), numberedLines(40));
    EXPECT_EQ(preview.lines.size(), 6);
    // The changed rows number 20 and six are shown, so 14 remain.
    EXPECT_EQ(preview.remainingLineCount, 14);
    EXPECT_EQ(preview.additions, 10);
    EXPECT_EQ(preview.deletions, 10);
}

TEST(TextDiffHelperTest, LargeMiddlesStillGiveTheMinimalDiff)
{
    // 300 x 300 middle lines with only the first and the last changed.
    const QString oldText = numberedLines(300);
    QString newText = numberedLines(300);
    newText.replace(QStringLiteral("line 1\n"), QStringLiteral("first\n"));
    newText.append(QStringLiteral("x"));
    const auto full = TextDiffHelper::computeFull(newText, oldText);
    EXPECT_EQ(full.deletions, 2);
    EXPECT_EQ(full.additions, 2);
    EXPECT_EQ(full.hunkCount, 2);
    EXPECT_EQ(TextDiffHelper::changeCount(newText, oldText), 4);

    // Two one-line edits 900 lines apart in a 1,000-line file.
    const auto apart = TextDiffHelper::computeFull(linesWithChangeAt(1000, {50, 950}), numberedLines(1000));
    EXPECT_EQ(apart.additions, 2);
    EXPECT_EQ(apart.deletions, 2);
    // The full diff brings neither context nor separator rows: two changes of two rows each are
    // four, and the second change starts at index 2.
    ASSERT_EQ(apart.lines.size(), 4);
    EXPECT_EQ(apart.lines.at(2), (AiDiffLine{AiDiffLineType::remove, QStringLiteral("line 950"), 950, std::nullopt}));
    EXPECT_EQ(apart.lines.at(3), (AiDiffLine{AiDiffLineType::add, QStringLiteral("changed 950"), std::nullopt, 950}));
}

namespace {

// The length of a longest common subsequence by the plain table: the
// reference the engine's edit scripts are measured against.
int referenceLcs(const QStringList &a, const QStringList &b)
{
    // Cell t[i][j] holds the answer for a from i on and b from j on. The extra row and column stay
    // 0 for an exhausted list, and keep the reads at i + 1 and j + 1 in range.
    std::vector<std::vector<int>> t(size_t(a.size() + 1), std::vector<int>(size_t(b.size() + 1), 0));
    // Filled from the end backwards, because a cell needs the ones below and to the right of it
    // first.
    for (qsizetype i = a.size() - 1; i >= 0; --i)
        for (qsizetype j = b.size() - 1; j >= 0; --j)
            t[size_t(i)][size_t(j)] = a.at(i) == b.at(j) ? 1 + t[size_t(i + 1)][size_t(j + 1)]
                                                         : std::max(t[size_t(i + 1)][size_t(j)], t[size_t(i)][size_t(j + 1)]);
    return t[0][0];
}

// Leaving out the added rows gives the old text, leaving out the removed rows the new one. This
// holds when the rows cover the whole text in one hunk: lines outside the context would be
// missing, and a separator would be taken for a line.
QString rebuiltSide(const QList<AiDiffLine> &lines, AiDiffLineType skipped)
{
    QStringList out;
    for (const auto &line : lines) {
        if (line.type != skipped)
            out.append(line.text);
    }
    return out.join(QLatin1Char('\n'));
}

} // namespace

TEST(TextDiffHelperTest, EditScriptsAreShortestAndRebuildBothTexts)
{
    // The fixed seed draws the same texts on each run, so a failing round can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        QStringList a;
        QStringList b;
        const int n = 1 + int(random() % 40);
        const int m = 1 + int(random() % 40);
        // Two to seven different lines over texts of up to 40 repeat a lot, so many alignments are
        // equally short. That is why the lengths are compared with the reference and not the rows.
        const int alphabet = 2 + int(random() % 6);
        for (int i = 0; i < n; ++i)
            a.append(QString::number(random() % alphabet));
        for (int j = 0; j < m; ++j)
            b.append(QString::number(random() % alphabet));
        const QString oldText = a.join(QLatin1Char('\n'));
        const QString newText = b.join(QLatin1Char('\n'));
        const int lcs = referenceLcs(a, b);
        const auto editor = TextDiffHelper::compute(newText, oldText, 1000, 0);
        SCOPED_TRACE(QStringLiteral("old %1 / new %2").arg(a.join(QLatin1Char(',')), b.join(QLatin1Char(','))).toStdString());
        // A shortest script keeps as many lines as the longest common subsequence has and touches
        // all others. For old 0,1,1 and new 1,0,1 that is 2 lines kept, 3 - 2 = 1 removed and 1
        // added.
        EXPECT_EQ(TextDiffHelper::changeCount(newText, oldText), (n - lcs) + (m - lcs));
        EXPECT_EQ(editor.deletions, n - lcs);
        EXPECT_EQ(editor.additions, m - lcs);
        // Equal texts give no rows at all, so there would be nothing to rebuild them from.
        if (editor.hunkCount == 0)
            continue;
        // With context wider than the texts the one hunk is the whole script.
        EXPECT_EQ(rebuiltSide(editor.lines, AiDiffLineType::add), oldText);
        EXPECT_EQ(rebuiltSide(editor.lines, AiDiffLineType::remove), newText);
        // Inside each changed block the removed lines come first.
        for (qsizetype k = 1; k < editor.lines.size(); ++k) {
            EXPECT_FALSE(editor.lines.at(k - 1).type == AiDiffLineType::add
                         && editor.lines.at(k).type == AiDiffLineType::remove);
        }
    }
}

// Distinct lines in another order: nearly every snake is empty, and the two
// searches meet at every kind of place, on the ranges' edges too.
TEST(TextDiffHelperTest, ReorderedDistinctLinesGiveShortestScripts)
{
    // The seed repeats the rounds with one standard library; another may shuffle differently from
    // the same seed.
    std::mt19937 random(11);
    for (int round = 0; round < 120; ++round) {
        const int n = 1 + int(random() % 60);
        QStringList a;
        for (int i = 0; i < n; ++i)
            a.append(QStringLiteral("line %1").arg(i));
        QStringList b = a;
        std::shuffle(b.begin(), b.end(), random);
        // Some rounds drop lines from the new side or add lines of its own.
        for (int k = int(random() % 4); k > 0 && b.size() > 1; --k)
            b.removeAt(qsizetype(random() % b.size()));
        // At most three lines, "new 3" down to "new 1", which match no line of the old side and so
        // never lengthen the common subsequence. The + 1 lets a line go in after the last one.
        for (int k = int(random() % 4); k > 0; --k)
            b.insert(qsizetype(random() % (b.size() + 1)), QStringLiteral("new %1").arg(k));
        const QString oldText = a.join(QLatin1Char('\n'));
        const QString newText = b.join(QLatin1Char('\n'));
        const int lcs = referenceLcs(a, b);
        const auto editor = TextDiffHelper::compute(newText, oldText, 1000, 0);
        SCOPED_TRACE(QStringLiteral("old %1 / new %2").arg(a.join(QLatin1Char(',')), b.join(QLatin1Char(','))).toStdString());
        EXPECT_EQ(editor.deletions, n - lcs);
        // The drops and inserts changed the length of the new side, so its own size counts here
        // and not n.
        EXPECT_EQ(editor.additions, b.size() - lcs);
        if (editor.hunkCount == 0)
            continue;
        EXPECT_EQ(rebuiltSide(editor.lines, AiDiffLineType::add), oldText);
        EXPECT_EQ(rebuiltSide(editor.lines, AiDiffLineType::remove), newText);
    }
}

TEST(TextDiffHelperTest, TextsWithFewOrNoSharedLinesStayFastAndMinimal)
{
    // Texts with nothing in common once took a full search per line: 4,000
    // lines ran for more than a minute. Each row finishes in milliseconds now,
    // so the limit only catches a search that went back to that.
    struct Row {
        int oldCount;
        int newCount;
        int sharedAt; // index in both texts of their one shared line, or -1
        int hunks;
    };
    // With a context of 0 the shared line shows in no hunk. At index 1500 it splits the changes
    // into two hunks; at index 0 all changes follow it and make one.
    const Row rows[] = {
        {3000, 3000, -1, 1}, {3000, 1200, -1, 1}, {1, 3000, -1, 1}, {3000, 3000, 1500, 2}, {2999, 3000, 0, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.oldCount << " x " << row.newCount << " shared at " << row.sharedAt);
        QStringList a;
        QStringList b;
        // "old" and "new" lines never equal each other, which leaves the shared line as the sole
        // match.
        for (int i = 0; i < row.oldCount; ++i)
            a.append(i == row.sharedAt ? QStringLiteral("shared") : QStringLiteral("old %1").arg(i));
        for (int j = 0; j < row.newCount; ++j)
            b.append(j == row.sharedAt ? QStringLiteral("shared") : QStringLiteral("new %1").arg(j));
        const int common = row.sharedAt >= 0 ? 1 : 0;
        QElapsedTimer timer;
        timer.start();
        const auto diff = TextDiffHelper::compute(b.join(QLatin1Char('\n')), a.join(QLatin1Char('\n')), 0, 0);
        EXPECT_LT(timer.elapsed(), 5000);
        EXPECT_EQ(diff.deletions, row.oldCount - common);
        EXPECT_EQ(diff.additions, row.newCount - common);
        EXPECT_EQ(diff.hunkCount, row.hunks);
    }
}

TEST(TextDiffHelperTest, LineBreakStyleCountsAsAChange)
{
    // Lines end at the line feed, and the carriage return stays in the text: "a\r" and "b\r"
    // differ from "a" and "b", while "c" has no line break in either text and stays equal.
    const auto diff = TextDiffHelper::computeFull(QStringLiteral("a\nb\nc"), QStringLiteral("a\r\nb\r\nc"));
    EXPECT_EQ(diff.deletions, 2);
    EXPECT_EQ(diff.additions, 2);
}
