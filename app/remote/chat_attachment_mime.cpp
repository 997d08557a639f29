/*
 * Sorts MIME types into images, videos and the rest, and derives a type from a file name's ending.
 * The type tests compare case-sensitively with lower-case text, which is the form the table below
 * yields.
 */
#include "app/remote/chat_attachment_mime.h"

#include <array>
#include <utility>

namespace orvane {

bool ChatAttachmentMime::isImageMime(const QString &mimeType)
{
    return mimeType.startsWith(QLatin1String("image/")) && mimeType != QLatin1String("image/svg+xml");
}

bool ChatAttachmentMime::isVideoMime(const QString &mimeType)
{
    return mimeType.startsWith(QLatin1String("video/"));
}

bool ChatAttachmentMime::isStageableMediaMime(const QString &mimeType)
{
    // SVG is refused here too, since isImageMime leaves it out.
    return isImageMime(mimeType) || isVideoMime(mimeType);
}

QString ChatAttachmentMime::mimeTypeFromFileName(const QString &fileName)
{
    // The array size must equal the number of rows: a larger one would leave null entries, whose
    // empty ending matches every name. Row order doesn't matter, as no ending is the tail of
    // another.
    static const std::array<std::pair<const char *, const char *>, 19> endings{{
        {".png", "image/png"},        {".jpg", "image/jpeg"},       {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},        {".webp", "image/webp"},      {".heic", "image/heic"},
        {".heif", "image/heic"},      {".svg", "image/svg+xml"},    {".mp4", "video/mp4"},
        {".webm", "video/webm"},      {".mov", "video/quicktime"},  {".m4v", "video/x-m4v"},
        {".pdf", "application/pdf"},  {".json", "application/json"}, {".md", "text/markdown"},
        {".txt", "text/plain"},       {".dart", "text/plain"},      {".yaml", "text/yaml"},
        {".yml", "text/yaml"},
    }};
    const QString lower = fileName.toLower();
    for (const auto &[ending, mime] : endings) {
        // "Photo.JPG" is lowered first and gives "image/jpeg"; for "notes.txt.png" only the final
        // ending counts.
        if (lower.endsWith(QLatin1String(ending)))
            return QString::fromLatin1(mime);
    }
    return QStringLiteral("application/octet-stream");
}

} // namespace orvane
