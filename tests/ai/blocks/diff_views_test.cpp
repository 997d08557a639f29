/*
 * Checks the rows, colours and heights of the diff view, the count badge, and images read from
 * disk or from the cloud cache. The diff tests hand a list of AiDiffLine values to
 * CodeDiffViewWidget and read the rows back; one of them also grabs a row as a picture and samples
 * its pixels. A line carries its old number and then its new one, and either may be absent.
 * Several expectations rest on the height of an unwrapped row, the rounded-up product of font size
 * and line height plus 2.
 */
#include "app/ai/blocks/code_diff_count_badge.h"
#include "app/ai/blocks/code_diff_line_row.h"
#include "app/ai/blocks/code_diff_view_widget.h"
#include "app/ai/blocks/media_preview_widget.h"
#include "app/ai/model/text_diff_helper.h"
#include "app/ui/orvane_ink_well.h"
#include "app/workspace/cloud_workspace_file_cache.h"
#include "tests/fixtures/render_if_asked.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace orvane {
namespace {

// The rows a view paints, top to bottom.
const QList<CodeDiffLineRow *> &codeDiffRows(const CodeDiffViewWidget &view)
{
    // A view without lines has no line list, and the function returns a reference, so an empty
    // list with static lifetime stands in. Otherwise the reference belongs to the view and ends
    // with it.
    static const QList<CodeDiffLineRow *> none;
    return view.lineList() ? view.lineList()->rows() : none;
}

// The texts of a row drawn on a changed-character ground.
QStringList codeDiffMarkedPieces(const CodeDiffLineRow *row)
{
    // Pieces are gathered in row order, so the result can be compared with the words as they are
    // read.
    QStringList pieces;
    for (const CodeDiffLineRow::Piece &piece : row->pieces())
        if (piece.changed)
            pieces.append(piece.text);
    return pieces;
}

TEST(CodeDiffView, RowsShowNumberSignPlainCodeAndGround)
{
    // A removed line has only an old number and an added line only a new one. The last context
    // line has no old number, so its row must show the new one, 4.
    const QList<AiDiffLine> lines{{AiDiffLineType::context, QStringLiteral("keep"), 1, 1},
                                  {AiDiffLineType::remove, QStringLiteral("<b>old</b>"), 2, std::nullopt},
                                  {AiDiffLineType::add, QStringLiteral("new"), std::nullopt, 2},
                                  {AiDiffLineType::context, QStringLiteral("only new"), std::nullopt, 4}};
    const CodeDiffPalette palette;
    CodeDiffViewWidget view(QStringLiteral("lib/a.dart"), lines, palette);
    EXPECT_EQ(view.showMoreRow(), nullptr);
    const QList<CodeDiffLineRow *> &rows = codeDiffRows(view);
    // The loop below indexes four rows, so a wrong count has to stop the test here.
    ASSERT_EQ(rows.size(), 4);
    struct Expected {
        const char *number;
        const char *sign;
        const char *code;
        QColor ground;
        QColor accent;
    };
    // A default QColor is invalid and stands for no ground or no accent, which is what context
    // rows have.
    const Expected expected[] = {
        {"1", " ", "keep", QColor(), QColor()},
        {"2", "-", "<b>old</b>", palette.removedBackground, palette.deletion},
        {"2", "+", "new", palette.addedBackground, palette.addition},
        {"4", " ", "only new", QColor(), QColor()},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i]->numberText(), QString::fromUtf8(expected[i].number)) << i;
        EXPECT_EQ(rows[i]->signText(), QString::fromUtf8(expected[i].sign)) << i;
        // The markup is code to show, never formatting.
        EXPECT_EQ(rows[i]->codeText(), QString::fromUtf8(expected[i].code)) << i;
        EXPECT_EQ(rows[i]->background(), expected[i].ground) << i;
        EXPECT_EQ(rows[i]->accent(), expected[i].accent) << i;
    }
    QColor faded = palette.deletion;
    // The factor multiplies the alpha the colour already has, so a translucent palette colour
    // becomes fainter and is not reset to 0.85.
    faded.setAlphaF(faded.alphaF() * 0.85f);
    EXPECT_EQ(rows[1]->numberColour(), faded);
    QColor mutedSign = palette.muted;
    mutedSign.setAlphaF(mutedSign.alphaF() * 0.5f);
    EXPECT_EQ(rows[0]->signColour(), mutedSign);
}

