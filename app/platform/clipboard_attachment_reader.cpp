/*
 * Turns what is on the clipboard into local file paths. readAttachmentPaths tries local file URLs,
 * then PNG bytes, then any image Qt can decode, and stops at the first source that applies. Both
 * image routes end in savePngBytes, which makes a fresh folder first and then creates the file in
 * it. Nothing is remembered between calls, and a failed step gives an empty result.
 */
#include "app/platform/clipboard_attachment_reader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>

#include <cstdlib>

namespace orvane {

namespace {

const QString kClipboardReaderPngMime = QStringLiteral("image/png");

bool clipboardReaderIsPng(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&buffer);
    // The format comes from the bytes, not from the clipboard's label. canRead() is only a quick
    // test that does not decode the pixels.
    reader.setDecideFormatFromContent(true);
    return reader.format() == "png" && reader.canRead();
}

// Created new, never opened over an existing file or link.
bool clipboardReaderWriteNewFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    // A short write counts as failure, and the file is removed so that no path to a partial image
    // is handed out.
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    if (!written)
        file.remove();
    return written;
}

} // namespace

QString ClipboardAttachmentReader::makeClipboardTempFolder(const QString &tempRoot)
{
    if (tempRoot.isEmpty())
        return {};
    // mkdtemp picks a fresh random name and makes the folder 0700 in one
    // step, so two reads never share a folder and nobody else can plant one.
    QByteArray pattern = QFile::encodeName(QDir(tempRoot).filePath(kFolderPrefix + QStringLiteral("XXXXXX")));
    // mkdtemp replaces the X's inside `pattern` itself, so the buffer holds the real name
    // afterwards. It creates only the last path component, so `tempRoot` must already exist.
    if (!::mkdtemp(pattern.data()))
        return {};
    return QFile::decodeName(pattern);
}

QStringList ClipboardAttachmentReader::readAttachmentPaths(const QMimeData *data, const QString &tempRoot)
{
    if (!data)
        return {};
    // One local file is enough to ignore any image offered beside it.
    if (const QStringList files = localFilePaths(*data); !files.isEmpty())
        return files;
    if (data->hasFormat(kClipboardReaderPngMime)) {
        const QByteArray bytes = data->data(kClipboardReaderPngMime);
        if (clipboardReaderIsPng(bytes)) {
            // Once the bytes are known to be PNG, a failed save ends the read with an empty list;
            // only mislabelled bytes go on to saveImage.
            const QString path = savePngBytes(bytes, tempRoot);
            return path.isEmpty() ? QStringList() : QStringList{path};
        }
    }
    const QString path = saveImage(*data, tempRoot);
    return path.isEmpty() ? QStringList() : QStringList{path};
}

QStringList ClipboardAttachmentReader::localFilePaths(const QMimeData &data)
{
    QStringList paths;
    if (!data.hasUrls())
        return paths;
    for (const QUrl &url : data.urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (!path.isEmpty())
            paths.append(path);
    }
    return paths;
}

QString ClipboardAttachmentReader::savePngBytes(const QByteArray &bytes, const QString &tempRoot)
{
    const QString folder = makeClipboardTempFolder(tempRoot);
    if (folder.isEmpty())
        return {};
    const QString file = QDir(folder).filePath(kImageFileName);
    return clipboardReaderWriteNewFile(file, bytes) ? file : QString();
}

QString ClipboardAttachmentReader::saveImage(const QMimeData &data, const QString &tempRoot)
{
    QImage image;
    if (data.hasImage())
        image = qvariant_cast<QImage>(data.imageData());
    // Image bytes offered under another format (or mislabelled as PNG).
    if (image.isNull()) {
        for (const QString &format : data.formats()) {
            // A failed load leaves the image null, so the loop goes on to the next image format.
            if (format.startsWith(QLatin1String("image/")) && image.loadFromData(data.data(format)))
                break;
        }
    }
    if (image.isNull())
        return {};
    QByteArray encoded;
    QBuffer buffer(&encoded);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return savePngBytes(encoded, tempRoot);
}

} // namespace orvane
