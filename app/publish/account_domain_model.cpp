/*
 * Reads an account's domain record from a map into trimmed text and tells whether it belongs to a
 * given project.
 */
#include "app/publish/account_domain_model.h"

#include <QVariant>

namespace orvane {

AccountDomainModel AccountDomainModel::fromMap(const QVariantMap &map)
{
    const QVariant domain = map.value(QStringLiteral("domain"));
    const QVariant project = map.value(QStringLiteral("projectId"));
    AccountDomainModel model;
    model.domain = domain.isNull() ? QString() : domain.toString().trimmed().toLower();
    model.projectId = project.isNull() ? QString() : project.toString().trimmed();
    return model;
}

bool AccountDomainModel::isLinkedTo(const QString &id) const
{
    // Without linked(), a blank id would equal a blank projectId and match.
    return linked() && projectId.trimmed() == id.trimmed();
}

} // namespace orvane