TEST(CodeDiffView, GutterNumbersSignsSeparatorsAndChangedWords)
{
    const CodeDiffPalette palette;
    // Numbers 9 and 10: two digits, ceil(2 x 7.15) + 8.
    const QList<AiDiffLine> lines{{AiDiffLineType::context, QStringLiteral("a"), 9, 9},
                                  {AiDiffLineType::remove, QStringLiteral("final value = total;"), 10, std::nullopt},
                                  {AiDiffLineType::add, QStringLiteral("final count = total;"), std::nullopt, 10},
                                  {AiDiffLineType::context, TextDiffHelper::hunkSeparator(), std::nullopt, std::nullopt},
                                  {AiDiffLineType::remove, QStringLiteral("abc"), 20, std::nullopt},
                                  {AiDiffLineType::add, QStringLiteral("xyz"), std::nullopt, 21},
                                  {AiDiffLineType::remove, QStringLiteral("gone word"), 30, std::nullopt},
                                  {AiDiffLineType::context, QStringLiteral("gone ward"), 31, 22},
                                  {AiDiffLineType::add, QString(), std::nullopt, 23}};
    // The first three lines reach number 10: 2 x 7.15 is 14.3, rounded up to 15, plus 8 gives 23.
    EXPECT_EQ(CodeDiffViewWidget::codeDiffLineNumberGutterWidth(lines.mid(0, 3)), 23);
    EXPECT_EQ(CodeDiffViewWidget::codeDiffLineNumberGutterWidth({{AiDiffLineType::add, QStringLiteral("x"), std::nullopt, 7}}),
              16);
    // No numbers at all gives the width of a single digit: 7.15 rounded up to 8, plus 8.
    EXPECT_EQ(CodeDiffViewWidget::codeDiffLineNumberGutterWidth({}), 16);

    CodeDiffViewWidget view(QStringLiteral("lib/a.dart"), lines, palette);
    ASSERT_NE(view.lineList(), nullptr);
    // The whole list goes up to 31, which is still two digits, so the width stays at 23.
    EXPECT_EQ(view.lineList()->gutterWidth(), 23);
    const QList<CodeDiffLineRow *> &rows = codeDiffRows(view);
    ASSERT_EQ(rows.size(), lines.size());
    // The code starts at 41, and this follows the gutter. With three digits the gutter would be 22
    // + 8 = 30 and the code would start at 48.
    EXPECT_EQ(rows[0]->codeLeft(), 4 + 23 + 14);
    // The separator is an ordinary context line recognised by its text. It shows dots in place of
    // that text and has neither number nor ground.
    EXPECT_TRUE(rows[3]->isSeparator());
    EXPECT_EQ(rows[3]->codeText(), QStringLiteral("···"));
    EXPECT_TRUE(rows[3]->numberText().isEmpty());
    EXPECT_FALSE(rows[3]->background().isValid());
    // The one changed word, marked in both rows.
    EXPECT_EQ(codeDiffMarkedPieces(rows[1]), QStringList{QStringLiteral("value")});
    // The equal text around it, "final " and " = total;", stays unmarked, so a pair of similar
    // lines points at the one word that differs.
    EXPECT_EQ(codeDiffMarkedPieces(rows[2]), QStringList{QStringLiteral("count")});
    // Lines with nothing in common, and a removed line before context: none.
    for (int row : {4, 5, 6, 7})
        EXPECT_TRUE(codeDiffMarkedPieces(rows[row]).isEmpty()) << row;
    // An empty line keeps a space so the row keeps its height.
    EXPECT_EQ(rows[8]->codeText(), QStringLiteral(" "));
    // Compared with a row that has real text at the same width, since a row laid out from an empty
    // string could come out lower.
    EXPECT_EQ(rows[8]->heightForWidth(400), rows[0]->heightForWidth(400));
    view.resize(420, 220);
    test::renderIfAsked(&view, QStringLiteral("code_diff_view"));
}

