#include "app/firebase/tooling/firebase_workspace_text_helper.h"

#include "app/core/app_container.h"
#include "app/core/ordered_json.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/platform/project_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace orvane {

namespace {

QString firebaseRelativePath(const QString &path)
{
    QString relative = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).trimmed();
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    return relative;
}

} // namespace

QString FirebaseWorkspaceTextHelper::normalizeRoot(const QString &root)
{
    return QString(root).replace(QLatin1Char('\\'), QLatin1Char('/')).trimmed();
}

std::optional<QString> FirebaseWorkspaceTextHelper::readTextSync(const QString &projectRoot, const QString &relativePath)
{
    const QString root = normalizeRoot(projectRoot);
    const QString path = firebaseRelativePath(relativePath);
    if (root.isEmpty() || path.isEmpty())
        return std::nullopt;
    if (CloudWorkspaceHelper::isVirtualRoot(root))
        return appContainer().port<ProjectFiles>().readFileSync(root, path);
    QFile file(root + QLatin1Char('/') + path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

bool FirebaseWorkspaceTextHelper::pathExistsSync(const QString &projectRoot, const QString &relativePath)
{
    const QString root = normalizeRoot(projectRoot);
    const QString path = firebaseRelativePath(relativePath);
    if (root.isEmpty() || path.isEmpty())
        return false;
    if (CloudWorkspaceHelper::isVirtualRoot(root))
        return appContainer().port<ProjectFiles>().cloudPathExists(path);
    return QFileInfo::exists(root + QLatin1Char('/') + path);
}

QString FirebaseWorkspaceTextHelper::mergeFirebaserc(const std::optional<QString> &existing,
                                                      const QString &firebaseProjectId)
{
    Json object = Json::object();
    if (existing && !existing->trimmed().isEmpty()) {
        Json parsed = Json::parse(existing->toStdString(), nullptr, false);
        if (parsed.is_object())
            object = std::move(parsed);
    }
    Json projects = jsonMember(object, "projects").is_object() ? object["projects"] : Json::object();
    projects["default"] = firebaseProjectId.trimmed().toStdString();
    object["projects"] = projects;
    return QString::fromStdString(object.dump(2)) + QLatin1Char('\n');
}

QCoro::Task<void> FirebaseWorkspaceTextHelper::syncFirebaserc(QString firebaseProjectId, QString projectRoot)
{
    const QString root = normalizeRoot(projectRoot);
    const QString id = firebaseProjectId.trimmed();
    if (root.isEmpty() || id.isEmpty())
        co_return;
    ProjectFiles &files = appContainer().port<ProjectFiles>();
    QCoro::Task<std::optional<QString>> reading = files.readFile(root, QStringLiteral(".firebaserc"));
    const std::optional<QString> existing = co_await std::move(reading);
    const QString merged = mergeFirebaserc(existing, id);
    if (existing && *existing == merged)
        co_return;
    QCoro::Task<bool> writing = files.writeFile(merged, root, QStringLiteral(".firebaserc"), true);
    (void)co_await std::move(writing);
}

} // namespace orvane
