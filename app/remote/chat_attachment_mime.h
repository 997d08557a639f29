#pragma once

#include <QString>

namespace orvane {

// MIME rules shared by the composer, the attachment previews and uploads.
class ChatAttachmentMime {
public:
    // "image/..." except "image/svg+xml", which is not shown as a picture.
    static bool isImageMime(const QString &mimeType);
    static bool isVideoMime(const QString &mimeType);
    static bool isStageableMediaMime(const QString &mimeType);
    // By the name's ending, ignoring case; "application/octet-stream" when unknown.
    static QString mimeTypeFromFileName(const QString &fileName);
};

} // namespace orvane
