#pragma once

#include <QString>
#include <QStringList>

class QMimeData;

namespace orvane {

// Answers the clipboard channel's "readAttachmentPaths": the local files on
// the clipboard, or its image saved as "screenshot.png" in a new private
// folder under `tempRoot`. Image folders are left for the application to
// attach from; nothing here deletes them.
class ClipboardAttachmentReader {
public:
    static inline const QString kFolderPrefix = QStringLiteral("orvane_chat_clipboard_");
    static inline const QString kImageFileName = QStringLiteral("screenshot.png");

    // In order of preference: the local file URLs in their order; PNG bytes
    // written unchanged; any other image encoded as PNG. Empty when none
    // gives a path.
    static QStringList readAttachmentPaths(const QMimeData *data, const QString &tempRoot);

    // A new folder "<tempRoot>/orvane_chat_clipboard_XXXXXX" readable only by
    // the user; empty on failure.
    static QString makeClipboardTempFolder(const QString &tempRoot);

private:
    static QStringList localFilePaths(const QMimeData &data);
    static QString savePngBytes(const QByteArray &bytes, const QString &tempRoot);
    static QString saveImage(const QMimeData &data, const QString &tempRoot);
};

} // namespace orvane
