#pragma once

#include "app/remote/message_attachment_model.h"
#include "app/workspace/cursor_send_image.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvane {

// One attachment written into the project.
struct StagedChatImageAttachment {
    QString fileName;
    QString relativePath;
    QString mimeType;
    bool sentAsVision = false;

    bool operator==(const StagedChatImageAttachment &) const = default;
};

// A message's images and videos: the vision images of the turn, the copies
// staged into the project, and the prompt section that tells the agent where
// they are.
class AiCursorSendImagesHelper {
public:
    using ByteLoader = std::function<QCoro::Task<std::optional<QByteArray>>(const MessageAttachmentModel &)>;
    // Writes bytes to a project-relative path of a project root; false when
    // the write failed, an error when it failed in a way that ends staging.
    // The project area's writer (ProjectWorkspaceHelper::writeBinaryFile) in
    // the program, a fake in tests.
    using ProjectFileWriter = std::function<QCoro::Task<bool>(QByteArray, QString projectRoot, QString relativePath)>;
    // The files of a cloud project, for names that must not be overwritten.
    using CloudFileLister = std::function<QCoro::Task<QStringList>(QString projectId)>;

    static inline const QString stagingFolder = QStringLiteral(".orvane/staged-attachments/");
    static constexpr qint64 ffmpegTimeoutMs = 45000;

    static QCoro::Task<QList<CursorSendImage>> resolveForAttachments(QList<MessageAttachmentModel> attachments,
                                                                     ByteLoader loader);
    static QCoro::Task<QList<CursorSendImage>> prepareVisionImages(QList<CursorSendImage> images);
    static QCoro::Task<QList<CursorSendImage>> stageVisionImagesForWorkspace(QList<CursorSendImage> images,
                                                                             QString projectRoot,
                                                                             ProjectFileWriter write);
    static bool hasStageableMedia(const QList<MessageAttachmentModel> &attachments);
    // Without a lister, the gateway's listing.
    static QCoro::Task<QList<StagedChatImageAttachment>> stageMediaAttachments(
        QList<MessageAttachmentModel> attachments, QString projectRoot, QString projectTypeId, ByteLoader loader,
        QSet<QString> visionFileNames, ProjectFileWriter write, CloudFileLister listCloud = {});
    static QString stagingRelativePath(const QString &fileName, const QString &mimeType, const QString &projectTypeId);
    static QString buildAgentOverlay(const QList<MessageAttachmentModel> &attachments,
                                     const QList<StagedChatImageAttachment> &staged, bool frameToolsMissing,
                                     const QHash<QString, int> &frameCounts);
    static bool isUnappliedStagedAttachmentPath(const QStringList &appliedPaths, const QString &editedPath,
                                                const QStringList &stagedPaths);

    static bool isSdkVisionMime(const QString &mimeType);
    static QString _normalizeImageMime(const QString &mimeType);
    static QString _extensionForVisionMime(const QString &mimeType);
    // "_2", "_3" ... before the extension until the path is free.
    static QString _uniqueRelativePath(const QString &path, const QSet<QString> &taken);

private:
    static QCoro::Task<std::optional<CursorSendImage>> _prepareOneVisionImage(CursorSendImage image);
    static QCoro::Task<std::optional<QByteArray>> _convertToJpeg(QByteArray bytes, QString mimeType);
    static std::optional<QByteArray> _convertToPng(const QByteArray &bytes);
    static bool _sameProjectRelativeFile(const QString &a, const QString &b);
};

} // namespace orvane
