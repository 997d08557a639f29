#pragma once

#include "app/project/project_model.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

// The outcome of the check that runs before a project opens.
enum class ProjectOpenAccessStatus { allowed, revoked, unavailable };

// "ProjectOpenAccessStatus.allowed" and so on.
QString toString(ProjectOpenAccessStatus status);
// "ProjectRole.owner" and so on.
QString toString(ProjectRole role);

// With `allowed` after a server read the record is the live one; with
// `allowed` without a read it is the record that was given; otherwise none.
struct ProjectOpenAccessResult {
    ProjectOpenAccessStatus status = ProjectOpenAccessStatus::unavailable;
    std::optional<ProjectModel> project;
};

class ProjectOpenAccessHelper {
public:
    static ProjectOpenAccessStatus statusForOpen(const QStringList &memberIds, const QString &userId,
                                                 bool documentGone, bool readFailed);
};

// Who may open the editor: support staff, accounts that may load any
// project, and every member (view-only included).
bool projectRoleCanOpenProjectEditor(bool canLoadExistingProject, const std::optional<QString> &userId,
                                     const ProjectModel &project, bool canOpenAsSupport = false);
// Who may save or restore versions.
bool projectCanInitiateCloudSync(const std::optional<QString> &userId, bool openedAsSupport,
                                 const ProjectModel &project);
QString projectCloudSyncBlockedReason(const std::optional<QString> &userId, bool openedAsSupport,
                                      const ProjectModel &project);

// The user-facing texts of the open checks.
struct ProjectOpenTexts {
    static inline const QString unavailable =
        QStringLiteral("Could not verify access to this project. Check your connection.");
    static inline const QString noPermission = QStringLiteral("You do not have permission to open this project.");
    // "You no longer have access to "<name>"." then, when its local copy
    // went without trouble, " It was removed from this computer."; else the
    // local deletion's warning.
    static QString revoked(const QString &projectName, const std::optional<QString> &localWarning);
};

} // namespace orvane
