#include "app/workspace/embedded_workspace_files.h"

#include "app/core/file_jobs.h"
#include "app/core/no_replace_rename.h"
#include "app/core/ordered_file_writes.h"
#include "app/core/path_confinement.h"
#include "app/core/text_file_codec.h"
#include "app/platform/project_new_file_types_helper.h"
#include "app/workspace/cloud_workspace_file_cache.h"
#include "app/workspace/embedded_workspace_transport.h"
#include "app/workspace/git_dir_name.h"
#include "app/workspace/workspace_json.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace orvane {

namespace {

// Request bodies and files this large are written and read by a worker.
constexpr qsizetype kInlineFileMaxBytes = 24576;

WorkspaceTransportReply jsonReply(int status, const Json &body)
{
    return WorkspaceTransportReply{status, QByteArray::fromStdString(body.dump()), QByteArrayLiteral("application/json")};
}

WorkspaceTransportReply okReply()
{
    Json body = Json::object();
    body["ok"] = true;
    return jsonReply(200, body);
}

WorkspaceTransportReply errorReply(int status, const char *code, const QString &path)
{
    Json body = Json::object();
    body["error"] = code;
    body["path"] = path.toStdString();
    return jsonReply(status, body);
}

Json requestBody(const WorkspaceTransportRequest &request) { return workspaceRequestBodyObject(request.body); }

QString bodyText(const Json &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end() || !it->is_string())
        return QString();
    return QString::fromStdString(it->get<std::string>());
}

struct Target {
    QString folder;
    QString path;
};

// The project's folder and the confined path, or the refusal to send.
std::optional<WorkspaceTransportReply> locate(const WorkspaceTransportRequest &request, const QString &relative,
                                              PathConfinement::LastLink lastLink, Target &target)
{
    target.folder = EmbeddedWorkspaceTransport::projectFolder(request.projectId);
    if (target.folder.isEmpty())
        return errorReply(400, "invalid_project", request.projectId);
    if (touchesGitDir(relative))
        return errorReply(403, "path_forbidden", relative);
    const auto resolved = PathConfinement::resolveRelative(target.folder, relative, lastLink);
    if (!resolved)
        return errorReply(400, "invalid_path", relative);
    // A link elsewhere in the project may lead into ".git", where a hook or
    // the config names commands git runs.
    const auto real = PathConfinement::realRelative(target.folder, *resolved, lastLink);
    if (!real)
        return errorReply(400, "invalid_path", relative);
    if (touchesGitDir(*real))
        return errorReply(403, "path_forbidden", relative);
    target.path = *resolved;
    return std::nullopt;
}

// Every path under the project's folder, folders with a trailing "/";
// blocking, so it runs on a worker.
WorkspaceTransportReply listNow(const QString &folder)
{
    QStringList paths;
    // An explicit stack instead of a recursive iterator: ".git" must not be
    // entered, and links are listed but never followed.
    QStringList pending{folder};
    const QDir root(folder);
    while (!pending.isEmpty()) {
        const QString current = pending.takeLast();
        const QFileInfoList entries =
            QDir(current).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo &entry : entries) {
            const QString relative = root.relativeFilePath(entry.absoluteFilePath());
            if (touchesGitDir(relative))
                continue;
            if (entry.isDir() && !entry.isSymLink()) {
                paths.append(relative + u'/');
                pending.append(entry.absoluteFilePath());
            } else if (!entry.isDir()) {
                paths.append(relative);
            }
        }
    }
    std::sort(paths.begin(), paths.end());
    Json list = Json::array();
    for (const QString &path : std::as_const(paths))
        list.push_back(path.toStdString());
    Json body = Json::object();
    body["paths"] = list;
    return jsonReply(200, body);
}

QCoro::Task<WorkspaceTransportReply> listRoute(const WorkspaceTransportRequest &request)
{
    const QString folder = EmbeddedWorkspaceTransport::projectFolder(request.projectId);
    if (folder.isEmpty())
        co_return errorReply(400, "invalid_project", request.projectId);
    // A tree of thousands of files takes longer to walk than a frame lasts;
    // behind the writes asked for before it, so it lists what they wrote.
    QCoro::Task<WorkspaceTransportReply> listing = OrderedFileWrites::run([folder] { return listNow(folder); });
    co_return co_await std::move(listing);
}

// Reads, decodes and encodes the reply for one file; blocking, so large
// files come here on a worker.
WorkspaceTransportReply readNow(const QString &path, const QString &relative)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return errorReply(500, "read_failed", relative);
    const QByteArray bytes = file.readAll();
    Json body = Json::object();
    if (ProjectNewFileTypesHelper::isEditableTextPath(relative)) {
        // Text without its byte-order mark, which a write puts back; bytes
        // that are not text go as bytes.
        const TextFileCodec::Decoded decoded = TextFileCodec::decode(bytes);
        if (decoded.ok()) {
            body["encoding"] = "utf8";
            body["content"] = decoded.text.toStdString();
            return jsonReply(200, body);
        }
    }
    body["encoding"] = "base64";
    body["content"] = bytes.toBase64().toStdString();
    return jsonReply(200, body);
}

QCoro::Task<WorkspaceTransportReply> readRoute(const WorkspaceTransportRequest &request)
{
    co_await OrderedFileWrites::drain();
    const QString relative = bodyText(requestBody(request), "path");
    Target target;
    if (auto refused = locate(request, relative, PathConfinement::LastLink::Follow, target))
        co_return *refused;
    const QFileInfo info(target.path);
    if (!info.isFile())
        co_return errorReply(404, "not_found", relative);
    if (ProjectNewFileTypesHelper::isEditableTextPath(relative) && info.size() > CloudWorkspaceFileCache::maxTextFileBytes)
        co_return errorReply(413, "file_too_large", relative);
    // Reading, checking and quoting megabytes of text would hold the window
    // while a project opens; on the writes' worker a read also stays behind
    // every save asked for before it.
    if (info.size() < kInlineFileMaxBytes && !OrderedFileWrites::busy())
        co_return readNow(target.path, relative);
    const QString path = target.path;
    QCoro::Task<WorkspaceTransportReply> reading =
        OrderedFileWrites::run([path, relative] { return readNow(path, relative); });
    co_return co_await std::move(reading);
}

