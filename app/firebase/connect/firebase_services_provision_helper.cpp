#include "app/firebase/connect/firebase_services_provision_helper.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace orvane {

FirebaseServicesPrefs FirebaseServicesProvisionHelper::readPrefs(const QString &projectRoot)
{
    const QString root = QString(projectRoot).replace(QLatin1Char('\\'), QLatin1Char('/')).trimmed();
    if (root.isEmpty())
        return {};
    QFile file(QDir(root).filePath(QStringLiteral(".orvane/firebase-services.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return {};
    return FirebaseServicesPrefs{document.object().toVariantMap()};
}

} // namespace orvane
