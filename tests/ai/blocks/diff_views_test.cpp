#include "app/ai/blocks/code_diff_count_badge.h"
#include "app/ai/blocks/code_diff_view_widget.h"
#include "app/ai/blocks/media_preview_widget.h"
#include "app/ai/model/text_diff_helper.h"
#include "app/ui/orvane_ink_well.h"
#include "app/workspace/cloud_workspace_file_cache.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>

namespace orvane {
namespace {

TEST(CodeDiffView, LinesArePlainTextWithMarksNumbersAndGrounds)
{
    const QList<AiDiffLine> lines{{AiDiffLineType::context, QStringLiteral("keep"), 1, 1},
                                  {AiDiffLineType::remove, QStringLiteral("<b>old</b>"), 2, std::nullopt},
                                  {AiDiffLineType::add, QStringLiteral("new"), std::nullopt, 2}};
    const CodeDiffPalette palette;
    CodeDiffViewWidget view(QStringLiteral("lib/a.dart"), lines, palette);
    EXPECT_TRUE(view.lineView()->isReadOnly());
    EXPECT_EQ(view.showMoreRow(), nullptr);
    QTextDocument *document = view.lineView()->document();
    ASSERT_EQ(document->blockCount(), 3);
    EXPECT_EQ(document->findBlockByNumber(0).text(), QStringLiteral("1   keep"));
    EXPECT_EQ(document->findBlockByNumber(1).text(), QStringLiteral("2 - <b>old</b>"));
    EXPECT_EQ(document->findBlockByNumber(2).text(), QStringLiteral("2 + new"));
    EXPECT_EQ(document->findBlockByNumber(1).blockFormat().background().color(), palette.removedBackground);
    EXPECT_EQ(document->findBlockByNumber(2).blockFormat().background().color(), palette.addedBackground);
    EXPECT_EQ(document->findBlockByNumber(0).blockFormat().background().style(), Qt::NoBrush);
}

// The text of a row's pieces drawn on `ground`.
QStringList codeDiffMarkedPieces(const QTextBlock &block, const QColor &ground)
{
    QStringList pieces;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.charFormat().background().style() != Qt::NoBrush
            && fragment.charFormat().background().color() == ground)
            pieces.append(fragment.text());
    }
    return pieces;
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
    EXPECT_EQ(CodeDiffViewWidget::codeDiffLineNumberGutterWidth(lines.mid(0, 3)), 23);
    EXPECT_EQ(CodeDiffViewWidget::codeDiffLineNumberGutterWidth({{AiDiffLineType::add, QStringLiteral("x"), std::nullopt, 7}}),
              16);
    EXPECT_EQ(CodeDiffViewWidget::codeDiffLineNumberGutterWidth({}), 16);

    CodeDiffViewWidget view(QStringLiteral("lib/a.dart"), lines, palette);
    QTextDocument *document = view.lineView()->document();
    ASSERT_EQ(document->blockCount(), lines.size());
    EXPECT_EQ(document->findBlockByNumber(0).text(), QStringLiteral(" 9   a"));
    EXPECT_EQ(document->findBlockByNumber(3).text(), QStringLiteral("···"));
    EXPECT_EQ(int(document->findBlockByNumber(3).blockFormat().alignment() & Qt::AlignHorizontal_Mask), int(Qt::AlignHCenter));
    // The one changed word, marked in both rows.
    EXPECT_EQ(codeDiffMarkedPieces(document->findBlockByNumber(1), palette.removedHighlight), QStringList{QStringLiteral("value")});
    EXPECT_EQ(codeDiffMarkedPieces(document->findBlockByNumber(2), palette.addedHighlight), QStringList{QStringLiteral("count")});
    // Lines with nothing in common, and a removed line before context: none.
    for (int row : {4, 5, 6, 7}) {
        EXPECT_TRUE(codeDiffMarkedPieces(document->findBlockByNumber(row), palette.removedHighlight).isEmpty()) << row;
        EXPECT_TRUE(codeDiffMarkedPieces(document->findBlockByNumber(row), palette.addedHighlight).isEmpty()) << row;
    }
    // An empty line keeps a space so the row keeps its height.
    EXPECT_EQ(document->findBlockByNumber(8).text(), QStringLiteral("23 +  "));
}

