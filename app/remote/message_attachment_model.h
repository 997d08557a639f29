#pragma once

#include <QString>
#include <QVariantMap>

namespace orvane {

// A file attached to a chat or support message, as stored with the message.
struct MessageAttachmentModel {
    QString id;
    QString fileName;
    QString mimeType = QStringLiteral("application/octet-stream");
    qint64 sizeBytes = 0;
    QString storageUrl;
    QString storagePath;

    // Never fails: every field falls back to its default.
    static MessageAttachmentModel fromMap(const QVariantMap &map);
    QVariantMap toMap() const;
    QString toString() const;

    friend bool operator==(const MessageAttachmentModel &, const MessageAttachmentModel &) = default;
};

} // namespace orvane
