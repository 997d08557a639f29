/*
 * Declares a critic whose virtual methods, inherited from DesignCritic, forward to static ones
 * that do the work. A review starts with collectSources(), whose single result feeds the rule
 * methods, so the rules of one run judge the same gathered texts. Those methods also receive the
 * root, the project type or the entry path where their parameters ask for it. The public rule
 * methods return their findings, while the private void ones take a list to add to.
 */
#pragma once

#include "app/design/ai_design_craft_finding.h"
#include "app/design/design_critique_sources.h"
#include "app/toolchain/design_critic.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

// The rule-based design critic: judges a project's source texts and a few
// files on disk by project type. Keeps no state, so the web project check
// can run it on its worker with copied inputs.
class AiDesignCraftHelper : public DesignCritic {
public:
    using Sources = QMap<QString, QString>;

    // `sources` maps paths to texts, with either kind of slash in the path. A blank `root` means
    // that nothing is read from disk, and the result then holds the supplied texts alone.
    static DesignCritiqueSources collectSources(const std::optional<Sources> &sources, const QString &root,
                                                const QString &projectTypeId);
    // Findings in the order the rules fire: no sorting, no de-duplication.
    static QList<AiDesignCraftFinding> reviewProject(const std::optional<Sources> &sources, const QString &root,
                                                     const QString &projectTypeId);
    // `combined` already contains the `css` and `markup` texts, so a rule that searched all three
    // would meet the same passage twice.
    static QList<AiDesignCraftFinding> reviewWeb(const QString &combined, const QString &css, const QString &markup,
                                                 const QString &root, const QString &projectTypeId,
                                                 const QString &entryPath);
    static QList<AiDesignCraftFinding> reviewFlutter(const QString &combined, const QString &dart,
                                                     const QString &root, const QString &projectTypeId,
                                                     const QString &entryPath);
    // Adds to reviewFlutter() and does not replace it: reviewProject() calls it second, and only
    // for the type "flutter_game_3d".
    static QList<AiDesignCraftFinding> reviewFlutter3dWorld(const QString &combined, const QString &dart,
                                                            const QString &root, const QString &entryPath);

    // What the `_threeCardRow` pattern answers, by a linear scan: after a
    // "children: [", three "Card(" each at most 800 characters after the
    // previous anchor with no "]" between.
    static bool hasThreeCardRow(const QString &code);

    // A QMap argument selects this overload and an optional one the static overload above. The
    // findings keep their order but lose their area label on the way to the toolchain's form.
    QList<DesignCraftFinding> reviewProject(const QMap<QString, QString> &overrides, const QString &folder,
                                            const QString &typeId) override;
    // Gives the combined text a review of the same inputs would gather, without running a rule.
    QString collectSourcesText(const QMap<QString, QString> &overrides, const QString &folder,
                               const QString &typeId) override;

private:
    using Findings = QList<AiDesignCraftFinding>;

    // Returns at most 60 paths relative to `root`, and none when `root` is not a folder. With
    // `flutter` set only Dart files count, otherwise only web sources.
    static QStringList walkSources(const QString &root, bool flutter);
    // Paths may be missing on disk or appear twice; collectSources() filters both cases.
    static QStringList flutterCompanionPaths(const QString &root);

    // The caller owns `out`, so several rules can share one list, and the order of the calls can
    // decide the order of the findings.
    static void reviewScrollWorld(const QString &combined, const QString &root, const QString &entryPath, bool blank,
                                  Findings &out);
    static void reviewWebRubric(const QString &combined, const QString &css, const QString &markup,
                                const QString &root, const QString &projectTypeId, const QString &entryPath,
                                Findings &out);
    static void reviewLocalImagery(const QString &combined, const QString &root, Findings &out);
    static QStringList referencedLocalImagePaths(const QString &combined);
    static QString cssValue(const QString &css, const QString &name);

    static void reviewLeftoverFlutterScaffold(const QString &code, const QString &root, const QString &projectTypeId,
                                              const QString &entryPath, Findings &out);
    static void review2dPlayfieldComplete(const QString &code, const QString &combined, const QString &root,
                                          Findings &out);

    static void reviewVehicleDrive(const QString &code, Findings &out);
    static void reviewAuthoredPlayfieldComplete(const QString &code, const QString &script, const QString &root,
                                                bool worldWork, bool authoredWorld, Findings &out);
    static void review3dMeshIntegrity(const QString &script, Findings &out);
    // The optional lets a caller tell "no result" from an empty string.
    static std::optional<QString> pythonFunctionBody(const QString &script);
    static QStringList list3dSpritePython(const QString &root);
    static QStringList list3dPlayfieldSpriteRasters(const QString &root);
    static QStringList list3dAssets(const QString &root);
    static bool authorGlbDecorCoversPeriod(const QString &script, double period);
    static std::optional<std::pair<double, double>> authorGlbWorldSpan(const QString &script);
    // An absent number stays distinct from 0.0, so test the optional before using its value.
    static std::optional<double> authorGlbNamedFloat(const QString &script, const QString &token);
    static bool authorGlbHasFloor(const QString &script);
    static bool authorGlbBoxCall(const QString &script, const QString &name);
};

} // namespace orvane
