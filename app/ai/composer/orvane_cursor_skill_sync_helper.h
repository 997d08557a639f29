#pragma once

#include <QString>
#include <QStringList>

namespace orvane {

struct OrvaneCursorSkillContext {
    QString text;
};

// Skill standards of the composer: which private skill context a turn gets
// and which leaked skill files are removed from a project. The skill catalog
// belongs to the composer's skill area; until it is built, no skill is
// private, nothing is removed and the context is empty.
class OrvaneCursorSkillSyncHelper {
public:
    static QStringList scrubLegacyProjectArtifacts(const QString &projectFolder);
    static OrvaneCursorSkillContext loadPrivateContext(const QString &projectTypeId, const QStringList &skillSignals,
                                                       const QStringList &plannedSkillIds);
};

} // namespace orvane
