#pragma once

#include "app/project/project_model.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace orvane {

enum class ProjectInvitationStatus { pending, accepted, rejected, cancelled };

QString toWire(ProjectInvitationStatus status);
// "accepted", "rejected", "cancelled"; anything else, nothing included, is pending.
ProjectInvitationStatus projectInvitationStatusFromString(const QString &value);

// One project invitation: a document of "Notifications" with "type"
// "invitation". Read leniently: a missing or wrong-kind text is empty, an
// unknown role is view, an unknown status pending and a missing time the
// reading moment, so a damaged document never hides the rest of a list.
struct ProjectInvitationModel {
    static inline const QString collection = QStringLiteral("Notifications");
    static inline const QString typeInvitation = QStringLiteral("invitation");

    QString uid;
    QString type = typeInvitation;
    QString projectId;
    QString projectName;
    QString inviterUid;
    QString inviterName;
    QString inviteeEmail;
    std::optional<QString> inviteeUid;
    ProjectRole role = ProjectRole::view;
    ProjectInvitationStatus status = ProjectInvitationStatus::pending;
    QDateTime createdAt;
    QDateTime updatedAt;

    static ProjectInvitationModel fromMap(const QVariantMap &map);
    QVariantMap toMap() const;
    QString toString() const;

    bool isPending() const { return status == ProjectInvitationStatus::pending; }
    bool operator==(const ProjectInvitationModel &) const = default;
};

} // namespace orvane
