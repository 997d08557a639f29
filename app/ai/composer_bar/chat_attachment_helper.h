#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace orvane {

class ChatAttachmentHelper {
public:
    // Every character but letters, digits, "_", ".", "-" and space becomes
    // "_", then trimmed; an empty name, or one made only of dots (which
    // would name the folder or its parent), becomes "attachment".
    static QString sanitizeFileName(const QString &fileName);
    // The file's bytes, or none on any failure (logged).
    static std::optional<QByteArray> readLocalBytes(const QString &localPath);
};

} // namespace orvane