// What the rows put on screen: the accent bar, the ground, the changed
// word's stronger ground and highlighted keywords.
TEST(CodeDiffView, RowsPaintBarGroundHighlightAndSyntax)
{
    CodeDiffPalette palette;
    // These colours are opaque and far apart, so a sampled pixel can be compared exactly and
    // cannot be taken for another part of the row.
    palette.background = Qt::black;
    palette.addedBackground = QColor(0, 60, 0);
    palette.addedHighlight = QColor(0, 200, 0);
    palette.addition = QColor(0, 0, 255);
    palette.syntax[QStringLiteral("keyword")] = QColor(255, 0, 255);
    // A removed line followed by a similar added one is what makes the view mark changed
    // characters. The long name gives the highlight a wide area to find.
    const QList<AiDiffLine> lines{{AiDiffLineType::remove, QStringLiteral("final a = 1;"), 1, std::nullopt},
                                  {AiDiffLineType::add, QStringLiteral("final bbbbbbbbbbbb = 1;"), std::nullopt, 1}};
    CodeDiffViewWidget view(QStringLiteral("lib/a.dart"), lines, palette);
    view.resize(500, 120);
    const CodeDiffLineRow *added = codeDiffRows(view).at(1);
    // The keyword keeps its colour in the piece before the changed range.
    bool keywordColoured = false;
    // Looks for the range covering "final", characters 0 to 4. If the marking of changed text
    // replaced the syntax colours, or split the range, the flag would stay false.
    for (const QTextLayout::FormatRange &range : added->codeFormats())
        if (range.start == 0 && range.length == 5)
            keywordColoured = range.format.foreground().color() == QColor(255, 0, 255);
    EXPECT_TRUE(keywordColoured);

    // `grab` is not const, hence the cast. It renders the row without the window being shown.
    const QImage picture = const_cast<CodeDiffLineRow *>(added)->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    // Half the height of a single line, so the samples lie well inside the row and off its edges.
    const int middle = int(added->singleLineHeight() / 2);
    EXPECT_EQ(QColor(picture.pixel(1, middle)), palette.addition);
    // Close to the right edge, beyond the short code text, the row shows its plain ground.
    EXPECT_EQ(QColor(picture.pixel(picture.width() - 2, middle)), palette.addedBackground);
    // Somewhere in the code column the changed name lies on its highlight.
    bool highlightShown = false;
    // Where the changed name begins depends on the font, so the test scans along one pixel row
    // near the top and stops at the first hit.
    for (int x = added->codeLeft(); x < picture.width() && !highlightShown; ++x)
        highlightShown = QColor(picture.pixel(x, 1 + 1)) == palette.addedHighlight;
    EXPECT_TRUE(highlightShown);
}

TEST(CodeDiffView, LongLinesWrapUnderTheirNumber)
{
    // Four hundred letters without a space, so the text can wrap only inside the word.
    const QList<AiDiffLine> lines{{AiDiffLineType::add, QString(400, QLatin1Char('x')), std::nullopt, 1},
                                  {AiDiffLineType::add, QStringLiteral("y"), std::nullopt, 2}};
    CodeDiffViewWidget view(QStringLiteral("a.txt"), lines, CodeDiffPalette());
    const QList<CodeDiffLineRow *> &rows = codeDiffRows(view);
    ASSERT_EQ(rows.size(), 2);
    const int single = rows[1]->heightForWidth(300);
    // 11 x 1.45 is 15.95, rounded up to 16, plus 2 gives 18.
    EXPECT_EQ(single, int(std::ceil(11 * 1.45)) + 2);
    // More than 54 pixels at width 300. The next check shows that the height depends on the width,
    // as the same row gets lower at 900.
    EXPECT_GT(rows[0]->heightForWidth(300), 3 * single);
    EXPECT_GT(rows[0]->heightForWidth(300), rows[0]->heightForWidth(900));
}

