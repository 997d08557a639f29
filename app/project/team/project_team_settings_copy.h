#pragma once

#include "app/project/project_model.h"

#include <QString>
#include <QStringList>

namespace orvane {

// How a role shows in the team views: label, icon and its line in menus.
struct ProjectRoleLook {
    QString label;
    QString icon;
    QString description;
};
ProjectRoleLook projectRoleLook(ProjectRole role);

// The sentences of the team-access views and the phrases by which the
// settings search finds that section.
class ProjectTeamSettingsCopy {
public:
    static inline const QString emailHint = QStringLiteral("name@company.com");

    // "1 person with access", "3 people with access".
    static QString memberCount(int count);
    // "2 pending".
    static QString pendingCount(int count);
    // "Pending · Edit".
    static QString pendingRole(const QString &roleLabel);
    static QString removeMessage(const QString &displayName);
    static QString leaveMessage(const QString &projectName);
    static QString cancelInvitationMessage(const QString &email);
    // A fresh list on every call.
    static QStringList phrases();
};

} // namespace orvane