TEST(CodeDiffView, AnEmptyListDrawsNoLines)
{
    CodeDiffViewWidget view(QStringLiteral("lib/a.dart"), {}, CodeDiffPalette());
    EXPECT_TRUE(view.lineView()->document()->toPlainText().isEmpty());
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
    const Case cases[] = {
        {"many", true, 17, true, "··· 17 more changed lines"},
        {"one reads singular", true, 1, true, "··· 1 more changed line"},
        {"five", true, 5, true, "··· 5 more changed lines"},
        {"without a callback it is only text", true, 2, false, "··· 2 more changed lines"},
        {"nothing hidden", true, 0, true, nullptr},
        {"flag not set", false, 5, true, nullptr},
    };
    for (const Case &c : cases) {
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
        if (!label)
            label = qobject_cast<QLabel *>(view.showMoreRow());
        ASSERT_NE(label, nullptr) << c.what;
        EXPECT_EQ(label->text(), QString::fromUtf8(c.text)) << c.what;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << c.what;
        QTest::mouseClick(view.showMoreRow(), Qt::LeftButton);
        EXPECT_EQ(taps, c.withTap ? 1 : 0) << c.what;
        EXPECT_EQ(qobject_cast<OrvaneClickable *>(view.showMoreRow()) != nullptr, c.withTap) << c.what;
    }
}

// A view inside a column is as high as its lines: taller lines, taller view;
// it never scrolls vertically.
TEST(CodeDiffView, AFittedViewIsAsHighAsItsLines)
{
    QList<AiDiffLine> lines;
    for (int i = 1; i <= 6; ++i)
        lines.append({AiDiffLineType::add, QStringLiteral("line %1").arg(i), std::nullopt, i});
    const auto fitted = [&lines](double lineHeight, int count) {
        CodeDiffViewOptions options;
        options.fontSize = 11;
        options.lineHeight = lineHeight;
        options.fitToLines = true;
        auto view = std::make_unique<CodeDiffViewWidget>(QStringLiteral("a"), lines.mid(0, count), CodeDiffPalette(),
                                                         options);
        EXPECT_EQ(view->lineView()->font().pixelSize(), 11);
        EXPECT_EQ(view->lineView()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        return view->lineView()->height();
    };
    EXPECT_GT(fitted(1.0, 6), fitted(1.0, 3));
    EXPECT_GT(fitted(1.45, 6), fitted(1.0, 6));
}

TEST(CodeDiffCountBadge, SignCountAndColour)
{
    CodeDiffPalette palette;
    CodeDiffCountBadge added(12, palette, true);
    CodeDiffCountBadge removed(3, palette, false);
    EXPECT_EQ(added.text(), QStringLiteral("+12"));
    EXPECT_EQ(removed.text(), QStringLiteral("-3"));
    EXPECT_EQ(added.palette().color(QPalette::WindowText), palette.addition);
    EXPECT_EQ(removed.palette().color(QPalette::WindowText), palette.deletion);
    EXPECT_EQ(added.font().pixelSize(), 10);
    EXPECT_EQ(added.font().weight(), QFont::DemiBold);
    EXPECT_TRUE(added.styleSheet().contains(palette.addedBackground.name(QColor::HexArgb)));
    EXPECT_TRUE(removed.styleSheet().contains(palette.removedBackground.name(QColor::HexArgb)));
}

QByteArray pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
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
    file.close();
    MediaPreviewWidget local(QStringLiteral("assets/logo.png"), root.path(), Qt::black);
    ASSERT_TRUE(local.hasImage());
    EXPECT_EQ(local.image().size(), QSize(12, 7));
    // A path out of the root reads nothing.
    EXPECT_FALSE(MediaPreviewWidget(QStringLiteral("../logo.png"), root.path(), Qt::black).hasImage());

    CloudWorkspaceFileCache::clear();
    CloudWorkspaceFileCache::putBinary(pngBytes(5, 9), QStringLiteral("assets/icon.png"), QStringLiteral("p1"));
    MediaPreviewWidget cloud(QStringLiteral("assets/icon.png"), QStringLiteral("cloud://p1"), Qt::black);
    ASSERT_TRUE(cloud.hasImage());
    EXPECT_EQ(cloud.image().size(), QSize(5, 9));
    EXPECT_FALSE(MediaPreviewWidget(QStringLiteral("assets/missing.png"), QStringLiteral("cloud://p1"), Qt::black).hasImage());
    EXPECT_FALSE(MediaPreviewWidget(QStringLiteral("clip.mp4"), root.path(), Qt::black).hasImage());
    CloudWorkspaceFileCache::clear();
}

} // namespace
} // namespace orvane
