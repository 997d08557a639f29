#pragma once

#include "app/core/text_file_codec.h"
#include "app/platform/file_model.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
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
    // Never waits: a cloud root answers from the cache only. `refusal` is set
    // when the file is there but its bytes are not text.
    static std::optional<QString> readFileSync(const QString &root, const QString &path,
                                               TextFileCodec::Refusal *refusal = nullptr);
    static bool projectRelativeFileExists(const QString &root, const QString &path);
    static std::optional<QString> absoluteFilePath(const QString &root, const QString &path);

    // ---- Writing and deleting --------------------------------------------------
    // Local texts this long or longer are encoded and written on a worker.
    static constexpr qsizetype kInlineWriteMaxLength = 24576;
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

    // ---- Path helpers and the file structure (app/project/files) ----------------
    // Project-relative paths use "/"; "\\" given by a caller is turned into "/".
    static QString joinPath(const QString &folder, const QString &name);
    static QString parentFolderForPath(const QString &path);
    // A file or a folder (the cloud file cache for a cloud root).
    static bool projectRelativePathExists(const QString &root, const QString &path);
    // "main.dart" -> "main copy.dart", "main copy 2.dart", ... in the folder.
    static QString uniqueSiblingPath(const QString &name, const QString &folder, const QString &root);
    // Files only, links skipped, sorted; a listing error passes on.
    static QCoro::Task<QStringList> listFilePathsRecursive(QString root, QString path);
    // Each answers false (logged) on any failure. Rename and copy never
    // replace what is at the destination, and never put a folder inside
    // itself.
    static QCoro::Task<bool> renamePath(QString root, QString from, QString to);
    static QCoro::Task<bool> copyPath(QString root, QString from, QString to);
    static QCoro::Task<bool> createDirectory(QString root, QString path);
    // False without a log line when a file is already there.
    static QCoro::Task<bool> createEmptyFile(QString root, QString path, QString text);

    // ---- File sets of the export and the preview ---------------------------
    static QList<FileModel> dartFilesFromDisk(const QString &projectId, const QString &root);
    // The unsaved editor text of a path, none when clean.
    using EditedTextLookup = std::function<std::optional<QString>(const QString &path)>;
    // The project's files on disk (read on a worker) merged with the given
    // ones, unsaved editor text winning.
    static QCoro::Task<QList<FileModel>> runtimePreviewFiles(QList<FileModel> files, qint64 revision,
                                                             EditedTextLookup editedText, std::optional<QString> root,
                                                             QString projectId, QString typeId);
    static QCoro::Task<QList<FileModel>> filesForExport(QList<FileModel> files, qint64 revision,
                                                        EditedTextLookup editedText, std::optional<QString> root,
                                                        QString projectId, QString typeId);
    // The second list wins on equal paths; sorted by path.
    static QList<FileModel> mergeFileModelsByPath(const QList<FileModel> &first, const QList<FileModel> &second);

    // Text of a local file: UTF-8, or UTF-16 with its byte-order mark (the
    // mark is not part of the text; writeFile puts it back). For bytes that
    // are not text, none, and `refusal` tells why.
    static std::optional<QString> _readTextFileSync(const QString &absolutePath, QString *error = nullptr,
                                                    TextFileCodec::Refusal *refusal = nullptr);
    // The confined local path of a project-relative path, or none.
    static std::optional<QString> localPath(const QString &root, const QString &path, bool linkAsItself = false);
};

} // namespace orvane
