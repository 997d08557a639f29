#include "app/ai/model/text_diff_helper.h"

#include "tests/ai/qstring_printer.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

QString numberedLines(int count, const QString &prefix = QStringLiteral("line "))
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(prefix + QString::number(i));
    return lines.join(QLatin1Char('\n'));
}

QString linesWithChangeAt(int count, const QList<int> &changed)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(changed.contains(i) ? QStringLiteral("changed %1").arg(i) : QStringLiteral("line %1").arg(i));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

TEST(TextDiffHelperTest, EmptyAndIdenticalTextsGiveTheEmptyResult)
{
    EXPECT_EQ(TextDiffHelper::compute(QString(), std::nullopt, 3, 0), TextDiffResult{});
    EXPECT_EQ(TextDiffHelper::compute(QStringLiteral("a\nb"), QStringLiteral("a\nb"), 3, 0), TextDiffResult{});
}

TEST(TextDiffHelperTest, NewFileIsAddedLineByLineAndCapped)
{
    const auto twoLines = TextDiffHelper::compute(QStringLiteral("a\nb\n"), QString(), 3, 0);
    EXPECT_EQ(twoLines.additions, 3); // the final line break opens an empty third line
    EXPECT_EQ(twoLines.deletions, 0);
    EXPECT_EQ(twoLines.hunkCount, 1);
    ASSERT_EQ(twoLines.lines.size(), 3);
    EXPECT_EQ(twoLines.lines.at(2), (AiDiffLine{AiDiffLineType::add, QString(), std::nullopt, 3}));

    const auto preview = TextDiffHelper::computePreview(numberedLines(10), std::nullopt);
    EXPECT_EQ(preview.lines.size(), 6);
    EXPECT_EQ(preview.remainingLineCount, 4);
    EXPECT_EQ(preview.additions, 10);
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
    EXPECT_EQ(preview.remainingLineCount, 14);
    EXPECT_EQ(preview.additions, 10);
    EXPECT_EQ(preview.deletions, 10);
}

TEST(TextDiffHelperTest, LargeMiddlesFallBackToRemoveAllAddAll)
{
    const QString oldText = numberedLines(300);
    QString newText = numberedLines(300);
    newText.replace(QStringLiteral("line 1\n"), QStringLiteral("first\n"));
    newText.append(QStringLiteral("x"));
    const auto full = TextDiffHelper::computeFull(newText, oldText);
    EXPECT_EQ(full.deletions, 300);
    EXPECT_EQ(full.additions, 300);
    EXPECT_EQ(TextDiffHelper::changeCount(newText, oldText), 600);
}

TEST(TextDiffHelperTest, LineBreakStyleCountsAsAChange)
{
    const auto diff = TextDiffHelper::computeFull(QStringLiteral("a\nb\nc"), QStringLiteral("a\r\nb\r\nc"));
    EXPECT_EQ(diff.deletions, 2);
    EXPECT_EQ(diff.additions, 2);
}
