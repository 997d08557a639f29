/*
 * Recognises a request to build a site in a nearly empty web project and supplies a ready-made
 * turn plan for it. The caller asks shouldChunkPlan first; phasedPlan does not repeat that test
 * and returns a plan for whatever it is given. The plan is put together from fixed text, with a
 * few lines chosen by project type and the goal taken from the user's message.
 */
#include "app/ai/composer/ai_greenfield_web_plan_helper.h"

#include "app/ai/composer/ai_analyzer_helper.h"
#include "app/ai/markup/ai_project_stack_helper.h"
#include "app/platform/project_type.h"

#include <QRegularExpression>

namespace orvane {
namespace {

// Holds only the wording that differs between site types; the steps common to all of them stay in
// phasedPlan.
struct GreenfieldVariant {
    QString defaultGoal;
    QString reason;
    QString acceptanceLine;
    QString todoLine;
};

// Only two ids are matched by name. Any other id, including one that is not a web type, gets the
// Premium wording at the end, so a new web type needs its own branch here.
GreenfieldVariant greenfieldVariantFor(const QString &typeId)
{
    if (typeId == QLatin1String("web_scroll")) {
        return {QStringLiteral("Ship a Cinematic scroll-world website"),
                QStringLiteral("Greenfield Cinematic Web — scroll-world type"),
                QStringLiteral("Scroll-world scrub engine and scene stills — not Premium pin theater"),
                QStringLiteral("Build a scroll-scrubbed fly-through (scrub engine + scene stills). Do not ship "
                               "Premium pin/hscroll chapters")};
    }
    if (typeId == QLatin1String("web_basic")) {
        return {QStringLiteral("Ship a Basic Static Web site"), QStringLiteral("Greenfield Basic Web — light reveals"),
                QStringLiteral("Light GSAP reveals only — no pin/hscroll/stack or scroll-world"),
                QStringLiteral("Ship light GSAP reveals only (data-reveal). Do not add pin/hscroll/stack or a "
                               "scroll-world")};
    }
    return {QStringLiteral("Ship a Premium Static Web site"), QStringLiteral("Greenfield Premium Web — cinematic GSAP"),
            QStringLiteral("Cinematic GSAP (pin/hscroll/stack + throughline) — not Basic fade-up-only"),
            QStringLiteral("Ship cinematic GSAP: data-pin-story or data-hscroll or data-stack-cards, plus a motion "
                           "throughline. Not fade-up-only. Not a scroll-world")};
}

} // namespace

// All three conditions must hold. The limit is inclusive, so a project with 6 files still
// qualifies and one with 7 does not.
bool AiGreenfieldWebPlanHelper::shouldChunkPlan(int fileCount, const QString &projectTypeId, const QString &message)
{
    // The verb must come first, with at most 40 characters between it and the site word, both on
    // one line: "Create a fast site" matches, "my site needs a new design" does not. Word
    // boundaries mean that the plural "websites" does not count.
    static const QRegularExpression buildSite(
        QStringLiteral("\\b(build|create|make|design)\\b.{0,40}\\b(website|web\\s*site|landing|marketing\\s*site|"
                       "real\\s*estate|portfolio|homepage|site)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return AiProjectStackHelper::isWebStack(projectTypeId) && fileCount <= kMaxGreenfieldFiles
        && buildSite.match(message.trimmed()).hasMatch();
}

AiTurnPlan AiGreenfieldWebPlanHelper::phasedPlan(const QString &projectTypeId, const QString &message)
{
    // The id is taken from the ProjectType lookup, so the wording and the verify step are chosen
    // from the same value.
    const QString typeId = ProjectType::fromId(projectTypeId).id;
    const GreenfieldVariant variant = greenfieldVariantFor(typeId);
    const QString verifyStep = AiAnalyzerHelper::verifyTodoStep(typeId);
    AiTurnPlan plan;
    // A blank message would leave the plan without a goal, so the type's default takes its place.
    plan.goal = message.trimmed().isEmpty() ? variant.defaultGoal : message.trimmed();
    plan.intent = AiTurnIntent::scaffold;
    // The order is the working order: the canvas is replaced and the design written before the
    // verify step and the final preview check.
    plan.todo = {
        QStringLiteral("Replace the blank canvas with the site the user asked for"),
        QStringLiteral("Keep Next.js structure (`app/`, `components/`, `public/`)"),
        variant.todoLine,
        QStringLiteral("Write root DESIGN.md with this project's Identity DNA so the design stays unique inside this "
                       "type"),
        verifyStep,
        QStringLiteral("Confirm site preview is healthy and orvane_verify is clean"),
    };
    // The verify step is the same string as in the to-do list, so the work and its acceptance
    // cannot drift apart.
    plan.acceptance = {
        QStringLiteral("Homepage renders in site preview without errors"),
        verifyStep,
        QStringLiteral("Blank canvas marker removed"),
        variant.acceptanceLine,
        QStringLiteral("Unique signature + anti_clone + Identity DNA; not a template or another project's skin"),
    };
    plan.designBriefRequired = true;
    plan.source = AiTurnPlanSource::deterministicFallback;
    plan.reason = variant.reason;
    return plan;
}

} // namespace orvane
