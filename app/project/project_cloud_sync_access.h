#pragma once

#include "app/project/project_model.h"

#include <QString>

#include <optional>

namespace orvane {

// Whether the user may save, discard or restore versions of the project: a
// signed-in editor or owner, or anyone in a support session.
bool projectCanInitiateCloudSync(const std::optional<QString> &userId, bool openedAsSupport,
                                 const ProjectModel &project);
// Why not, in the words the save controls show.
QString projectCloudSyncBlockedReason(const std::optional<QString> &userId, bool openedAsSupport,
                                      const ProjectModel &project);

} // namespace orvane