// Decodes the body and writes the file; blocking, so large bodies come here
// on a worker.
WorkspaceTransportReply writeNow(const WorkspaceTransportRequest &request)
{
    const Json json = requestBody(request);
    const QString relative = bodyText(json, "path");
    Target target;
    if (auto refused = locate(request, relative, PathConfinement::LastLink::Follow, target))
        return *refused;
    QByteArray bytes;
    const QString content = bodyText(json, "content");
    if (bodyText(json, "encoding").trimmed().toLower() == QLatin1String("base64")) {
        const auto decoded = QByteArray::fromBase64Encoding(content.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return errorReply(400, "invalid_base64", relative);
        bytes = *decoded;
    } else {
        bytes = TextFileCodec::encode(content, TextFileCodec::formOfFile(target.path));
    }
    if (QFileInfo(target.path).isDir())
        return errorReply(409, "is_directory", relative);
    if (!QDir().mkpath(QFileInfo(target.path).absolutePath()))
        return errorReply(500, "write_failed", relative);
    QSaveFile file(target.path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return errorReply(500, "write_failed", relative);
    return okReply();
}

QCoro::Task<WorkspaceTransportReply> writeRoute(const WorkspaceTransportRequest &request)
{
    // Parsing, encoding and flushing a text of megabytes would hold the window
    // for as long as each save takes. A small write waits its turn behind a
    // large one, or the older text would land last.
    if ((!request.body || request.body->size() < kInlineFileMaxBytes) && !OrderedFileWrites::busy())
        co_return writeNow(request);
    const WorkspaceTransportRequest copy = request;
    QCoro::Task<WorkspaceTransportReply> writing = OrderedFileWrites::run([copy] { return writeNow(copy); });
    co_return co_await std::move(writing);
}

QCoro::Task<WorkspaceTransportReply> deleteRoute(const WorkspaceTransportRequest &request)
{
    co_await OrderedFileWrites::drain();
    const QString relative = bodyText(requestBody(request), "path");
    // The empty path would be the whole workspace.
    if (relative.trimmed().isEmpty())
        co_return errorReply(400, "invalid_path", relative);
    Target target;
    if (auto refused = locate(request, relative, PathConfinement::LastLink::AsItself, target))
        co_return *refused;
    const QFileInfo info(target.path);
    bool removed = false;
    if (info.isSymLink() || info.isFile())
        removed = QFile::remove(target.path);
    else if (info.isDir())
        removed = co_await FileJobs::removeTree(target.path);
    else
        co_return errorReply(404, "not_found", relative);
    if (!removed)
        co_return errorReply(500, "delete_failed", relative);
    co_return okReply();
}

// Never replaces what is at the destination, and never moves a folder into
// itself.
QCoro::Task<WorkspaceTransportReply> renameRoute(const WorkspaceTransportRequest &request)
{
    co_await OrderedFileWrites::drain();
    const Json json = requestBody(request);
    const QString from = bodyText(json, "from");
    const QString to = bodyText(json, "to");
    if (from.trimmed().isEmpty() || to.trimmed().isEmpty())
        co_return errorReply(400, "invalid_path", from.trimmed().isEmpty() ? from : to);
    Target source;
    if (auto refused = locate(request, from, PathConfinement::LastLink::AsItself, source))
        co_return *refused;
    Target target;
    if (auto refused = locate(request, to, PathConfinement::LastLink::AsItself, target))
        co_return *refused;
    const QFileInfo info(source.path);
    if (!info.exists() && !info.isSymLink())
        co_return errorReply(404, "not_found", from);
    if (target.path == source.path || target.path.startsWith(source.path + u'/'))
        co_return errorReply(400, "invalid_path", to);
    if (QFileInfo(target.path).exists() || QFileInfo(target.path).isSymLink())
        co_return errorReply(409, "already_exists", to);
    if (!renameNoReplace(source.path, target.path))
        co_return errorReply(500, "rename_failed", from);
    co_return okReply();
}

QCoro::Task<WorkspaceTransportReply> mkdirRoute(const WorkspaceTransportRequest &request)
{
    co_await OrderedFileWrites::drain();
    const QString relative = bodyText(requestBody(request), "path");
    Target target;
    if (auto refused = locate(request, relative, PathConfinement::LastLink::Follow, target))
        co_return *refused;
    if (!QDir().mkpath(target.path))
        co_return errorReply(500, "mkdir_failed", relative);
    co_return okReply();
}

} // namespace

void EmbeddedWorkspaceFiles::install(EmbeddedWorkspaceTransport &transport)
{
    transport.registerRoute(QStringLiteral("GET"), QStringLiteral("/v1/files"), listRoute);
    transport.registerRoute(QStringLiteral("POST"), QStringLiteral("/v1/files/read"), readRoute);
    transport.registerRoute(QStringLiteral("PUT"), QStringLiteral("/v1/files"), writeRoute);
    transport.registerRoute(QStringLiteral("POST"), QStringLiteral("/v1/files/delete"), deleteRoute);
    transport.registerRoute(QStringLiteral("POST"), QStringLiteral("/v1/files/rename"), renameRoute);
    transport.registerRoute(QStringLiteral("POST"), QStringLiteral("/v1/files/mkdir"), mkdirRoute);
}

} // namespace orvane
