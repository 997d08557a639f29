#pragma once

#include "app/ai/composer/ai_composer_slash_catalog.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvane {

class AiAssistantEnvironment;

// What the slash and mention menu looks up on its own: who is signed in, the
// open project, the pins, and the other projects an "@" token may name with
// their files. Tests hand in fakes; the program uses `standard`.
struct AiComposerSlashMenuLookups {
    std::function<QString()> userId;
    std::function<std::optional<QString>()> openProjectId;
    std::function<QStringList()> pinnedProjectIds;
    std::function<void(const QString &projectId)> togglePinnedProject;
    std::function<QCoro::Task<QList<AiComposerSlashProject>>(QString userId, QStringList ids)> fetchProjectsByIds;
    std::function<QCoro::Task<QList<AiComposerSlashProject>>(QString userId, QString namePrefix)> searchByNamePrefix;
    // Project id -> that project's paths, for every project but the open one.
    std::function<QCoro::Task<QMap<QString, QStringList>>(std::optional<QString> openProjectId, QString userId,
                                                          QList<AiComposerSlashProject> others)>
        loadOtherProjectPaths;

    // The open project's own file list, when nothing of it is cached yet:
    // whether one should be asked for now, and asking for it (the answer
    // lands in the disk read cache the catalogue reads). Optional: without
    // them the menu lists whatever the cache already holds.
    std::function<bool()> needsProjectPaths;
    std::function<QCoro::Task<void>()> loadProjectPaths;

    // Complete only when every function above them is set; a menu without lookups shows
    // the items it is handed.
    bool isComplete() const;

    // The member-project queries, the pin history and the other projects'
    // path lists, for the user and project of `environment`.
    static AiComposerSlashMenuLookups standard(const AiAssistantEnvironment &environment);
};

} // namespace orvane
