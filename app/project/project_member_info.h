#pragma once

#include "app/project/project_model.h"

#include <QString>

namespace orvane {

// One row of a project's member list.
struct ProjectMemberInfo {
    QString uid;
    QString displayName;
    QString email;
    ProjectRole role = ProjectRole::view;

    bool operator==(const ProjectMemberInfo &) const = default;
};

// An account found by its e-mail.
struct ProjectUserCandidate {
    QString uid;
    QString displayName;
    QString email;

    bool operator==(const ProjectUserCandidate &) const = default;
};

// Who is signed in, as the collaboration features need it. `email` is the
// sign-in credential's e-mail, not the editable one of the user record: it
// decides which invitations are addressed to this user.
struct CollaborationIdentity {
    QString uid;
    QString displayName;
    QString email;
};

} // namespace orvane
