#include "app/firebase/connect/firebase_local_setup_status_helper.h"

#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>

namespace orvane {
namespace {

nlohmann::json readFirebaseJsonFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nlohmann::json();
    return nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
}

} // namespace

FirebaseLocalSetupStatus FirebaseLocalSetupStatusHelper::inspect(const QString &projectFolder)
{
    FirebaseLocalSetupStatus status;
    const QString folder = projectFolder.trimmed();
    if (folder.isEmpty())
        return status;
    const QDir dir(folder);
    const nlohmann::json rc = readFirebaseJsonFile(dir.filePath(QStringLiteral(".firebaserc")));
    if (rc.is_object() && rc.contains("projects") && rc["projects"].is_object()) {
        const auto &projects = rc["projects"];
        if (projects.contains("default") && projects["default"].is_string())
            status.projectId = QString::fromStdString(projects["default"].get<std::string>()).trimmed();
    }
    status.hasProjectId = !status.projectId.isEmpty();
    const nlohmann::json config = readFirebaseJsonFile(dir.filePath(QStringLiteral("firebase.json")));
    if (config.is_object()) {
        // Providers live under "auth"; an empty section configures nothing.
        const auto auth = config.find("auth");
        status.authConfigured = auth != config.end() && auth->is_object() && !auth->empty();
        const auto remoteConfig = config.find("remoteconfig");
        status.remoteConfigConfigured = remoteConfig != config.end() && remoteConfig->is_object()
            && !remoteConfig->empty();
    }
    return status;
}

} // namespace orvane