TEST(CodeDiffView, AnEmptyListDrawsNothing)
{
    CodeDiffViewWidget view(QStringLiteral("lib/a.dart"), {}, CodeDiffPalette());
    // No list is created for an empty diff, and codeDiffRows relies on getting null here.
    EXPECT_EQ(view.lineList(), nullptr);
    EXPECT_FALSE(view.autoFillBackground());
    EXPECT_EQ(view.showMoreRow(), nullptr);
}

// The row that ends a shortened diff: its text, and whether it is there and
// answers a click.
TEST(CodeDiffView, TheShowMoreRowAnnouncesHiddenLines)
{
    const QList<AiDiffLine> lines{{AiDiffLineType::add, QStringLiteral("x"), std::nullopt, 1}};
    struct Case {
        const char *what;
        bool showMore;
        qint64 hidden;
        bool withTap;
        const char *text; // null: no row
    };
    // The row needs both the flag and a count above zero: 0 hidden lines with the flag set shows
    // nothing, and neither do 5 without it. A count of 1 drops the plural s.
    const Case cases[] = {
        {"many", true, 17, true, "··· 17 more changed lines"},
        {"one reads singular", true, 1, true, "··· 1 more changed line"},
        {"five", true, 5, true, "··· 5 more changed lines"},
        {"without a callback it is only text", true, 2, false, "··· 2 more changed lines"},
        {"nothing hidden", true, 0, true, nullptr},
        {"flag not set", false, 5, true, nullptr},
    };
    for (const Case &c : cases) {
        // Declared before the view, because the callback holds a reference to it for as long as
        // the view lives.
        int taps = 0;
        CodeDiffViewOptions options;
        options.showMore = c.showMore;
        options.hiddenCount = c.hidden;
        if (c.withTap)
            options.onTap = [&taps] { ++taps; };
        CodeDiffViewWidget view(QStringLiteral("lib/a.dart"), lines, CodeDiffPalette(), options);
        view.resize(400, 200);
        view.show();
        if (!c.text) {
            EXPECT_EQ(view.showMoreRow(), nullptr) << c.what;
            continue;
        }
        ASSERT_NE(view.showMoreRow(), nullptr) << c.what;
        auto *label = view.showMoreRow()->findChild<QLabel *>(QStringLiteral("codeDiffShowMoreText"));
        // With a callback the label sits inside a clickable row; without one the label may be the
        // row itself, and then the search among children finds nothing.
        if (!label)
            label = qobject_cast<QLabel *>(view.showMoreRow());
        ASSERT_NE(label, nullptr) << c.what;
        EXPECT_EQ(label->text(), QString::fromUtf8(c.text)) << c.what;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << c.what;
        QTest::mouseClick(view.showMoreRow(), Qt::LeftButton);
        // The click is sent in both cases, so a row without a callback is shown to ignore it.
        EXPECT_EQ(taps, c.withTap ? 1 : 0) << c.what;
        // The row is an OrvaneClickable exactly when a callback was given, so plain text does not
        // pose as a control.
        EXPECT_EQ(qobject_cast<OrvaneClickable *>(view.showMoreRow()) != nullptr, c.withTap) << c.what;
    }
}

