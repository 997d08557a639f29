#pragma once

#include "app/ai/composer/ai_composer_slash_catalog.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvane {

// Other projects' file lists for the slash menu. Only the project that the
// cloud workspace file cache mirrors has known paths; every other root gives
// an empty list, and its menu entry invites typing "ProjectName:file".
class AiComposerOtherProjectPathsHelper {
public:
    static constexpr int maxPathsPerProject = 200;

    // Project id -> "cloud://" + id for every project but the open one; empty
    // without a signed-in user.
    static QCoro::Task<QMap<QString, QString>> resolveRoots(std::optional<QString> projectId, QString userId,
                                                            QList<AiComposerSlashProject> projects);
    static QCoro::Task<QMap<QString, QStringList>> listPathsForRoots(QMap<QString, QString> roots);
};

} // namespace orvane
