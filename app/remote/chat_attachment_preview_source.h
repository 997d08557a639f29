#pragma once

#include <QString>

#include <optional>

namespace orvane {

// What an attachment preview shows: a local file before upload, or the
// stored copy afterwards.
struct ChatAttachmentPreviewSource {
    QString fileName;
    QString mimeType;
    std::optional<QString> localPath;
    std::optional<QString> storageUrl;

    bool isImage() const;
    bool isVideo() const;
    bool hasLocalPreview() const;
    bool canPreview() const;
};

} // namespace orvane
