#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>

namespace orvane {

// A project's design identity ("Identity DNA"): short art-direction phrases
// picked from fixed pools by a seed derived from the project, so a project
// keeps its look across turns while two projects of one type differ. The
// author fields are set for 3D games only.
struct AiUniquenessDna {
    uint32_t seed = 0;
    QString layout;
    QString typeDisplay;
    QString typeBody;
    QString colorWorld;
    QString material;
    QString signature;
    QString imageryPremise;
    QString chrome;
    QString antiClone;
    QString authorHero;
    QString authorWorld;
    QString authorSky;
    QString authorTitle;

    // The fields in their order, the author keys only when set, and
    // "lockedFromRequest" last.
    nlohmann::ordered_json toJson(bool lockedFromRequest = false) const;

    friend bool operator==(const AiUniquenessDna &, const AiUniquenessDna &) = default;
};

class AiUniquenessDnaHelper {
public:
    static AiUniquenessDna forProject(const QString &projectTypeId, const QString &projectId, const QString &name,
                                      const QString &description, const QString &lockBrief = QString());

    // 32-bit FNV-1a over the UTF-16 code units, each unit XORed in whole.
    static uint32_t seedOf(const QString &key);
    // The pool index a salt picks for a seed.
    static uint32_t mix(uint32_t seed, uint32_t salt);
};

// The genre of a 3D game brief: "racing", "war", "fight", "platformer",
// "flight", "arena", "board" or "urban".
class Ai3dKitCatalog {
public:
    static QString genreForBrief(const QString &brief);
};

} // namespace orvane
