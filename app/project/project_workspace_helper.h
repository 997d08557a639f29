#pragma once

#include "app/platform/file_model.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

class WorkspaceGatewayClient;

// The one place that reads, writes, deletes and tests a project's files,
// on disk under a local root or in the cloud workspace under a "cloud://"
// root (keeping the cloud file cache in step). Local paths are confined to
// the root: a path that would leave it, or a link inside it that leads out,
// is refused with the operation's log line.
class ProjectWorkspaceHelper {
public:
    // ---- Path kinds ----------------------------------------------------------
    static bool isImageAssetPath(const QString &path);
    static bool isVideoAssetPath(const QString &path);
    static bool isAudioAssetPath(const QString &path);
    static bool isMediaPreviewPath(const QString &path);
    static bool isBinaryAssetPath(const QString &path);
    static bool shouldTrackInAiSession(const QString &path);
    static QString fileNameForPath(const QString &path);

    // ---- Reading ---------------------------------------------------------------
    static QCoro::Task<std::optional<QString>> readFile(QString root, QString path);
    // Never waits: a cloud root answers from the cache only.
    static std::optional<QString> readFileSync(const QString &root, const QString &path);
    static bool projectRelativeFileExists(const QString &root, const QString &path);
    static std::optional<QString> absoluteFilePath(const QString &root, const QString &path);

    // ---- Writing and deleting --------------------------------------------------
    static QCoro::Task<bool> writeFile(QString content, QString root, QString path, bool allowCreate = true,
                                       bool allowCreateEmpty = false, bool flushToDisk = true);
    static QCoro::Task<bool> writeTextFileUnlessDestructive(QString content, QString root, QString path,
                                                            bool allowCreate, bool allowEmptyOverwrite = false,
                                                            bool flushToDisk = true);
    static bool wouldWipeDiskText(const QString &content, const QString &root, const QString &path);
    // Empty bytes give false. A cloud write that fails throws after logging.
    static QCoro::Task<bool> writeBinaryFile(QByteArray bytes, QString projectRoot, QString relativePath);
    static QCoro::Task<bool> deletePath(QString root, QString path);

    // ---- Whole paths and whole projects ----------------------------------------
    static std::optional<QString> resolveProjectRelativePath(const QString &path,
                                                             const std::optional<QString> &projectRoot = {},
                                                             const QStringList &knownPaths = {});
    static bool diskPathMatchesProjectSources(const QString &folder, const QList<FileModel> &cloudFiles,
                                              const std::optional<QString> &projectName);
    // Editable, synchronised text files, sorted by path. Safe on a
    // background worker for a local root.
    static QList<FileModel> textFilesFromDisk(const QString &projectId, const QString &root);
    static QString languageForPath(const QString &path);

    // Text of a local file: UTF-8, or UTF-16 with its byte-order mark.
    static std::optional<QString> _readTextFileSync(const QString &absolutePath, QString *error = nullptr);
    // The confined local path of a project-relative path, or none.
    static std::optional<QString> localPath(const QString &root, const QString &path, bool linkAsItself = false);
};

} // namespace orvane
