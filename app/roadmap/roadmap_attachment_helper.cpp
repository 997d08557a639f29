/*
 * Turns picked files or raw paths into pending attachments, checks them against the size limits
 * and names their place in the file store. Picking only gathers paths and hands them to the path
 * conversion, which looks at the disk but applies no limits. Validation is a separate step that
 * works from the recorded sizes alone.
 */
#include "app/roadmap/roadmap_attachment_helper.h"

#include "app/core/log.h"
#include "app/platform/app_constant.h"
#include "app/project/native_file_picker_helper.h"
#include "app/remote/chat_attachment_helper.h"
#include "app/remote/chat_attachment_mime.h"

#include <QFileInfo>
#include <QUuid>

namespace orvane {

QCoro::Task<QList<ChatPendingAttachmentModel>> RoadmapAttachmentHelper::pickFiles()
{
    const QList<ChatPickedFile> picked = co_await NativeFilePickerHelper::pickFiles(pickerTitle);
    QStringList paths;
    for (const ChatPickedFile &file : picked)
        paths.append(file.path);
    co_return pendingFromPaths(paths);
}

QList<ChatPendingAttachmentModel> RoadmapAttachmentHelper::pendingFromPaths(const QStringList &paths)
{
    QList<ChatPendingAttachmentModel> pending;
    for (const QString &raw : paths) {
        const QString path = raw.trimmed();
        if (path.isEmpty())
            continue;
        const QFileInfo info(path);
        // Missing files and folders are dropped without a message, so the result can be shorter
        // than the input. The same path given twice yields two attachments with different ids.
        if (!info.exists() || !info.isFile())
            continue;
        const qint64 size = info.size();
        if (size < 0) {
            log(QStringLiteral("RoadmapAttachmentHelper.pendingFromPaths: cannot measure ") + info.fileName());
            continue;
        }
        ChatPendingAttachmentModel attachment;
        attachment.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        attachment.fileName = info.fileName();
        attachment.mimeType = ChatAttachmentMime::mimeTypeFromFileName(attachment.fileName);
        // A size of 0 is kept here; validatePending() is what refuses an empty file, naming it.
        attachment.sizeBytes = size;
        attachment.localPath = path;
        pending.append(attachment);
    }
    return pending;
}

std::optional<QString> RoadmapAttachmentHelper::validatePending(const QList<ChatPendingAttachmentModel> &pending,
                                                                const QList<ChatPendingAttachmentModel> &existing)
{
    // With nothing new to add the check passes at once, whatever the existing files add up to.
    if (pending.isEmpty())
        return std::nullopt;
    // The running total starts from the existing files, whose sizes are not checked one by one.
    // Three new files of 52428800 bytes reach exactly 157286400 and pass; a fourth of a single
    // byte is refused for the total.
    qint64 total = totalBytes(existing);
    for (const ChatPendingAttachmentModel &attachment : pending) {
        if (attachment.sizeBytes < 1)
            return attachment.fileName + QStringLiteral(" is empty.");
        if (attachment.sizeBytes > kMaxFileBytes)
            return attachment.fileName + QStringLiteral(" is larger than ") +
                   ChatAttachmentHelper::formatSizeLabel(kMaxFileBytes) + QStringLiteral(" (max per file).");
        total += attachment.sizeBytes;
        if (total > kMaxReportBytes)
            return QStringLiteral("Attachments would exceed ") + ChatAttachmentHelper::formatSizeLabel(kMaxReportBytes) +
                   QStringLiteral(" total for this report.");
    }
    return std::nullopt;
}

qint64 RoadmapAttachmentHelper::totalBytes(const QList<ChatPendingAttachmentModel> &pending)
{
    qint64 total = 0;
    for (const ChatPendingAttachmentModel &attachment : pending)
        total += attachment.sizeBytes;
    return total;
}

QString RoadmapAttachmentHelper::limitsHint()
{
    // Both figures come from the constants that validation uses, so the hint and the check agree.
    return QStringLiteral("Up to ") + ChatAttachmentHelper::formatSizeLabel(kMaxFileBytes) +
           QStringLiteral(" per file, ") + ChatAttachmentHelper::formatSizeLabel(kMaxReportBytes) +
           QStringLiteral(" total.");
}

QString RoadmapAttachmentHelper::storagePathFor(const QString &attachmentId, const QString &fileName,
                                                const QString &itemId)
{
    const QString item = itemId.trimmed().isEmpty() ? QStringLiteral("unknown") : itemId.trimmed();
    // A blank id gets a fresh UUID, which keeps two such files of one item in separate folders,
    // but each call then returns a different path; pass an id to get a repeatable one. Item " 42 "
    // with id "a1" gives 42/a1/ below the root.
    const QString attachment = attachmentId.trimmed().isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces)
                                                                : attachmentId.trimmed();
    return AppConstant::feedbackFilesRoot + QLatin1Char('/') + item + QLatin1Char('/') + attachment + QLatin1Char('/') +
           ChatAttachmentHelper::sanitizeFileName(fileName);
}

} // namespace orvane
