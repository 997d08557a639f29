#pragma once

#include "app/publish/hosting_enums.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace orvane {

// One release (publish) of a site.
struct HostingDeployModel {
    QString releaseId;
    QString projectId;
    HostingDeployStatus status = HostingDeployStatus::queued;
    QString sha256;
    qint64 byteSize = 0;
    // Millisecond 0 of the epoch (local) when the reply carries no date.
    QDateTime createdAt;
    std::optional<QString> error;
    std::optional<QString> storagePath;

    static HostingDeployModel fromMap(const QVariantMap &map);
    QVariantMap toMap() const;
    QString toString() const;
};

} // namespace orvane
