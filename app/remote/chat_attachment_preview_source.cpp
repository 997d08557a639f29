/*
 * Decides whether an attachment can be previewed: its MIME type must be an image or a video, and a
 * local path or a storage URL must hold more than blanks.
 */
#include "app/remote/chat_attachment_preview_source.h"

#include "app/remote/chat_attachment_mime.h"

namespace orvane {

bool ChatAttachmentPreviewSource::isImage() const { return ChatAttachmentMime::isImageMime(mimeType); }

bool ChatAttachmentPreviewSource::isVideo() const { return ChatAttachmentMime::isVideoMime(mimeType); }

bool ChatAttachmentPreviewSource::hasLocalPreview() const
{
    // Only the text is tested, not whether the file exists.
    return localPath && !localPath->trimmed().isEmpty();
}

bool ChatAttachmentPreviewSource::canPreview() const
{
    const bool hasStoredCopy = storageUrl && !storageUrl->trimmed().isEmpty();
    return (isImage() || isVideo()) && (hasLocalPreview() || hasStoredCopy);
}

} // namespace orvane
