#include "app/ai/composer/composer_skill_assets.h"

#include "app/ai/composer/ai_live_sign_in_boot_helper.h"
#include "app/ai/composer/orvane_skill_content_loader.h"
#include "app/ai/composer/orvane_skill_tier_catalog.h"

namespace orvane {

QList<QPair<QString, QString>> ComposerSkillAssets::tieredAssetsFor(QString projectTypeId, QString skillId)
{
    QList<QPair<QString, QString>> assets;
    for (const OrvaneSkillTierAssetEntry &entry : OrvaneSkillTierCatalog::tieredAssetsFor(projectTypeId, skillId))
        assets.append({entry.tier, entry.assetPath});
    return assets;
}

QCoro::Task<std::optional<QString>> ComposerSkillAssets::loadFromRepoFilesystem(QString assetPath)
{
    QCoro::Task<std::optional<QString>> loading = OrvaneSkillContentLoader::loadFromRepoFilesystem(std::move(assetPath));
    const std::optional<QString> text = co_await std::move(loading);
    co_return text;
}

QCoro::Task<QString> ComposerSkillAssets::loadString(QString assetPath)
{
    QCoro::Task<QString> loading = OrvaneSkillContentLoader::instance().loadString(std::move(assetPath));
    const QString text = co_await std::move(loading);
    co_return text;
}

QCoro::Task<bool> ComposerSkillAssets::applyLiveSignInBoot(QString projectRoot, QString projectTypeId)
{
    QCoro::Task<bool> applying = AiLiveSignInBootHelper::applyIfNeeded(std::move(projectRoot), std::move(projectTypeId));
    const bool rewrote = co_await std::move(applying);
    co_return rewrote;
}

} // namespace orvane
