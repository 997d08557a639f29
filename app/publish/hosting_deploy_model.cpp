/*
 * Converts one release record to and from a QVariantMap. fromMap() passes the raw values through
 * HostingRecordReaders and the status reader, so missing entries end up as defaults or unset
 * optionals. toMap() writes the status in its wire form and the date as a Timestamp.
 */
#include "app/publish/hosting_deploy_model.h"

#include "app/account/user_model.h"
#include "app/platform/backend/timestamp.h"
#include "app/publish/hosting_record_readers.h"

#include <QDebug>

namespace orvane {

namespace R = HostingRecordReaders;

HostingDeployModel HostingDeployModel::fromMap(const QVariantMap &map)
{
    HostingDeployModel deploy;
    // "releaseId" wins whenever it is present, even as an empty string; "uid" is read just when it
    // is absent or null. toMap() writes the result under "releaseId" in both cases.
    const QVariant releaseId = map.value(QStringLiteral("releaseId"));
    deploy.releaseId =
        releaseId.isValid() && !releaseId.isNull() ? R::text(releaseId) : R::text(map.value(QStringLiteral("uid")));
    deploy.projectId = R::text(map.value(QStringLiteral("projectId")));
    deploy.status = HostingDeployStatuses::fromString(R::presentText(map.value(QStringLiteral("status"))));
    deploy.sha256 = R::text(map.value(QStringLiteral("sha256")));
    deploy.byteSize = R::bytes(map.value(QStringLiteral("byteSize")));
    const auto created = UserModel::_readDirectoryDateTime(map.value(QStringLiteral("createdAt")));
    // The fallback is a valid date, so toMap() still has one to convert.
    deploy.createdAt = created ? *created : QDateTime::fromMSecsSinceEpoch(0).toLocalTime();
    // presentText() keeps an empty string as a set value, so toMap() writes it back, whereas an
    // absent error adds no key.
    deploy.error = R::presentText(map.value(QStringLiteral("error")));
    deploy.storagePath = R::presentText(map.value(QStringLiteral("storagePath")));
    return deploy;
}

QVariantMap HostingDeployModel::toMap() const
{
    QVariantMap map{
        {QStringLiteral("releaseId"), releaseId},
        {QStringLiteral("projectId"), projectId},
        {QStringLiteral("status"), HostingDeployStatuses::toWire(status)},
        {QStringLiteral("sha256"), sha256},
        {QStringLiteral("byteSize"), byteSize},
        {QStringLiteral("createdAt"), QVariant(Timestamp::fromDateTime(createdAt))},
    };
    if (error)
        map.insert(QStringLiteral("error"), *error);
    if (storagePath)
        map.insert(QStringLiteral("storagePath"), *storagePath);
    return map;
}

QString HostingDeployModel::toString() const
{
    QString text;
    QDebug(&text).noquote() << toMap();
    return text;
}

} // namespace orvane
