#pragma once

#include <QString>

namespace orvane {

// A file picked in the composer that is not uploaded yet.
struct ChatPendingAttachmentModel {
    QString id;
    QString fileName;
    // Empty when the type could not be determined.
    QString mimeType;
    qint64 sizeBytes = 0;
    QString localPath;

    QString toString() const
    {
        return QStringLiteral("ChatPendingAttachmentModel(id: ") + id + QStringLiteral(", fileName: ") + fileName +
               QLatin1Char(')');
    }

    friend bool operator==(const ChatPendingAttachmentModel &, const ChatPendingAttachmentModel &) = default;
};

} // namespace orvane
