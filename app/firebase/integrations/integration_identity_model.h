#pragma once

#include "app/core/ordered_json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

// One signed-in account of an integration provider ("google", "figma").
struct IntegrationIdentityModel {
    QString identityId;
    QString providerId;
    // Google: the account's e-mail; Figma: always "Figma". May be empty.
    QString accountLabel;
    QStringList scopes;
    std::optional<QDateTime> updatedAt;

    // Members in this order; "updatedAt" only when set.
    Json toJson() const;
    static IntegrationIdentityModel fromJson(const Json &json);

    friend bool operator==(const IntegrationIdentityModel &, const IntegrationIdentityModel &) = default;
};

} // namespace orvane
