#pragma once

#include "app/toolchain/skill_assets.h"

namespace orvane {

// The skill tier catalogue, the skill loader and the live sign-in boot
// adjustment, as the toolchain's templates reach them.
class ComposerSkillAssets final : public SkillAssets {
public:
    QList<QPair<QString, QString>> tieredAssetsFor(QString projectTypeId, QString skillId) override;
    QCoro::Task<std::optional<QString>> loadFromRepoFilesystem(QString assetPath) override;
    QCoro::Task<QString> loadString(QString assetPath) override;
    QCoro::Task<bool> applyLiveSignInBoot(QString projectRoot, QString projectTypeId) override;
};

} // namespace orvane
