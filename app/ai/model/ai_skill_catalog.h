#pragma once

#include <QString>
#include <QStringList>

namespace orvane {

// The skills a project type brings. An unknown or empty type id reads as the
// app type, through ProjectType::fromId.
class AiSkillCatalog {
public:
    // May be empty.
    static QString primarySkillIdForProject(const QString &projectTypeId);
    // A copy: callers may change it without touching the catalogue.
    static QStringList defaultAddonSkillIdsForProject(const QString &projectTypeId);
};

} // namespace orvane
