/*
 * Carries out a project's file operations by choosing between two backends on each call. A cloud
 * root goes through CloudFileRoutes, and CloudWorkspaceFileCache is changed only after the route
 * call has succeeded; a local root goes through localPath, which confines the path before the disk
 * is touched. Local text writes share the OrderedFileWrites queue: a long text, or any text while
 * the queue is busy, waits its turn there, and binary writes and deletions drain the queue first.
 * Failures come back as false or an empty optional, except for a failed cloud write of binary
 * data, which throws.
 */
#include "app/project/project_workspace_helper.h"

#include "app/ai/markup/ai_protected_paths_helper.h"
#include "app/core/errors.h"
#include "app/core/file_jobs.h"
#include "app/core/log.h"
#include "app/core/ordered_file_writes.h"
#include "app/core/path_confinement.h"
#include "app/core/secret_redaction.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/platform/project_new_file_types_helper.h"
#include "app/workspace/cloud_file_routes.h"
#include "app/workspace/cloud_workspace_file_cache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace orvane {

namespace {

// Works on a copy, so the caller's string keeps its form: "lib\a.dart" comes back as "lib/a.dart".
// The prefix tests and the search for the last slash below count on this form.
QString posix(const QString &path)
{
    return QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

std::optional<QString> extensionForPath(const QString &path)
{
    return ProjectNewFileTypesHelper::assetExtensionOfPath(path);
}

// All logging in this file passes through here, so paths and error texts are redacted before they
// are written out.
void logLine(const QString &line)
{
    log(SecretRedaction::redact(line));
}

bool writeLocalBytes(const QString &target, const QByteArray &bytes, bool flushToDisk, QString &error)
{
    // Neither QFile nor QSaveFile creates parent folders, so this has to come first. mkpath also
    // succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
        error = QStringLiteral("cannot create the folder of ") + target;
        return false;
    }
    if (flushToDisk) {
        // QSaveFile writes to a temporary file and puts it in place of the target in commit(). A
        // failed open, a short write or a failed commit therefore leaves the old content as it
        // was.
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            error = file.errorString();
            return false;
        }
        return true;
    }
    // Without the flush the target itself is truncated and rewritten, which saves the temporary
    // file and the commit.
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        error = file.errorString();
        return false;
    }
    return true;
}

QString refusedPathError(const QString &path)
{
    return QStringLiteral("path outside the project: ") + path;
}

} // namespace

// ---- Path kinds -----------------------------------------------------------------

bool ProjectWorkspaceHelper::isImageAssetPath(const QString &path)
{
    return ProjectNewFileTypesHelper::isImageAssetPath(path);
}

bool ProjectWorkspaceHelper::isVideoAssetPath(const QString &path)
{
    return ProjectNewFileTypesHelper::isVideoAssetPath(path);
}

bool ProjectWorkspaceHelper::isAudioAssetPath(const QString &path)
{
    return ProjectNewFileTypesHelper::isAudioAssetPath(path);
}

bool ProjectWorkspaceHelper::isMediaPreviewPath(const QString &path)
{
    return isImageAssetPath(path) || isVideoAssetPath(path) || isAudioAssetPath(path);
}

bool ProjectWorkspaceHelper::isBinaryAssetPath(const QString &path)
{
    // A path for which no asset extension is found counts as not binary; the optional is tested
    // before it is read.
    const auto ext = extensionForPath(path);
    return ext && ProjectNewFileTypesHelper::isBinaryAssetExtension(*ext);
}

// The order of the tests matters: a protected path is turned down before the folder list is looked
// at, so a protected file under lib/ stays out. Prefixes count only from the start of the path:
// "lib/main.dart" can pass, "packages/a/lib/main.dart" cannot. The three single files are compared
// as whole paths, so "example/pubspec.yaml" is not tracked either.
bool ProjectWorkspaceHelper::shouldTrackInAiSession(const QString &path)
{
    if (!ProjectNewFileTypesHelper::isEditableTextPath(path))
        return false;
    const QString p = posix(path);
    if (AiProtectedPathsHelper::isProtectedFromAi(p))
        return false;
    static const char *const prefixes[] = {"lib/", "test/", "docs/", "functions/", "android/", "ios/",
                                           "web/", "macos/", "linux/", "windows/", ".idea/"};
    for (const char *prefix : prefixes) {
        if (p.startsWith(QLatin1String(prefix)))
            return true;
    }
    return p == QLatin1String("README.md") || p == QLatin1String("pubspec.yaml") ||
           p == QLatin1String("analysis_options.yaml");
}

