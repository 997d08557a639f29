#pragma once

#include "app/core/ordered_json.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace orvane {

// A project's binding to one resource of an integration (for "google": the
// Firebase project the app is linked to, and the identity that linked it).
struct IntegrationBindingModel {
    QString resourceId;
    std::optional<QString> resourceName;
    QString providerId = QStringLiteral("google");
    std::optional<QString> identityId;
    // Set by nothing here; read from the file, kept through copies, written back.
    std::optional<QString> regionId;
    Json extra = Json::object();
    std::optional<QDateTime> updatedAt;

    IntegrationBindingModel() = default;
    IntegrationBindingModel(QString resourceId, std::optional<QString> resourceName,
                            QString providerId = QStringLiteral("google"))
        : resourceId(std::move(resourceId)), resourceName(std::move(resourceName)), providerId(std::move(providerId))
    {
    }

    bool isLinked() const { return !resourceId.trimmed().isEmpty(); }
    IntegrationBindingModel copyWith(std::optional<QString> newIdentityId = std::nullopt,
                                     std::optional<QDateTime> newUpdatedAt = std::nullopt) const;
    Json toJson() const;
    static IntegrationBindingModel fromJson(const Json &object);

    friend bool operator==(const IntegrationBindingModel &, const IntegrationBindingModel &) = default;
};

// The content of a project's ".orvane/integrations.json", bindings in file order.
struct IntegrationBindingsCacheModel {
    QList<QPair<QString, IntegrationBindingModel>> bindings;
    std::optional<QDateTime> updatedAt;

    std::optional<IntegrationBindingModel> forProvider(const QString &providerId) const;
    void put(const QString &providerId, const IntegrationBindingModel &binding);
    bool remove(const QString &providerId);
    Json toJson() const;
    static IntegrationBindingsCacheModel fromJson(const Json &object);
};

enum class FirebaseBridgeProjectBlockReason { notLinked, crossProject };

// The Firebase project the agent's bridge may work on.
struct FirebaseBridgeProjectResolution {
    std::optional<QString> projectId;
    std::optional<FirebaseBridgeProjectBlockReason> blockReason;

    bool isLinked() const { return projectId && !projectId->trimmed().isEmpty(); }
};

} // namespace orvane
