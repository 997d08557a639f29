#pragma once

#include "app/remote/chat_pending_attachment_model.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

// The files a feedback report carries: picking them, the size limits (per
// file and per report, both inclusive) and their place in the file store.
class RoadmapAttachmentHelper {
public:
    static constexpr qint64 kMaxFileBytes = 52428800;    // 50 MiB
    static constexpr qint64 kMaxReportBytes = 157286400; // 150 MiB
    static inline const QString pickerTitle = QStringLiteral("Attach screenshot, recording, or file");

    static QCoro::Task<QList<ChatPendingAttachmentModel>> pickFiles();
    // One pending attachment per existing file, paths trimmed; a path that
    // cannot be measured is logged and skipped.
    static QList<ChatPendingAttachmentModel> pendingFromPaths(const QStringList &paths);
    // The first failing file's message, or none; `existing` counts towards the
    // report's total.
    static std::optional<QString> validatePending(const QList<ChatPendingAttachmentModel> &pending,
                                                  const QList<ChatPendingAttachmentModel> &existing = {});
    static qint64 totalBytes(const QList<ChatPendingAttachmentModel> &pending);
    static qint64 maxFileBytes() { return kMaxFileBytes; }
    static qint64 maxReportBytes() { return kMaxReportBytes; }
    static QString limitsHint();
    // Feedback/<item>/<attachment>/<cleaned file name>.
    static QString storagePathFor(const QString &attachmentId, const QString &fileName, const QString &itemId);
};

} // namespace orvane