QString ProjectWorkspaceHelper::fileNameForPath(const QString &path)
{
    const QString p = posix(path);
    // In "lib/main.dart" the last slash is at 3, so the name starts at 4. Without a slash
    // lastIndexOf gives -1 and the whole path is returned; a path that ends in a slash gives an
    // empty name.
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

// ---- Local paths ----------------------------------------------------------------

std::optional<QString> ProjectWorkspaceHelper::localPath(const QString &root, const QString &path, bool linkAsItself)
{
    return PathConfinement::resolveRelative(root, posix(path),
                                            linkAsItself ? PathConfinement::LastLink::AsItself
                                                         : PathConfinement::LastLink::Follow);
}

// Both out pointers are optional and stay untouched on success. refusal is set only when the bytes
// do not decode, not when the file cannot be opened, so a caller can tell the two cases apart.
std::optional<QString> ProjectWorkspaceHelper::_readTextFileSync(const QString &absolutePath, QString *error,
                                                                TextFileCodec::Refusal *refusal)
{
    QFile file(absolutePath);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    TextFileCodec::Decoded decoded = TextFileCodec::decode(file.readAll());
    if (decoded.ok())
        return std::move(decoded.text);
    if (refusal)
        *refusal = decoded.refusal;
    if (error)
        *error = QStringLiteral("FormatException: invalid UTF-8 in ") + absolutePath;
    return std::nullopt;
}

// ---- Reading --------------------------------------------------------------------

QCoro::Task<std::optional<QString>> ProjectWorkspaceHelper::readFile(QString root, QString path)
{
    const QString relative = posix(path);
    if (!ProjectNewFileTypesHelper::isEditableTextPath(relative))
        co_return std::nullopt;
    if (CloudWorkspaceHelper::isVirtualRoot(root)) {
        if (const auto cached = CloudWorkspaceFileCache::content(relative))
            co_return cached;
        const auto projectId = CloudWorkspaceHelper::projectIdFromRoot(root);
        const QString key = CloudWorkspaceHelper::toProjectRelativePath(relative);
        if (!projectId || key.isEmpty())
            co_return std::nullopt;
        try {
            const WorkspaceFileReadResult reply = co_await CloudFileRoutes::current().readFileResult(*projectId, key);
            // A base64 or byte reply is not text. The throw is caught by the handler below, so the
            // caller gets no text, the reason is logged and nothing is put into the text cache.
            if (reply.encoding == QLatin1String("base64") || !reply.bytes.isEmpty())
                throw OrvaneError(OrvaneError::Kind::State, QStringLiteral("workspace_file_is_binary:") + key);
            CloudWorkspaceFileCache::putFile(reply.content, key, *projectId);
            co_return reply.content;
        } catch (...) {
            const QString error = errorText(std::current_exception());
            // A missing file is told apart by the status inside the error text and is logged with
            // its path alone.
            if (error.contains(QLatin1String("workspace_http_404")))
                logLine(QStringLiteral("ProjectWorkspaceHelper.readFile missing ") + relative);
            else
                logLine(QStringLiteral("ProjectWorkspaceHelper.readFile: ") + error);
        }
        co_return std::nullopt;
    }
    const auto target = localPath(root, relative);
    if (!target) {
        logLine(QStringLiteral("ProjectWorkspaceHelper.readFile: ") + refusedPathError(relative));
        co_return std::nullopt;
    }
    if (!QFileInfo(*target).isFile())
        co_return std::nullopt;
    co_return _readTextFileSync(*target);
}

std::optional<QString> ProjectWorkspaceHelper::readFileSync(const QString &root, const QString &path,
                                                           TextFileCodec::Refusal *refusal)
{
    const QString relative = posix(path);
    if (!ProjectNewFileTypesHelper::isEditableTextPath(relative))
        return std::nullopt;
    if (CloudWorkspaceHelper::isVirtualRoot(root)) {
        std::optional<QString> cached = CloudWorkspaceFileCache::content(relative);
        // The gateway hands bytes that are not text over as bytes.
        if (!cached && refusal) {
            // The cached bytes are decoded only to learn why they are not text. With no bytes in
            // the cache either, refusal keeps the value the caller gave it.
            if (const std::optional<QByteArray> bytes = CloudWorkspaceFileCache::bytes(relative))
                *refusal = TextFileCodec::decode(*bytes).refusal;
        }
        return cached;
    }
    const auto target = localPath(root, relative);
    if (!target) {
        logLine(QStringLiteral("ProjectWorkspaceHelper.readFileSync: ") + refusedPathError(relative));
        return std::nullopt;
    }
    if (!QFileInfo(*target).isFile())
        return std::nullopt;
    QString error;
    const auto text = _readTextFileSync(*target, &error, refusal);
    if (!text)
        logLine(QStringLiteral("ProjectWorkspaceHelper.readFileSync: ") + error);
    return text;
}

// A blank path is answered before it is resolved, and a folder gives false because only regular
// files count. For a cloud root the answer is the cache's, with no request made.
bool ProjectWorkspaceHelper::projectRelativeFileExists(const QString &root, const QString &path)
{
    const QString relative = posix(path);
    if (relative.trimmed().isEmpty())
        return false;
    if (CloudWorkspaceHelper::isVirtualRoot(root))
        return CloudWorkspaceFileCache::fileExists(relative);
    const auto target = localPath(root, relative);
    return target && QFileInfo(*target).isFile();
}

// A cloud root has no path on disk, so it gives none. For a local root, none covers a refused
// path, a missing file and a folder alike.
std::optional<QString> ProjectWorkspaceHelper::absoluteFilePath(const QString &root, const QString &path)
{
    if (CloudWorkspaceHelper::isVirtualRoot(root))
        return std::nullopt;
    const auto target = localPath(root, path);
    if (!target || !QFileInfo(*target).isFile())
        return std::nullopt;
    return target;
}

// ---- Writing and deleting -------------------------------------------------------

QCoro::Task<bool> ProjectWorkspaceHelper::writeFile(QString content, QString root, QString path, bool allowCreate,
                                                    bool allowCreateEmpty, bool flushToDisk)
{
    const QString relative = posix(path);
    // With the default flags a missing file is created for "abc" but not for "". allowCreateEmpty
    // passes both tests on its own, so it permits creation with or without text.
    const auto permitsCreation = [&]() {
        if (!allowCreate && !allowCreateEmpty) {
            logLine(QStringLiteral("ProjectWorkspaceHelper: skipped creating missing file ") + relative);
            return false;
        }
        if (content.isEmpty() && !allowCreateEmpty) {
            logLine(QStringLiteral("ProjectWorkspaceHelper: skipped creating empty new file ") + relative);
            return false;
        }
        return true;
    };
    if (CloudWorkspaceHelper::isVirtualRoot(root)) {
        const auto projectId = CloudWorkspaceHelper::projectIdFromRoot(root);
        if (!projectId)
            co_return false;
        if (!CloudWorkspaceFileCache::fileExists(relative) && !permitsCreation())
            co_return false;
        try {
            co_await CloudFileRoutes::current().writeFile(*projectId, relative, content, QStringLiteral("utf8"));
            // This has to follow the awaited route call: a write that throws skips it, and the
            // cache does not show text the workspace never accepted.
            CloudWorkspaceFileCache::putFile(content, relative, *projectId);
            co_return true;
        } catch (...) {
            logLine(QStringLiteral("ProjectWorkspaceHelper.writeFile: ") + errorText(std::current_exception()));
        }
        co_return false;
    }
    const auto target = localPath(root, relative);
    if (!target) {
        logLine(QStringLiteral("ProjectWorkspaceHelper.writeFile: ") + refusedPathError(relative));
        co_return false;
    }
    if (!QFileInfo(*target).isFile() && !permitsCreation())
        co_return false;
    QString error;
    bool written = false;
    // The file keeps the form it has: its byte-order mark, or UTF-16.
    if (content.size() < kInlineWriteMaxLength && !OrderedFileWrites::busy()) {
        // With the limit of 24576 UTF-16 units, a text of 24575 may be written right here and one
        // of 24576 goes to the worker. The busy test keeps a short text from overtaking an older
        // queued one, which would otherwise land last and win. formOfFile must look at the file
        // before writeLocalBytes replaces it.
        const QByteArray bytes = TextFileCodec::encode(content, TextFileCodec::formOfFile(*target));
        written = writeLocalBytes(*target, bytes, flushToDisk, error);
    } else {
        // Encoding and writing (with its flush) a text of many megabytes holds
        // the window for seconds: a worker does both, and a short text written
        // meanwhile waits its turn behind it.
        const QString file = *target;
        // The lambda owns copies of what it needs because it runs on a worker, and it hands its
        // error back in the pair instead of touching this coroutine's locals. It asks for the
        // file's form when its turn comes, so it sees what an earlier queued write left there.
        QCoro::Task<std::pair<bool, QString>> writing = OrderedFileWrites::run([file, content, flushToDisk] {
            QString failure;
            const QByteArray bytes = TextFileCodec::encode(content, TextFileCodec::formOfFile(file));
            const bool ok = writeLocalBytes(file, bytes, flushToDisk, failure);
            return std::make_pair(ok, failure);
        });
        const std::pair<bool, QString> outcome = co_await std::move(writing);
        written = outcome.first;
        error = outcome.second;
    }
    if (!written) {
        logLine(QStringLiteral("ProjectWorkspaceHelper.writeFile: ") + error);
        co_return false;
    }
    co_return true;
}

// True only for empty content that would replace existing text: "" over "void main() {}" gives
// true, while a missing or already empty file gives false. Content that is not empty returns at
// once without reading anything. On a cloud root the comparison is with the cached text.
bool ProjectWorkspaceHelper::wouldWipeDiskText(const QString &content, const QString &root, const QString &path)
{
    if (!content.isEmpty() || !ProjectNewFileTypesHelper::isEditableTextPath(path))
        return false;
    const auto existing = readFileSync(root, path);
    return existing && !existing->isEmpty();
}

// allowCreateEmpty is passed on as false, so an empty text never creates a file through this
// method. allowEmptyOverwrite lifts only the check on existing text. The strings are moved in the
// last statement, after the check and its log line have used them.
QCoro::Task<bool> ProjectWorkspaceHelper::writeTextFileUnlessDestructive(QString content, QString root, QString path,
                                                                         bool allowCreate, bool allowEmptyOverwrite,
                                                                         bool flushToDisk)
{
    if (!allowEmptyOverwrite && wouldWipeDiskText(content, root, path)) {
        logLine(QStringLiteral("ProjectWorkspaceHelper: skipped empty overwrite of ") + posix(path));
        co_return false;
    }
    co_return co_await writeFile(std::move(content), std::move(root), std::move(path), allowCreate, false, flushToDisk);
}

// There is no create flag here: a missing file is created. Callers with a cloud root must be ready
// for an exception as well as for false.
QCoro::Task<bool> ProjectWorkspaceHelper::writeBinaryFile(QByteArray bytes, QString projectRoot, QString relativePath)
{
    if (bytes.isEmpty())
        co_return false;
    const QString relative = posix(relativePath);
    if (CloudWorkspaceHelper::isVirtualRoot(projectRoot)) {
        const auto projectId = CloudWorkspaceHelper::projectIdFromRoot(projectRoot);
        if (!projectId)
            co_return false;
        try {
            // The route takes its content as a string, so the bytes travel as base64 and the last
            // argument names that encoding.
            co_await CloudFileRoutes::current().writeFile(*projectId, relative, QString::fromLatin1(bytes.toBase64()),
                                                          QStringLiteral("base64"));
        } catch (...) {
            logLine(QStringLiteral("ProjectWorkspaceHelper.writeBinaryFile: ") + errorText(std::current_exception()));
            // Leaving by the exception skips putBinary, so the cache keeps the entry it had.
            throw;
        }
        CloudWorkspaceFileCache::putBinary(bytes, CloudWorkspaceHelper::toProjectRelativePath(relative), *projectId);
        co_return true;
    }
    // Behind any local text write still queued for this or another path.
    co_await OrderedFileWrites::drain();
    // Resolved after the drain, so the links and folders checked are those on disk once the queued
    // writes are done.
    const auto target = localPath(projectRoot, relative);
    if (!target) {
        logLine(QStringLiteral("ProjectWorkspaceHelper.writeBinaryFile: ") + refusedPathError(relative));
        co_return false;
    }
    QString error;
    // Binary data always takes the QSaveFile way, so a failed write does not damage the file that
    // was there.
    if (!writeLocalBytes(*target, bytes, true, error)) {
        logLine(QStringLiteral("ProjectWorkspaceHelper.writeBinaryFile: ") + error);
        co_return false;
    }
    co_return true;
}

// A cloud path leaves the cache only after the route has deleted it. For a local root, a path
// where nothing exists gives false without a log line.
QCoro::Task<bool> ProjectWorkspaceHelper::deletePath(QString root, QString path)
{
    const QString relative = posix(path);
    if (CloudWorkspaceHelper::isVirtualRoot(root)) {
        const auto projectId = CloudWorkspaceHelper::projectIdFromRoot(root);
        if (!projectId)
            co_return false;
        try {
            co_await CloudFileRoutes::current().deletePath(*projectId, CloudWorkspaceHelper::toProjectRelativePath(relative));
            CloudWorkspaceFileCache::removePath(relative);
            co_return true;
        } catch (...) {
            logLine(QStringLiteral("ProjectWorkspaceHelper.deletePath: ") + errorText(std::current_exception()));
        }
        co_return false;
    }
    // A queued write of this file would bring it back after the removal.
    co_await OrderedFileWrites::drain();
    // A link is removed as a link: its target is never touched.
    const auto target = localPath(root, relative, true);
    if (!target) {
        logLine(QStringLiteral("ProjectWorkspaceHelper.deletePath: ") + refusedPathError(relative));
        co_return false;
    }
    const QFileInfo info(*target);
    bool removed = false;
    // The link test has to come before isDir, because QFileInfo follows links: a link to a folder
    // would otherwise go to removeTree. It also catches a link whose target is missing, for which
    // isFile is false.
    if (info.isSymLink() || info.isFile())
        removed = QFile::remove(*target);
    else if (info.isDir())
        removed = co_await FileJobs::removeTree(*target);
    else
        co_return false;
    if (!removed) {
        logLine(QStringLiteral("ProjectWorkspaceHelper.deletePath: cannot delete ") + relative);
        co_return false;
    }
    co_return true;
}

} // namespace orvane
