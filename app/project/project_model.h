#pragma once

#include "app/core/errors.h"
#include "app/platform/support_tier.h"
#include "app/workspace/project_machine_plan.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace orvane {

enum class ProjectRole { view, edit, owner };

QString toWire(ProjectRole role);
// "view", "edit", "owner"; anything else, a missing value included, is view.
ProjectRole projectRoleFromString(const QString &value);

// A document field that holds the wrong kind of value; names the key.
class ProjectModelTypeError : public OrvaneError {
public:
    explicit ProjectModelTypeError(const QString &key);
    QString key() const { return m_key; }

private:
    QString m_key;
};

// One project of the "Projects" collection as the whole system sees it. An
// immutable value: changes are copies (copyWith).
struct ProjectModel {
    QString uid;
    QString name;
    QString description;
    QString iconEmoji;
    QString typeId;
    // A "cloud://" root or an absolute local folder.
    std::optional<QString> localDiskPath;
    QString ownerUid;
    QStringList memberUids;
    // User id -> ProjectRole wire string.
    QVariantMap memberRoles;
    QDateTime createdAt;
    QDateTime updatedAt;
    bool isSkillChanged = false;
    SupportTier supportTier = SupportTier::free;
    bool deployReadyNotification = false;
    qint64 hostingStorageBundleCount = 0;
    qint64 gitStorageBundleCount = 0;
    qint64 hostingCpu = 1;
    qint64 hostingRamGb = 1;
    qint64 hostingStorageGb = 5;
    qint64 gitStorageGb = 0;
    QString machinePlanId = QStringLiteral("free");
    std::optional<QDateTime> machinePlanExpiresAt;
    // Written by the back end only; never part of toMap.
    std::optional<QDateTime> machineOnlineUntil;

    // Throws ProjectModelTypeError for a present key of the wrong kind.
    static ProjectModel fromMap(const QVariantMap &map);
    QVariantMap toMap() const;

    struct Changes {
        std::optional<QString> name;
        std::optional<QString> localDiskPath;
        std::optional<QString> ownerUid;
        std::optional<QStringList> memberUids;
        std::optional<QVariantMap> memberRoles;
        std::optional<QDateTime> updatedAt;
        std::optional<bool> isSkillChanged;
        std::optional<SupportTier> supportTier;
        std::optional<qint64> hostingStorageBundleCount;
        std::optional<qint64> gitStorageBundleCount;
        std::optional<qint64> hostingCpu;
        std::optional<qint64> hostingRamGb;
        std::optional<qint64> hostingStorageGb;
        std::optional<qint64> gitStorageGb;
        std::optional<QString> machinePlanId;
        std::optional<QDateTime> machinePlanExpiresAt;
        bool clearMachinePlanExpiresAt = false;
    };
    ProjectModel copyWith(const Changes &changes) const;

    const ProjectMachinePlan &machinePlan() const;
    bool isMachineOnline() const;
    // Only written, so the store can order projects by name.
    QString nameSortKey() const { return name.trimmed().toLower(); }

    ProjectRole roleForMember(const QString &userId) const;
    bool isOwner(const QString &userId) const { return roleForMember(userId) == ProjectRole::owner; }
};

// Previous owner becomes "edit", the new owner "owner" (the same user stays
// "owner").
QVariantMap projectMemberRolesAfterOwnershipTransfer(const QVariantMap &roles, const QString &newOwnerUid,
                                                     const QString &previousOwnerUid);

// Trimmed and lower-cased, the form invitations store and compare.
QString normalizeProjectEmail(const QString &email);

} // namespace orvane
