#pragma once

#include "app/remote/chat_picked_file.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

class ChatAttachmentHelper {
public:
    static inline const QString pickerTitle = QStringLiteral("Choose file(s) to attach");

    // A short size: "512B", "2.0KB", "1.5MB" (one decimal, 1024 steps).
    static QString formatSizeLabel(qint64 bytes);
    // Every character but ASCII letters and digits, "_", ".", "-" and space
    // becomes "_", then trimmed; an empty name, or one made only of dots (which
    // would name the folder or its parent), becomes "attachment".
    static QString sanitizeFileName(const QString &fileName);
    // The file's bytes, or none on any failure (logged).
    static std::optional<QByteArray> readLocalBytes(const QString &localPath);
    // One entry per existing file, in order, with its path trimmed; blank
    // paths and paths that name no file (or a folder) are skipped.
    static QList<ChatPickedFile> pickedFilesFromPaths(const QStringList &paths);
    // The desktop's multi-file picker (the ChatFilePicker port); empty when
    // cancelled.
    static QCoro::Task<QList<ChatPickedFile>> pickFiles();
};

} // namespace orvane
