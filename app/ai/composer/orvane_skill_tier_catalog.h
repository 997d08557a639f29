#pragma once

#include "app/ai/model/ai_skill_records.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

// The tiers of a built-in skill, in load order.
enum class OrvaneSkillTier { core, bootstrap, scaffold, infra, featureDocs, functions, utils, ui };

struct OrvaneSkillTierX {
    // "core", "featureDocs", ...
    static QString name(OrvaneSkillTier tier);
    // "OrvaneSkillTier." and the name.
    static QString toString(OrvaneSkillTier tier);
    static std::optional<OrvaneSkillTier> fromName(const QString &name);
};

// Which asset files under "assets/skills/" belong to a built-in skill, in
// which order and tier. Constant tables only; every call builds new lists.
class OrvaneSkillTierCatalog {
public:
    static QList<OrvaneSkillTierAssetEntry> tieredAssetsFor(const QString &projectTypeId, const QString &skillId);
    static std::optional<OrvaneSkillProfile> profileFor(const QString &projectTypeId, const QString &skillId);
    // Every skill id with a fixed list or a profile (for the bundle check).
    static QStringList knownSkillIds();

private:
    static QList<OrvaneSkillTier> _profileTierOrder(OrvaneSkillProfile profile);
    static QMap<OrvaneSkillTier, QStringList> _assetsByTierFor(OrvaneSkillProfile profile);
    static QMap<OrvaneSkillTier, QStringList> _flutterGame3dAssetsByTier();
};

} // namespace orvane
