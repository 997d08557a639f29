/*
 * Checks how a diff shows text and how it shows images, by building the widgets and reading back
 * what they hold. The first test turns three hand-made lines into a view and inspects its document
 * block by block. The second generates small PNGs and offers them through two routes, a temporary
 * folder and the cloud file cache, telling them apart by pixel size. The cache is reached through
 * static calls and outlives the test, so it is emptied on both sides of its use.
 */
#include "app/ide/diff/code_diff_view_widget.h"
#include "app/ide/diff/media_preview_widget.h"
#include "app/workspace/cloud_workspace_file_cache.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(CodeDiffView, LinesArePlainTextWithMarksNumbersAndGrounds)
{
    const QList<AiDiffLine> lines{{AiDiffLineType::context, QStringLiteral("keep"), 1, 1},
                                  {AiDiffLineType::remove, QStringLiteral("<b>old</b>"), 2, std::nullopt},
                                  {AiDiffLineType::add, QStringLiteral("new"), std::nullopt, 2}};
    const CodeDiffPalette palette;
    CodeDiffViewWidget view(QStringLiteral("lib/a.dart"), lines, palette);
    EXPECT_TRUE(view.isReadOnly());
    QTextDocument *document = view.document();
    ASSERT_EQ(document->blockCount(), 3);
    // A row is two right-aligned number columns of five characters, two spaces, the mark, one
    // space and the text. A missing number leaves its column blank, so the added line has nine
    // spaces before its 2.
    EXPECT_EQ(document->findBlockByNumber(0).text(), QStringLiteral("    1    1    keep"));
    // The tags come back as literal characters, so file content is not read as markup.
    EXPECT_EQ(document->findBlockByNumber(1).text(), QStringLiteral("    2       - <b>old</b>"));
    EXPECT_EQ(document->findBlockByNumber(2).text(), QStringLiteral("         2  + new"));
    EXPECT_EQ(document->findBlockByNumber(1).blockFormat().background().color(), palette.removedBackground);
    EXPECT_EQ(document->findBlockByNumber(2).blockFormat().background().color(), palette.addedBackground);
    // NoBrush means that a context line sets no background at all, not that it is painted in a
    // neutral colour.
    EXPECT_EQ(document->findBlockByNumber(0).blockFormat().background().style(), Qt::NoBrush);
}

QByteArray pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // QImage leaves new pixels uninitialised, so they are filled before encoding.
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
    // Closing flushes the buffered bytes, so the preview finds a complete file.
    file.close();
    MediaPreviewWidget local(QStringLiteral("assets/logo.png"), root.path(), Qt::black);
    ASSERT_TRUE(local.hasImage());
    EXPECT_EQ(local.image().size(), QSize(12, 7));
    // A path out of the root reads nothing.
    EXPECT_TRUE(MediaPreviewWidget::readImage(QStringLiteral("../logo.png"), root.path()).isNull());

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
