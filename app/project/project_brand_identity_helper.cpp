#include "app/project/project_brand_identity_helper.h"

#include "app/ai/composer/ai_uniqueness_dna.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/path_confinement.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/project/project_workspace_helper.h"
#include "app/workspace/cloud_file_routes.h"
#include "app/workspace/cloud_workspace_file_cache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace orvane {

namespace {

QString brandRoot(const QString &root) { return QString(root).replace(QLatin1Char('\\'), QLatin1Char('/')); }

// None when the file would lie outside the project, as through a linked
// ".orvane" folder.
std::optional<QString> brandLocalFile(const QString &root)
{
    return PathConfinement::resolveRelative(root, ProjectBrandIdentityHelper::relativePath);
}

QString brandOutsideError() { return QStringLiteral("path outside the project: ") + ProjectBrandIdentityHelper::relativePath; }

bool brandBlank(const Json &map, const char *key)
{
    return !jsonHas(map, key) || jsonValueText(jsonMember(map, key)).trimmed().isEmpty();
}

} // namespace

std::optional<Json> ProjectBrandIdentityHelper::_decodeMap(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    try {
        Json decoded = Json::parse(text->toStdString());
        if (decoded.is_object())
            return decoded;
    } catch (const std::exception &e) {
        log(QStringLiteral("ProjectBrandIdentityHelper.readJson: ") + errorWithStack(QString::fromUtf8(e.what())));
    }
    return std::nullopt;
}

std::optional<Json> ProjectBrandIdentityHelper::readJson(const QString &projectRoot)
{
    const QString root = brandRoot(projectRoot);
    if (CloudWorkspaceHelper::isVirtualRoot(root))
        return _decodeMap(ProjectWorkspaceHelper::readFileSync(root, relativePath));
    const std::optional<QString> path = brandLocalFile(root);
    if (!path) {
        log(QStringLiteral("ProjectBrandIdentityHelper.readJson: ") + brandOutsideError());
        return std::nullopt;
    }
    if (!QFileInfo::exists(*path))
        return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        log(QStringLiteral("ProjectBrandIdentityHelper.readJson: ") + errorWithStack(file.errorString()));
        return std::nullopt;
    }
    return _decodeMap(QString::fromUtf8(file.readAll()));
}

QCoro::Task<ProjectBrandIdentityHelper::ReadOutcome> ProjectBrandIdentityHelper::_readMap(QString projectRoot)
{
    const QString root = brandRoot(projectRoot);
    std::optional<QString> text;
    if (CloudWorkspaceHelper::isVirtualRoot(root)) {
        const std::optional<QString> projectId = CloudWorkspaceHelper::projectIdFromRoot(root);
        if (!projectId)
            co_return ReadOutcome{ReadState::failed, std::nullopt};
        text = CloudWorkspaceFileCache::content(relativePath);
        if (!text) {
            try {
                const WorkspaceFileReadResult reply =
                    co_await CloudFileRoutes::current().readFileResult(*projectId, relativePath);
                text = reply.content;
            } catch (...) {
                const QString error = errorText(std::current_exception());
                if (error.contains(QLatin1String("workspace_http_404")))
                    co_return ReadOutcome{ReadState::missing, std::nullopt};
                log(QStringLiteral("ProjectBrandIdentityHelper.readJson: ") + error);
                co_return ReadOutcome{ReadState::failed, std::nullopt};
            }
        }
    } else {
        const std::optional<QString> path = brandLocalFile(root);
        if (!path) {
            log(QStringLiteral("ProjectBrandIdentityHelper.readJson: ") + brandOutsideError());
            co_return ReadOutcome{ReadState::failed, std::nullopt};
        }
        if (!QFileInfo::exists(*path))
            co_return ReadOutcome{ReadState::missing, std::nullopt};
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly)) {
            log(QStringLiteral("ProjectBrandIdentityHelper.readJson: ") + file.errorString());
            co_return ReadOutcome{ReadState::failed, std::nullopt};
        }
        text = QString::fromUtf8(file.readAll());
    }
    // A file that does not hold an object is rewritten as an empty map.
    co_return ReadOutcome{ReadState::found, _decodeMap(text)};
}

QCoro::Task<bool> ProjectBrandIdentityHelper::_writeMap(QString projectRoot, Json map)
{
    const QString root = brandRoot(projectRoot);
    const QString text = QString::fromStdString(map.dump(2)) + QLatin1Char('\n');
    if (CloudWorkspaceHelper::isVirtualRoot(root))
        co_return co_await ProjectWorkspaceHelper::writeFile(text, root, relativePath, true);
    try {
        const std::optional<QString> path = brandLocalFile(root);
        if (!path)
            throw OrvaneError(OrvaneError::Kind::FileSystem, brandOutsideError());
        if (!QDir().mkpath(QFileInfo(*path).absolutePath()))
            throw OrvaneError(OrvaneError::Kind::FileSystem, QStringLiteral("Cannot create the .orvane folder"));
        QSaveFile file(*path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
            throw OrvaneError(OrvaneError::Kind::FileSystem, file.errorString());
        co_return true;
    } catch (...) {
        log(QStringLiteral("ProjectBrandIdentityHelper.ensureIdentityDna: ") +
            errorWithStack(errorText(std::current_exception())));
    }
    co_return false;
}

QCoro::Task<bool> ProjectBrandIdentityHelper::ensureIdentityDna(QString description, QString projectId,
                                                                QString projectName, QString projectRoot,
                                                                QString typeId, QString lockBrief)
{
    const QString root = brandRoot(projectRoot);
    if (root.trimmed().isEmpty() || projectId.trimmed().isEmpty())
        co_return false;
    const ReadOutcome read = co_await _readMap(root);
    if (read.state == ReadState::failed)
        co_return false;
    Json map = read.map.value_or(Json::object());
    const Json &existing = jsonMember(map, "identityDna");
    if (existing.is_object() && jsonMember(existing, "lockedFromRequest") == Json(true))
        co_return false;
    const QString lock = lockBrief.trimmed();
    if (existing.is_object() && lock.isEmpty())
        co_return false;
    const AiUniquenessDna dna = AiUniquenessDnaHelper::forProject(typeId, projectId, projectName, description, lock);
    map["identityDna"] = dna.toJson(!lock.isEmpty());
    if (brandBlank(map, "colorWorld"))
        map["colorWorld"] = dna.colorWorld.toStdString();
    if (brandBlank(map, "appTitle") && !projectName.trimmed().isEmpty())
        map["appTitle"] = projectName.trimmed().toStdString();
    co_return co_await _writeMap(root, map);
}

} // namespace orvane
