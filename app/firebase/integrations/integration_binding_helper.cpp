#include "app/firebase/integrations/integration_binding_helper.h"

#include "app/platform/app_constant.h"
#include "app/remote/crud_firestore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace orvane {

std::optional<IntegrationBindingModel> IntegrationBindingHelper::linkedFirebaseBindingSync(const QString &projectRoot)
{
    const QString root = QString(projectRoot).replace(QLatin1Char('\\'), QLatin1Char('/')).trimmed();
    if (root.isEmpty())
        return std::nullopt;
    QFile file(QDir(root).filePath(QStringLiteral(".orvane/integrations.json")));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue google = document.object().value(QStringLiteral("bindings")).toObject().value(QStringLiteral("google"));
    if (!google.isObject())
        return std::nullopt;
    const QJsonObject binding = google.toObject();
    const QString resourceId = binding.value(QStringLiteral("resourceId")).toVariant().toString().trimmed();
    if (resourceId.isEmpty())
        return std::nullopt;
    IntegrationBindingModel model;
    model.resourceId = resourceId;
    const QJsonValue name = binding.value(QStringLiteral("resourceName"));
    if (!name.isNull() && !name.isUndefined())
        model.resourceName = name.toVariant().toString();
    return model;
}

QCoro::Task<std::optional<IntegrationBindingModel>> IntegrationBindingHelper::linkedFirebaseBinding(QString projectId,
                                                                                                   QString projectRoot)
{
    const QString id = projectId.trimmed();
    if (!id.isEmpty()) {
        QCoro::Task<std::optional<QVariantMap>> reading = CRUDFirestore::instance().getDocument(
            AppConstant::projectSubcollectionPath(id, QStringLiteral("FirebaseConfig")), QStringLiteral("config"));
        const std::optional<QVariantMap> config = co_await std::move(reading);
        if (config) {
            const QString firebaseProjectId = config->value(QStringLiteral("firebaseProjectId")).toString().trimmed();
            if (config->value(QStringLiteral("isConnected")).toBool() && !firebaseProjectId.isEmpty()) {
                IntegrationBindingModel model;
                model.resourceId = firebaseProjectId;
                const QString name = config->value(QStringLiteral("firebaseProjectName")).toString();
                if (!name.trimmed().isEmpty())
                    model.resourceName = name;
                co_return model;
            }
        }
    }
    const std::optional<IntegrationBindingModel> cached = linkedFirebaseBindingSync(projectRoot);
    co_return cached;
}

} // namespace orvane
