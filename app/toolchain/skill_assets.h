#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

// What the project templates need of the composer's skills, which sit above
// the toolchain. Registered at start-up.
class SkillAssets {
public:
    static constexpr const char *portName = "SkillAssets";

    virtual ~SkillAssets() = default;

    // (tier name, asset path under "assets/skills/") of a skill for a project
    // type, in the tier order of its profile; empty for an unknown skill.
    virtual QList<QPair<QString, QString>> tieredAssetsFor(QString projectTypeId, QString skillId) = 0;
    // The text of the first copy of the asset on disk, or none.
    virtual QCoro::Task<std::optional<QString>> loadFromRepoFilesystem(QString assetPath) = 0;
    // The asset's text from the skill loader; fails when no source has it.
    virtual QCoro::Task<QString> loadString(QString assetPath) = 0;
    // Sends a generated app's live boot past a stock sign-in view; true when
    // it rewrote the boot helper.
    virtual QCoro::Task<bool> applyLiveSignInBoot(QString projectRoot, QString projectTypeId) = 0;
};

} // namespace orvane