// A view inside a column is as high as its lines: more lines, taller view;
// it never scrolls.
TEST(CodeDiffView, AFittedViewIsAsHighAsItsLines)
{
    QList<AiDiffLine> lines;
    for (int i = 1; i <= 6; ++i)
        lines.append({AiDiffLineType::add, QStringLiteral("line %1").arg(i), std::nullopt, i});
    // Builds a view of the first `count` lines and returns its height at width 400, so that each
    // comparison below changes one thing, either the number of lines or the line height.
    const auto fitted = [&lines](double lineHeight, int count) {
        CodeDiffViewOptions options;
        options.fontSize = 11;
        options.lineHeight = lineHeight;
        options.fitToLines = true;
        auto view = std::make_unique<CodeDiffViewWidget>(QStringLiteral("a"), lines.mid(0, count), CodeDiffPalette(),
                                                         options);
        // A scroll area inside could hide lines that do not fit. The view has to report its full
        // height to the column instead.
        EXPECT_EQ(view->findChild<QScrollArea *>(), nullptr);
        EXPECT_TRUE(view->hasHeightForWidth());
        return view->heightForWidth(400);
    };
    EXPECT_GT(fitted(1.0, 6), fitted(1.0, 3));
    EXPECT_GT(fitted(1.45, 6), fitted(1.0, 6));
    // Six rows of 18 pixels make 108, with nothing added above, below or between them.
    EXPECT_EQ(fitted(1.45, 6), 6 * (int(std::ceil(11 * 1.45)) + 2));
}

TEST(CodeDiffCountBadge, SignCountAndColour)
{
    CodeDiffPalette palette;
    CodeDiffCountBadge added(12, palette, true);
    CodeDiffCountBadge removed(3, palette, false);
    EXPECT_EQ(added.text(), QStringLiteral("+12"));
    EXPECT_EQ(removed.text(), QStringLiteral("-3"));
    // The text colour is read from the widget palette, while the ground is set through the style
    // sheet and is therefore looked for there.
    EXPECT_EQ(added.palette().color(QPalette::WindowText), palette.addition);
    EXPECT_EQ(removed.palette().color(QPalette::WindowText), palette.deletion);
    EXPECT_EQ(added.font().pixelSize(), 10);
    EXPECT_EQ(added.font().weight(), QFont::DemiBold);
    // The name is written with its alpha, because a translucent ground given as plain RGB would
    // turn opaque.
    EXPECT_TRUE(added.styleSheet().contains(palette.addedBackground.name(QColor::HexArgb)));
    EXPECT_TRUE(removed.styleSheet().contains(palette.removedBackground.name(QColor::HexArgb)));
}

// Encodes a plain red image of the given size. The tests tell images apart by their size, so each
// source gets its own.
QByteArray pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    // The buffer writes straight into `bytes`, which holds the complete PNG once `save` returns.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(MediaPreview, ImagesFromDiskAndFromTheCloudCache)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QDir(root.path()).mkpath(QStringLiteral("assets"));
    QFile file(root.filePath(QStringLiteral("assets/logo.png")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pngBytes(12, 7));
    // Closed before the preview is built, so that no part of the image is still waiting in the
    // write buffer.
    file.close();
    MediaPreviewWidget local(QStringLiteral("assets/logo.png"), root.path(), Qt::black);
    ASSERT_TRUE(local.hasImage());
    EXPECT_EQ(local.image().size(), QSize(12, 7));
    // A path out of the root reads nothing.
    EXPECT_FALSE(MediaPreviewWidget(QStringLiteral("../logo.png"), root.path(), Qt::black).hasImage());

    // The cache is shared by the whole process, so it starts empty here and is emptied again at
    // the end.
    CloudWorkspaceFileCache::clear();
    CloudWorkspaceFileCache::putBinary(pngBytes(5, 9), QStringLiteral("assets/icon.png"), QStringLiteral("p1"));
    MediaPreviewWidget cloud(QStringLiteral("assets/icon.png"), QStringLiteral("cloud://p1"), Qt::black);
    ASSERT_TRUE(cloud.hasImage());
    EXPECT_EQ(cloud.image().size(), QSize(5, 9));
    // A path that is not in the cache leaves the preview without an image.
    EXPECT_FALSE(MediaPreviewWidget(QStringLiteral("assets/missing.png"), QStringLiteral("cloud://p1"), Qt::black).hasImage());
    // A video name gives no still image either, even with a valid root folder.
    EXPECT_FALSE(MediaPreviewWidget(QStringLiteral("clip.mp4"), root.path(), Qt::black).hasImage());
    CloudWorkspaceFileCache::clear();
}

} // namespace
} // namespace orvane
