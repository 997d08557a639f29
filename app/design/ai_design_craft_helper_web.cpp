/*
 * Judges a web project's design by running regular expressions over its text, plus a few checks
 * for files on disk, and collects what it objects to as findings. Control starts in reviewWeb,
 * which first decides whether the text is ready to be judged, then hands web_scroll projects to
 * the scroll-world checks and all that get this far to the general rubric. The rubric ends with
 * imagery, where referenced paths are extracted from the text and looked up under the project
 * root. The stages append to one shared list, so findings come out in the order the checks run.
 * Nothing is parsed as HTML or CSS, so a pattern also hits inside comments and strings.
 */
#include "app/design/ai_design_craft_helper.h"

#include "app/design/ai_design_craft_open_names.h"
#include "app/design/ai_design_craft_patterns.h"

#include <QFileInfo>

namespace orvane {
namespace {

using P = AiDesignCraftPatterns;

// Severity comes first here but third in AiDesignCraftFinding, so the positional initialiser
// reorders the arguments; a change to the struct's field order must be mirrored here.
AiDesignCraftFinding webFinding(const char *severity, const char *area, const QString &message,
                                const QString &fix = QString(), const QString &path = QString())
{
    return AiDesignCraftFinding{QLatin1String(area), message, QLatin1String(severity), fix, path};
}

// An empty root means there is no project directory to probe. Without that test the joined path
// would start with a slash and be looked up from the filesystem root.
bool existsUnder(const QString &root, const QString &relative)
{
    return !root.isEmpty() && QFileInfo::exists(root + QLatin1Char('/') + relative);
}

// Shared by the scroll-world check and the rubric so that both agree on what counts as pin,
// horizontal-scroll or stacked-card motion.
const QRegularExpression &pinTheaterPattern()
{
    static const QRegularExpression pattern = P::caseless(QStringLiteral("data-pin-story|data-hscroll|data-stack-cards"));
    return pattern;
}

} // namespace

// An empty result doesn't prove the design passed: it is also returned for blank text, for a
// canvas with no content yet, and for text without any design marker.
QList<AiDesignCraftFinding> AiDesignCraftHelper::reviewWeb(const QString &combined, const QString &css,
                                                           const QString &markup, const QString &root,
                                                           const QString &projectTypeId, const QString &entryPath)
{
    static const QRegularExpression blankCanvas = P::caseless(QStringLiteral("data-orvane-blank-canvas"));
    static const QRegularExpression designedContent = P::caseless(QStringLiteral(R"(<(?:h[1-6]|section|header|footer|nav)\b)"));
    Findings out;
    if (combined.trimmed().isEmpty())
        return out;
    static const char *const scaffoldMarkers[] = {"ORVANE_SCAFFOLD_UNFINISHED", "A polished Next.js starter",
                                                  "Fast by default",            "Ready to grow",
                                                  "Unfinished Orvane scaffold", "design-family: unset"};
    // Stops at the first marker found, so a page yields at most one scaffold finding and the array
    // order decides which marker is quoted. Text holding both "Fast by default" and "Ready to
    // grow" reports the former. The comparison is case-sensitive.
    for (const char *marker : scaffoldMarkers) {
        if (combined.contains(QLatin1String(marker))) {
            out.append(webFinding("error", "scaffold leftover",
                                  QStringLiteral("Leftover Orvane scaffold (\"") + QLatin1String(marker) +
                                      QStringLiteral("\") — replace with a designed site"),
                                  QStringLiteral("Replace the scaffold with this project's unique design"), entryPath));
            break;
        }
    }
    const bool blank = P::matches(blankCanvas, combined);
    if (blank) {
        // A canvas marker with no heading, section, header, footer or nav is a page nobody has
        // designed yet, so the rubric would be noise. Once such an element appears, the leftover
        // marker itself becomes an error and the review goes on. A scaffold finding added above is
        // still returned.
        if (!P::matches(designedContent, combined))
            return out;
        out.append(webFinding("error", "blank canvas",
                              QStringLiteral("Remove data-orvane-blank-canvas after designing the site"), QString(),
                              entryPath));
    }
    // Built per call: a review runs once per check.
    const QRegularExpression designGate = P::caseless(QStringLiteral(
        R"(data-reveal|data-hero|data-pin-story|<section\b|<main\b|scroll-world|mountscrollworld|ORVANE_SCAFFOLD_UNFINISHED)"));
    // Text without a design marker isn't judged. A canvas page that reached this point has
    // designed content and must pass anyway: one with just an h1 matches none of the gate's
    // alternatives and would otherwise escape the rubric.
    if (!P::matches(designGate, combined) && !blank)
        return out;
    // The early returns inside this call end that stage alone; the rubric below still runs for
    // web_scroll.
    if (projectTypeId == QLatin1String("web_scroll"))
        reviewScrollWorld(combined, root, entryPath, blank, out);
    reviewWebRubric(combined, css, markup, root, projectTypeId, entryPath, out);
    return out;
}

void AiDesignCraftHelper::reviewScrollWorld(const QString &combined, const QString &root, const QString &entryPath,
                                            bool blank, Findings &out)
{
    const QRegularExpression scrollWorld =
        P::caseless(QStringLiteral("data-orvane-scroll-world-scaffold|scrollworldmount|sw-root|scrub-engine"));
    // The marker constant is spliced in as raw regex, so it has to be a valid alternation and must
    // not be empty: a trailing | would match any text.
    const QRegularExpression stillDeck = P::caseless(QStringLiteral("data-scene-dot|") +
                                                     QLatin1String(AiDesignCraftOpenNames::panZoomMarkers));
    const QRegularExpression scrubReferences = P::caseless(QStringLiteral(R"(sw-root|sw-sky|sw-topbar|scrub-engine\.js)"));
    // A canvas page that shows no sign of scroll-world yet is left alone here.
    if (blank && !P::matches(scrollWorld, combined))
        return;
    if (P::matches(pinTheaterPattern(), combined)) {
        out.append(webFinding("error", "cinematic scroll-world",
                              QStringLiteral("Cinematic Web must not use Premium pin/hscroll/stack — ship scroll-world"),
                              QString(), entryPath));
    }
    if (P::matches(stillDeck, combined)) {
        out.append(webFinding("error", "cinematic scroll-world",
                              QLatin1String(AiDesignCraftOpenNames::panZoomEffect) +
                                  QStringLiteral(" / slide-deck stills are not scroll-world flight"),
                              QString(), entryPath));
    }
    if (existsUnder(root, QStringLiteral("lib/scrollWorld.ts"))) {
        out.append(webFinding("error", "cinematic scroll-world",
                              QStringLiteral("Do not hand-roll lib/scrollWorld.ts — extend scrollWorldConfig.ts"),
                              QString(), QStringLiteral("lib/scrollWorld.ts")));
    }
    // The checks above flag things that should not be present, so they apply to a canvas page too.
    // A missing engine is not held against it.
    if (blank)
        return;
    // One copy in any of these places is enough. The return leaves the whole function, so a check
    // added after this loop would be skipped for projects that have the engine.
    for (const char *engine : {"public/js/scrub-engine.js", "lib/scrub-engine.js", "scrub-engine.js"}) {
        if (existsUnder(root, QLatin1String(engine)))
            return;
    }
    // With no engine file on disk, a mention in the text still counts. With an empty root no file
    // can be found, so the text alone decides.
    if (!P::matches(scrubReferences, combined)) {
        out.append(webFinding("error", "cinematic scroll-world",
                              QStringLiteral("Missing vendor scrub-engine.js — copy templates/scrub-engine.js.txt"),
                              QString(), QStringLiteral("public/js/scrub-engine.js")));
    }
}

// Checks are mostly independent, so one page can collect many findings. Style rules look at css,
// element rules at markup, and rules whose evidence may sit in either look at combined.
void AiDesignCraftHelper::reviewWebRubric(const QString &combined, const QString &css, const QString &markup,
                                          const QString &root, const QString &projectTypeId,
                                          const QString &entryPath, Findings &out)
{
    static const QRegularExpression cssVar = P::caseless(QStringLiteral(R"(--[a-z0-9-]+\s*:)"));
    static const QRegularExpression fontDisplay = P::caseless(QStringLiteral(R"(--font-display\s*:)"));
    static const QRegularExpression fontBody = P::caseless(QStringLiteral(R"(--font-body\s*:)"));
    static const QRegularExpression googleFonts =
        P::caseless(P::literalAlternation(AiDesignCraftOpenNames::webFontHosts) +
                    QStringLiteral(R"(|@import\s+url\([^)]*fonts)"));
    // Matches when a generic or system family comes first in the list. "font-family: Arial, x"
    // matches, while a custom face with sans-serif as its fallback does not.
    static const QRegularExpression systemOnly = P::caseless(
        QStringLiteral(R"(font-family\s*:\s*(?:system-ui|sans-serif|Arial|Helvetica)(?:\s*,|\s*;))"));
    static const QRegularExpression interOnly = P::caseless(QStringLiteral(R"(font-family\s*:\s*Inter\s*,)"));
    static const QRegularExpression clamp = P::caseless(QStringLiteral(R"(clamp\s*\()"));
    static const QRegularExpression textScaleToken = P::caseless(QStringLiteral(R"(--text-(?:hero|xs|sm|base|lg|xl|2xl)\s*:)"));
    static const QRegularExpression spaceToken = P::caseless(QStringLiteral(R"(--space-[a-z0-9-]+\s*:)"));
    // Tests just the first value after the colon: "padding: 13px" matches and "padding: 8px 13px"
    // does not. "padding-left: 13px" matches through its "left" part.
    static const QRegularExpression randomPx = P::caseless(
        QStringLiteral(R"((?:padding|margin|gap|top|left|right|bottom)\s*:\s*(?:13|17|19|23|27|37|41)px)"));
    static const QRegularExpression componentClass = P::caseless(QStringLiteral(R"(\.btn\b|\.btn-primary|\.card\b|\.site-nav|\.hero\b)"));
    static const QRegularExpression hover = P::caseless(QStringLiteral(R"(:hover\b)"));
    static const QRegularExpression focusVisible = P::caseless(QStringLiteral(R"(:focus-visible\b)"));
    static const QRegularExpression active = P::caseless(QStringLiteral(R"(:active\b)"));
    // The min-width condition must come straight after @media, so "@media screen and (min-width:
    // 768px)" does not satisfy it.
    static const QRegularExpression media768 = P::caseless(QStringLiteral(R"(@media\s*\(\s*min-width\s*:\s*768px)"));
    static const QRegularExpression media1024 = P::caseless(QStringLiteral(R"(@media\s*\(\s*min-width\s*:\s*(?:992|1024|1200)px)"));
    static const QRegularExpression overflowX = P::caseless(QStringLiteral(R"(overflow-x\s*:\s*hidden)"));
    static const QRegularExpression hundredVw = P::caseless(QStringLiteral(R"((?:width|min-width)\s*:\s*100vw)"));
    // The lookahead scans up to the closing bracket for an alt attribute. Its presence is enough,
    // so alt="" on a decorative image passes.
    static const QRegularExpression imgMissingAlt = P::caseless(QStringLiteral(R"(<img\b(?![^>]*\balt\s*=)[^>]*>)"));
    static const QRegularExpression prefersReduced = P::caseless(QStringLiteral(R"(@media\s*\(\s*prefers-reduced-motion)"));
    static const QRegularExpression gsap = P::caseless(QStringLiteral(R"(\bgsap\b|ScrollTrigger|initOrvaneMotion|data-reveal|data-hero)"));
    static const QRegularExpression reveal = P::caseless(QStringLiteral("data-reveal"));
    static const QRegularExpression dataSection = P::caseless(QStringLiteral(R"(data-section\b)"));
    static const QRegularExpression throughline = P::caseless(QStringLiteral("data-motion-throughline|data-section-bg"));
    static const QRegularExpression hotlink = P::caseless(P::literalAlternation(AiDesignCraftOpenNames::stockImageHosts));
    static const QRegularExpression hero = P::caseless(QStringLiteral(R"(\.hero\b|<(?:section|header)[^>]*hero)"));
    // Counts class attributes rather than names: the greedy part runs to the last "card" inside
    // the quotes, so class="card card-title" is one hit.
    const QRegularExpression cardCount = P::exact(QStringLiteral(R"(class=["'][^"']*card)"));

    // Blank css silences the token, component and second-breakpoint findings. The other css rules
    // still fire, since an empty sheet has no hover, focus or 768px rule either.
    const bool cssBlank = css.trimmed().isEmpty();
    const qsizetype tokens = P::count(cssVar, css);
    // Declarations are counted, not uses: var(--x) has no colon after the name. Seven give the
    // error, eight pass.
    if (tokens < 8 && !cssBlank) {
        out.append(webFinding("error", "design-system",
                              QStringLiteral("CSS has ") + QString::number(tokens) +
                                  QStringLiteral(" design tokens — need ≥8 in tokens.css"),
                              QStringLiteral("Write unique --color-*, --space-*, --font-display/body, radius, shadow"),
                              entryPath));
    }
    const bool display = P::matches(fontDisplay, css);
    const bool body = P::matches(fontBody, css);
    // One token without the other counts as a missing pair. It is an error if a system family
    // leads and no web font is loaded, otherwise a warning: "font-family: Arial;" alone is an
    // error, but with a web font import it drops to a warning.
    if (!(display && body)) {
        if (!P::matches(googleFonts, combined) && P::matches(systemOnly, css)) {
            out.append(webFinding("error", "typography",
                                  QStringLiteral("System-ui-only type — lock --font-display and --font-body as a distinct pair")));
        } else {
            out.append(webFinding("warning", "typography", QStringLiteral("Missing --font-display / --font-body pair in tokens")));
        }
    }
    // Needs an unquoted Inter-first declaration as well as both tokens. The values are then
    // compared by substring, so "Inter Tight" counts as Inter too.
    if (P::matches(interOnly, css) && display && body) {
        const QString displayValue = cssValue(css, QStringLiteral("--font-display"));
        const QString bodyValue = cssValue(css, QStringLiteral("--font-body"));
        if (!displayValue.isEmpty() && !bodyValue.isEmpty() && displayValue.toLower().contains(QLatin1String("inter")) &&
            bodyValue.toLower().contains(QLatin1String("inter"))) {
            out.append(webFinding("error", "typography",
                                  QStringLiteral("Display and body are both Inter — pick a distinctive pair for this business")));
        }
    }
    if (!P::matches(clamp, css) || P::count(textScaleToken, css) < 3)
        out.append(webFinding("warning", "typography scale", QStringLiteral("Need clamp() type scale tokens (--text-hero through --text-sm)")));
    if (P::count(spaceToken, css) < 2)
        out.append(webFinding("warning", "spacing", QStringLiteral("Need --space-* scale + section clamp() rhythm")));
    if (P::matches(randomPx, css))
        out.append(webFinding("warning", "spacing", QStringLiteral("Random px spacing (13/17/37…) — use the 8px --space-* grid")));
    if (!P::matches(componentClass, css) && !cssBlank)
        out.append(webFinding("error", "component hierarchy", QStringLiteral("Missing styled component classes (.btn, .card, .hero, .site-nav)")));
    // Kept because two rules use it: css without :focus-visible gets both an interaction and an
    // accessibility error, while a missing :hover alone gets just the first.
    const bool focusRing = P::matches(focusVisible, css);
    if (!P::matches(hover, css) || !focusRing)
        out.append(webFinding("error", "interaction", QStringLiteral("Primary CTA needs :hover and :focus-visible")));
    if (!P::matches(active, css))
        out.append(webFinding("warning", "interaction", QStringLiteral("Add :active on primary buttons (press feedback)")));
    if (!P::matches(media768, css))
        out.append(webFinding("error", "responsive", QStringLiteral("No tablet/desktop @media (min-width: 768px) layout upgrade")));
    if (!P::matches(media1024, css) && !cssBlank)
        out.append(webFinding("warning", "responsive", QStringLiteral("Need a second layout breakpoint (~1024px) so desktop is not a stretched phone")));
    if (!P::matches(overflowX, combined))
        out.append(webFinding("warning", "responsive", QStringLiteral("Set overflow-x: hidden on html/body — no horizontal page scroll")));
    if (P::matches(hundredVw, css))
        out.append(webFinding("error", "responsive", QStringLiteral("width: 100vw causes horizontal overflow — use 100% / 100dvw")));
    if (!focusRing)
        out.append(webFinding("error", "accessibility", QStringLiteral("Interactive elements need :focus-visible rings")));
    if (P::matches(imgMissingAlt, markup))
        out.append(webFinding("warning", "accessibility", QStringLiteral("Content images are missing alt text")));
    if (!P::matches(prefersReduced, css) && !P::matches(prefersReduced, markup))
        out.append(webFinding("warning", "accessibility", QStringLiteral("Add prefers-reduced-motion — never leave content at opacity 0")));
    if (projectTypeId != QLatin1String("web_scroll") && !P::matches(gsap, combined) && !P::matches(reveal, combined)) {
        out.append(webFinding("error", "gsap motion pack", QStringLiteral("No GSAP / data-reveal motion hooks"),
                              QStringLiteral("Ship motion for this web type (light reveals or cinematic GSAP)")));
    }
    // The same motion is forbidden for web_basic and required for web_premium, so one result
    // serves opposite rules.
    const bool pinTheater = P::matches(pinTheaterPattern(), combined);
    if (projectTypeId == QLatin1String("web_basic") && pinTheater)
        out.append(webFinding("error", "basic motion", QStringLiteral("Basic Web must not use pin/hscroll/stack theater — light data-reveal only")));
    if (projectTypeId == QLatin1String("web_premium")) {
        if (!pinTheater)
            out.append(webFinding("error", "cinematic scroll story", QStringLiteral("Premium Web needs pin, hscroll, or stack-cards — fade-up alone fails")));
        if (!P::matches(throughline, combined) && P::count(dataSection, combined) < 2)
            out.append(webFinding("error", "motion throughline", QStringLiteral("Wire data-motion-throughline or ≥2 data-section handoffs")));
    }
    // Local files are looked up once no stock image host is referenced, so missing images can
    // surface only after the hotlinks are gone.
    if (P::matches(hotlink, combined))
        out.append(webFinding("error", "imagery hotlink", QStringLiteral("Stock CDN URLs — generate local public/images/ stills")));
    else
        reviewLocalImagery(combined, root, out);
    if (P::matches(P::slop(), combined)) {
        out.append(webFinding("error", "uniqueness",
                              QStringLiteral("Generic AI-slop palette (purple mesh / terracotta / indigo primary) — invent a unique system")));
    }
    // Six card classes are needed to trigger this, and any sign of a hero cancels it.
    if (P::count(cardCount, markup) > 5 && !P::matches(hero, combined))
        out.append(webFinding("warning", "uniqueness", QStringLiteral("Identical card-grid sections with no distinct hero — vary section recipes")));
}

// Returns paths relative to the images directory, without duplicates, in order of first
// appearance: "/images/shop/a.webp" gives "shop/a.webp".
QStringList AiDesignCraftHelper::referencedLocalImagePaths(const QString &combined)
{
    static const QRegularExpression localImageRef =
        P::caseless(QStringLiteral(R"((?:/images/|public/images/)([A-Za-z0-9._/-]+\.(?:webp|jpe?g|png|avif)))"));
    QStringList out;
    QRegularExpressionMatchIterator it = localImageRef.globalMatch(combined);
    while (it.hasNext()) {
        const QString reference = it.next().captured(1).trimmed();
        // A path with ".." is dropped because the caller joins the result to a directory on disk
        // and could otherwise probe outside it.
        if (reference.isEmpty() || reference.contains(QLatin1String("..")) || out.contains(reference))
            continue;
        out.append(reference);
    }
    return out;
}

void AiDesignCraftHelper::reviewLocalImagery(const QString &combined, const QString &root, Findings &out)
{
    if (root.isEmpty())
        return;
    QStringList missing;
    for (const QString &reference : referencedLocalImagePaths(combined)) {
        const QString images = root + QStringLiteral("/public/images/");
        // A file stored flat also satisfies a nested reference: "shop/a.webp" is accepted if
        // public/images/a.webp exists.
        const QString lastSegment = reference.section(QLatin1Char('/'), -1);
        if (QFileInfo::exists(images + reference) || QFileInfo::exists(images + lastSegment))
            continue;
        missing.append(QStringLiteral("/images/") + reference);
    }
    if (missing.isEmpty())
        return;
    // All missing files share one finding that names the first six at most, so the list may be
    // incomplete.
    out.append(webFinding("error", "imagery assets",
                          QStringLiteral("Referenced image files are missing on disk: ") +
                              missing.mid(0, 6).join(QStringLiteral(", ")),
                          QString(), QStringLiteral("public/images/")));
}

// Reads the first declaration of the name, whatever later rules override, up to the next semicolon
// or the end of the text. The name goes into the pattern unescaped, so it must hold no regex
// metacharacters. Callers see an empty string when nothing matches.
QString AiDesignCraftHelper::cssValue(const QString &css, const QString &name)
{
    const QRegularExpression pattern = P::caseless(name + QStringLiteral(R"(\s*:\s*([^;]+))"));
    const QRegularExpressionMatch match = pattern.match(css);
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

} // namespace orvane
