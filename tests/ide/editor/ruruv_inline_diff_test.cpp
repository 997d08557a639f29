/*
 * Checks the inline diff at two levels: the line comparison as a table of texts, then the marks it
 * leaves in a live editor while a review is open. compute takes the current text first and the
 * baseline second, and gives added line ranges and removed blocks placed by lines of the current
 * text. In the editor test the session holds the baseline and the review, and frames must be
 * pumped after a change before the marks are read.
 */
#include "app/ide/editor/ruruv_inline_diff_helper.h"
#include "app/ide/session/controller_ide_session.h"
#include "tests/ide/editor/ruruv_editor_fixture.h"

using namespace orvane;
using namespace orvane::test;

namespace {

QString ruruvJoined(std::initializer_list<const char *> lines)
{
    QStringList out;
    for (const char *line : lines)
        out << QString::fromUtf8(line);
    return out.join(QLatin1Char('\n'));
}

TEST(RuruvInlineDiffHelper, AddedRunsAndRemovedBlocksFollowTheCurrentText)
{
    // Lines count from 0 and a block is shown below afterLine, so -1 puts it above the first line.
    // The content has no closing break: "" is one removed empty line and "\n" is two.
    struct Block {
        qint64 afterLine;
        const char *content;
    };
    struct Case {
        const char *name;
        QString baseline;
        QString text;
        // Both ends belong to the range: {3, 5} covers the three lines x, y and z.
        QList<std::pair<qint64, qint64>> added;
        QList<Block> removed;
    };
    const QString five = ruruvJoined({"a", "b", "c", "d", "e"});
    const QList<Case> cases{
        {"unchanged", five, five, {}, {}},
        {"three added lines in a row", ruruvJoined({"a", "b", "c", "g"}), ruruvJoined({"a", "b", "c", "x", "y", "z", "g"}),
         {{3, 5}}, {}},
        {"added lines with a kept one between", ruruvJoined({"a", "b", "c", "k", "g"}),
         ruruvJoined({"a", "b", "c", "x", "k", "y", "g"}), {{3, 3}, {5, 5}}, {}},
        {"removed before the first line", ruruvJoined({"r1", "r2", "a", "b"}), ruruvJoined({"a", "b"}), {},
         {{-1, "r1\nr2"}}},
        {"one removed empty line", ruruvJoined({"a", "", "b"}), ruruvJoined({"a", "b"}), {}, {{0, ""}}},
        {"two removed empty lines", ruruvJoined({"a", "", "", "b"}), ruruvJoined({"a", "b"}), {}, {{0, "\n"}}},
        {"a rewritten line", five, ruruvJoined({"a", "b", "C", "d", "e"}), {{2, 2}}, {{1, "c"}}},
    };
    for (const Case &c : cases) {
        const RuruvInlineDiff diff = RuruvInlineDiffHelper::compute(c.text, c.baseline);
        QList<std::pair<qint64, qint64>> added;
        for (const AddedLineRange &r : diff.added)
            added.append({r.startLine, r.endLine});
        EXPECT_EQ(added, c.added) << c.name;
        // Fatal, because the loop below indexes diff.removed by the expected count.
        ASSERT_EQ(diff.removed.size(), c.removed.size()) << c.name;
        for (qsizetype i = 0; i < c.removed.size(); ++i) {
            EXPECT_EQ(diff.removed[i].afterLine, c.removed[i].afterLine) << c.name;
            EXPECT_EQ(diff.removed[i].content, QString::fromUtf8(c.removed[i].content)) << c.name;
        }
    }
}

int ruruvDiffMarks(ScrivetController &doc)
{
    // Decorations are picked by the prefix of their id, so those from other features do not count;
    // each match adds 1. Removed blocks are all counted.
    int marks = 0;
    for (const LineDecoration &d : doc.lineDecorations())
        marks += d.id.startsWith(QLatin1String("git-add-line-"));
    for (const GutterDecoration &d : doc.gutterDecorations())
        marks += d.id.startsWith(QLatin1String("git-add-gutter-"));
    return marks + int(doc.virtualRemovedBlocks().size());
}

TEST_F(RuruvEditorTest, AnOpenReviewPaintsTheDiffInlineUntilItCloses)
{
    const QString path = QStringLiteral("lib/main.dart");
    const QString baseline = ruruvJoined({"a", "b", "c", "g"});
    const QString after = ruruvJoined({"a", "b", "c", "x", "y", "z", "g"});
    // The baseline alone paints nothing; the marks also need the review to be opened.
    project.session.setAiDiffBaseline(path, baseline);
    bind(path, after);
    frames(3);
    EXPECT_EQ(ruruvDiffMarks(doc()), 0) << "no review open yet";

    project.session.openDiffReview(path);
    frames(2);
    // Three added lines in a row make one decoration, not three, and the id ends in the index of
    // the run.
    ASSERT_EQ(doc().lineDecorations().size(), 1);
    EXPECT_EQ(doc().lineDecorations()[0].id, QStringLiteral("git-add-line-0"));
    EXPECT_EQ(doc().lineDecorations()[0].startLine, 3);
    EXPECT_EQ(doc().lineDecorations()[0].endLine, 5);
    ASSERT_EQ(doc().gutterDecorations().size(), 1);
    EXPECT_EQ(doc().gutterDecorations()[0].id, QStringLiteral("git-add-gutter-0"));

    // The user types the baseline back: nothing is left to mark.
    doc().replaceRange(doc().getLineStartOffset(3), doc().getLineStartOffset(6), QString());
    frames(2);
    ASSERT_EQ(doc().text(), baseline);
    EXPECT_EQ(ruruvDiffMarks(doc()), 0);
    // The one edit is reported once; binding the file and painting or clearing marks report
    // nothing.
    EXPECT_EQ(changes.size(), 1);

    // A new change, then the review closes.
    doc().replaceRange(0, 1, QStringLiteral("A"));
    frames(2);
    EXPECT_GT(ruruvDiffMarks(doc()), 0);
    // The text still differs from the baseline here, so the marks can only go because the review
    // closes.
    project.session.clearDiffReview(path);
    frames(2);
    EXPECT_EQ(ruruvDiffMarks(doc()), 0);
}

} // namespace
