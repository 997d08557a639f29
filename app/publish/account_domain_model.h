#pragma once

#include <QString>
#include <QVariantMap>

namespace orvane {

// A name bought through the system that lives on the user's account.
struct AccountDomainModel {
    // Trimmed and lower-cased.
    QString domain;
    QString projectId;

    static AccountDomainModel fromMap(const QVariantMap &map);
    // Attached to some site.
    bool linked() const { return !projectId.trimmed().isEmpty(); }
    // An empty id never matches.
    bool isLinkedTo(const QString &projectId) const;
};

} // namespace orvane
