/*
 * Feeds hand-built QMimeData to the clipboard reader, with a temporary folder as the root for
 * saved images, so no real clipboard is involved. The cases follow the reader's order of choice:
 * local files first, then PNG bytes kept as they are, then any image that can be decoded and
 * encoded again, and otherwise no paths. They also check that the root stays empty when nothing
 * had to be saved.
 */
#include "app/platform/clipboard_attachment_reader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// Encodes a 4 by 3 picture in memory; the buffer writes straight into bytes.
QByteArray pngBytes(const QColor &colour)
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A file that cannot be opened reads as empty, which then fails a comparison with real image
// bytes.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ClipboardReaderTest : public ::testing::Test {
protected:
    QTemporaryDir temp;
    QString root() const { return temp.path(); }

    // The saved file must sit alone in a fresh private folder of ours.
    void expectPrivateImageFolder(const QString &path)
    {
        const QFileInfo file(path);
        EXPECT_EQ(file.fileName(), QStringLiteral("screenshot.png"));
        const QFileInfo folder(file.absolutePath());
        EXPECT_TRUE(folder.fileName().startsWith(QStringLiteral("orvane_chat_clipboard_")));
        EXPECT_EQ(folder.absolutePath(), QFileInfo(root()).absoluteFilePath());
        // Masks out the owner's bits and requires the rest to be empty. Mode 0700 passes, while
        // 0755 would leave read and execute for group and others.
        EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
                  QFile::Permissions());
    }
};

} // namespace

TEST_F(ClipboardReaderTest, FilesComeInTheirOrderAndWinOverAnImage)
{
    QMimeData data;
    // Three URLs give two paths: the https one is not a local file and is dropped, and the others
    // keep their order. The space in "a b.png" comes back as a plain space. The test creates
    // neither file.
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/b.txt")), QUrl(QStringLiteral("https://example.com/x")),
                  QUrl::fromLocalFile(QStringLiteral("/tmp/a b.png"))});
    data.setData(QStringLiteral("image/png"), pngBytes(Qt::red));
    EXPECT_EQ(ClipboardAttachmentReader::readAttachmentPaths(&data, root()),
              (QStringList{"/tmp/b.txt", "/tmp/a b.png"}));
    // The PNG bytes were on offer as well, but with files present no image folder may be made.
    EXPECT_TRUE(QDir(root()).isEmpty());
}

TEST_F(ClipboardReaderTest, PngBytesAreWrittenUnchangedEachReadInAFolderOfItsOwn)
{
    const QByteArray bytes = pngBytes(Qt::blue);
    QMimeData data;
    data.setData(QStringLiteral("image/png"), bytes);

    // Both reads save under the name screenshot.png, so only separate folders keep the second from
    // overwriting the first.
    const QStringList first = ClipboardAttachmentReader::readAttachmentPaths(&data, root());
    const QStringList second = ClipboardAttachmentReader::readAttachmentPaths(&data, root());
    ASSERT_EQ(first.size(), 1);
    ASSERT_EQ(second.size(), 1);
    EXPECT_NE(QFileInfo(first[0]).absolutePath(), QFileInfo(second[0]).absolutePath());
    EXPECT_EQ(readAll(first[0]), bytes);
    EXPECT_EQ(readAll(second[0]), bytes);
    expectPrivateImageFolder(first[0]);
}

TEST_F(ClipboardReaderTest, AnImageAloneIsEncodedAsPng)
{
    QImage image(5, 2, QImage::Format_RGB32);
    image.fill(Qt::green);
    QMimeData data;
    // Sets a decoded image only, with no image/png bytes, so the reader has to do the encoding
    // itself.
    data.setImageData(image);

    const QStringList paths = ClipboardAttachmentReader::readAttachmentPaths(&data, root());
    ASSERT_EQ(paths.size(), 1);
    expectPrivateImageFolder(paths[0]);
    QImageReader reader(paths[0]);
    EXPECT_EQ(reader.format(), QByteArray("png"));
    const QImage saved = reader.read();
    EXPECT_EQ(saved.size(), QSize(5, 2));
    // PNG is lossless, so the pixel must match exactly.
    EXPECT_EQ(saved.pixelColor(0, 0), QColor(Qt::green));
}

TEST_F(ClipboardReaderTest, BytesLabelledPngThatAreNotPngTakeTheImagePath)
{
    QImage image(3, 3, QImage::Format_RGB32);
    image.fill(Qt::yellow);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Needs Qt's JPEG support for writing here and for reading inside the reader.
    image.save(&buffer, "JPG");

    // Both cases carry the image/png label. The JPEG can still be decoded and gives one file,
    // while the plain text cannot and gives none.
    const struct {
        QByteArray bytes;
        bool expectFile;
    } cases[] = {{jpeg, true}, {QByteArray("not an image at all"), false}};
    for (const auto &c : cases) {
        QMimeData data;
        data.setData(QStringLiteral("image/png"), c.bytes);
        const QStringList paths = ClipboardAttachmentReader::readAttachmentPaths(&data, root());
        // An assertion and not an expectation, because paths[0] is used below when a file is due.
        ASSERT_EQ(paths.size(), c.expectFile ? 1 : 0);
        if (c.expectFile) {
            // Re-encoded: what lands on disk is a real PNG, never the bytes offered.
            EXPECT_NE(readAll(paths[0]), c.bytes);
            EXPECT_EQ(QImageReader(paths[0]).format(), QByteArray("png"));
        }
    }
}

TEST_F(ClipboardReaderTest, TextOnlyOrNothingGivesNoPaths)
{
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    EXPECT_TRUE(ClipboardAttachmentReader::readAttachmentPaths(&text, root()).isEmpty());
    // A null data pointer is valid input and means an empty clipboard.
    EXPECT_TRUE(ClipboardAttachmentReader::readAttachmentPaths(nullptr, root()).isEmpty());
    EXPECT_TRUE(QDir(root()).isEmpty());
}
