/*
 * Runs the web design rules over a style sheet and page that pass them, changed a little for each
 * case, and compares the exact list of findings. The table tests send each WebCase through
 * reviewTexts into reviewWeb, and describeFindings turns the result into strings. Because whole
 * lists are compared in order, a case checks both that its rule fires and that the others stay
 * silent. The scroll-world and imagery tests also put files in a temporary folder, since those
 * rules look at the disk as well as the text.
 */
#include "app/design/ai_design_craft_helper.h"
#include "tests/design/design_craft_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using orvane::test::describeFindings;
using orvane::test::writeProjectFile;

namespace {

// A style sheet and a page that pass every web rule: each case changes one
// thing and names what then fires.
const QString kCss = QStringLiteral(
    ":root{--color-bg:#101418;--space-1:8px;--space-2:16px;--font-display:'Fraunces',serif;"
    "--font-body:'Work Sans',serif;--text-hero:clamp(3rem,6vw,5rem);--text-lg:1.25rem;--text-sm:.875rem;}\n"
    "html,body{overflow-x:hidden}\n"
    ".btn:hover{color:#fff}\n.btn:focus-visible{outline:2px solid}\n.btn:active{transform:scale(.98)}\n"
    "@media (min-width: 768px){main{padding:32px}}\n@media (min-width: 1024px){main{padding:48px}}\n"
    "@media (prefers-reduced-motion: reduce){*{animation:none}}\n");
// The page is still judged as designed once data-reveal is removed; the missing motion hooks case
// depends on that, as otherwise the review would end early with no findings.
const QString kMarkup = QStringLiteral("<main><section data-reveal><h1>Hello</h1></section></main>");

// Takes the text by value, so the shared kCss and kMarkup stay as they are and calls can be
// nested.
QString edited(QString text, const char *from, const char *to)
{
    // Replaces every match, so changing ".btn" alters all three rules. If the text to replace is
    // absent, nothing changes and the case quietly tests the passing site, so keep these strings
    // in step with kCss and kMarkup.
    return text.replace(QLatin1String(from), QLatin1String(to));
}

// One row of a table test. The type id selects which web rules apply, and the name is printed when
// the row fails.
struct WebCase {
    const char *name;
    const char *typeId;
    QString css;
    QString markup;
    // Each entry reads severity, rule, message, fix and path, split by bars. A finding with no fix
    // and no path therefore ends in two bars. The order of entries matters, because the lists are
    // compared element by element.
    QStringList expected;
};

// Rows that need no files leave the root empty; tests about files on disk pass their temporary
// folder.
QList<AiDesignCraftFinding> reviewTexts(const WebCase &c, const QString &root = QString())
{
    // Same layout as collectSources gives for a project without Dart: markup, newline, css,
    // newline, then an empty dart part.
    const QString combined = c.markup + QLatin1Char('\n') + c.css + QLatin1Char('\n');
    // The first four arguments are all QStrings, so swapping two would still compile. The order is
    // combined, css, markup, root.
    return AiDesignCraftHelper::reviewWeb(combined, c.css, c.markup, root, QLatin1String(c.typeId),
                                          QStringLiteral("index.html"));
}

} // namespace

// Covers what is settled before the detailed rules: blank input, leftover scaffold text and the
// blank canvas marker. A page that does not count as designed gets no further findings, so the
// long list an empty style sheet would cause is absent here.
TEST(AiDesignCraftWebTest, GateAndScaffold)
{
    // Names "Fast by default" even for the page where "Ready to grow" comes first, so the marker
    // reported follows the reviewer's own order, not the position in the page.
    const QString scaffold =
        QStringLiteral("error|scaffold leftover|Leftover Orvane scaffold (\"Fast by default\") — replace with a designed "
                       "site|Replace the scaffold with this project's unique design|index.html");
    // The two blank canvas rows use the full kCss, which shows that a complete style sheet alone
    // does not make a canvas designed. The first page has an empty main and reports only the
    // scaffold text. The second has a heading with data-reveal, so it is judged in full, and since
    // kCss meets the other rules only the blank canvas error remains.
    const QList<WebCase> cases = {
        {"whitespace only", "web_basic", QStringLiteral("  \n"), QStringLiteral("\t"), {}},
        {"two markers give one finding naming the first, no design marker stops there", "web_basic", QString(),
         QStringLiteral("<p>Ready to grow</p><p>Fast by default</p>"), {scaffold}},
        {"scaffold markers are case-sensitive", "web_basic", QString(), QStringLiteral("<p>fast by default</p>"), {}},
        {"undesigned blank canvas is not judged", "web_basic", kCss,
         QStringLiteral("<div data-orvane-blank-canvas>Fast by default</div><main></main>"), {scaffold}},
        {"designed blank canvas is judged in full", "web_basic", kCss,
         QStringLiteral("<div data-orvane-blank-canvas><h2 data-reveal>Hi</h2></div>"),
         {QStringLiteral("error|blank canvas|Remove data-orvane-blank-canvas after designing the site||index.html")}},
        {"the passing site", "web_basic", kCss, kMarkup, {}},
    };
    for (const WebCase &c : cases)
        EXPECT_EQ(describeFindings(reviewTexts(c)), c.expected) << c.name;
}

// Each row breaks one rule, or sits just on the allowed side of a limit. The pairs show where the
// limits lie: 37px margins are reported and 16px are not, six cards without a hero are reported
// and five are not, 992px is accepted as a desktop breakpoint and 1100px is not.
TEST(AiDesignCraftWebTest, RubricRules)
{
    // One pin attribute plus two data-section elements meet both premium rules. The plain section
    // tag in kMarkup does not count as a handoff; only the attribute does, which is why kMarkup
    // alone fails the throughline rule.
    const QString premiumPin = kMarkup + QStringLiteral("<div data-pin-story data-section></div><div data-section></div>");
    // kCss defines exactly eight tokens, the minimum: one colour, two spaces, two fonts and three
    // text sizes. Deleting one leaves 7 and fires the design-system error. The rows about fonts,
    // text sizes and spacing therefore rename a token to a --color- name instead, which keeps the
    // count at eight and lets just their own rule fire. Bear this in mind when adding or removing
    // a token in kCss.
    const QList<WebCase> cases = {
        {"seven tokens", "web_basic", edited(kCss, "--color-bg:#101418;", ""), kMarkup,
         {QStringLiteral("error|design-system|CSS has 7 design tokens — need ≥8 in tokens.css|Write unique --color-*, "
                         "--space-*, --font-display/body, radius, shadow|index.html")}},
        {"missing body font token", "web_basic", edited(kCss, "--font-body:", "--color-fg:"), kMarkup,
         {QStringLiteral("warning|typography|Missing --font-display / --font-body pair in tokens||")}},
        {"system-only type", "web_basic", edited(kCss, "--font-body:", "--color-fg:") + QStringLiteral("p{font-family: system-ui;}"),
         kMarkup,
         {QStringLiteral("error|typography|System-ui-only type — lock --font-display and --font-body as a distinct pair||")}},
        {"system type with a web font host is only the warning", "web_basic",
         edited(kCss, "--font-body:", "--color-fg:") + QStringLiteral("p{font-family: Arial, x;}"),
         kMarkup + QStringLiteral("<link href=\"https://fonts.googleapis.com/css2?family=X\">"),
         {QStringLiteral("warning|typography|Missing --font-display / --font-body pair in tokens||")}},
        {"both Inter", "web_basic",
         edited(edited(kCss, "'Fraunces',serif", "Inter, serif"), "'Work Sans',serif", "Inter, sans") +
             QStringLiteral("p{font-family: Inter, sans-serif}"),
         kMarkup,
         {QStringLiteral("error|typography|Display and body are both Inter — pick a distinctive pair for this business||")}},
        {"Inter display with another body", "web_basic",
         edited(kCss, "'Fraunces',serif", "Inter, serif") + QStringLiteral("p{font-family: Inter, sans-serif}"), kMarkup, {}},
        {"no clamp", "web_basic", edited(kCss, "clamp(3rem,6vw,5rem)", "4rem"), kMarkup,
         {QStringLiteral("warning|typography scale|Need clamp() type scale tokens (--text-hero through --text-sm)||")}},
        {"two text tokens", "web_basic", edited(kCss, "--text-sm:", "--color-sm:"), kMarkup,
         {QStringLiteral("warning|typography scale|Need clamp() type scale tokens (--text-hero through --text-sm)||")}},
        {"one space token", "web_basic", edited(kCss, "--space-2:", "--color-2:"), kMarkup,
         {QStringLiteral("warning|spacing|Need --space-* scale + section clamp() rhythm||")}},
        {"odd px spacing", "web_basic", kCss + QStringLiteral("p{margin: 37px}"), kMarkup,
         {QStringLiteral("warning|spacing|Random px spacing (13/17/37…) — use the 8px --space-* grid||")}},
        {"grid px spacing", "web_basic", kCss + QStringLiteral("p{margin: 16px}"), kMarkup, {}},
        {"no component classes", "web_basic", edited(kCss, ".btn", "a"), kMarkup,
         {QStringLiteral("error|component hierarchy|Missing styled component classes (.btn, .card, .hero, .site-nav)||")}},
        {"no hover", "web_basic", edited(kCss, ".btn:hover", ".btn"), kMarkup,
         {QStringLiteral("error|interaction|Primary CTA needs :hover and :focus-visible||")}},
        {"no focus ring fires two rules", "web_basic", edited(kCss, ":focus-visible", ":focus"), kMarkup,
         {QStringLiteral("error|interaction|Primary CTA needs :hover and :focus-visible||"),
          QStringLiteral("error|accessibility|Interactive elements need :focus-visible rings||")}},
        {"no press feedback", "web_basic", edited(kCss, ":active", ":visited"), kMarkup,
         {QStringLiteral("warning|interaction|Add :active on primary buttons (press feedback)||")}},
        {"no tablet layout", "web_basic", edited(kCss, "768px", "700px"), kMarkup,
         {QStringLiteral("error|responsive|No tablet/desktop @media (min-width: 768px) layout upgrade||")}},
        {"no desktop layout", "web_basic", edited(kCss, "1024px", "1100px"), kMarkup,
         {QStringLiteral("warning|responsive|Need a second layout breakpoint (~1024px) so desktop is not a stretched phone||")}},
        {"992 is a desktop layout", "web_basic", edited(kCss, "1024px", "992px"), kMarkup, {}},
        {"no page scroll guard", "web_basic", edited(kCss, "overflow-x:hidden", "overflow:auto"), kMarkup,
         {QStringLiteral("warning|responsive|Set overflow-x: hidden on html/body — no horizontal page scroll||")}},
        {"full viewport width", "web_basic", kCss + QStringLiteral("main{min-width: 100vw}"), kMarkup,
         {QStringLiteral("error|responsive|width: 100vw causes horizontal overflow — use 100% / 100dvw||")}},
        {"image without alt", "web_basic", kCss, kMarkup + QStringLiteral("<img src=\"a.webp\">"),
         {QStringLiteral("warning|accessibility|Content images are missing alt text||")}},
        {"image with alt", "web_basic", kCss, kMarkup + QStringLiteral("<img src=\"a.webp\" alt=\"\">"), {}},
        {"reduced motion in the markup counts", "web_basic", edited(kCss, "prefers-reduced-motion", "print"),
         kMarkup + QStringLiteral("<style>@media (prefers-reduced-motion: reduce){}</style>"), {}},
        {"no reduced motion", "web_basic", edited(kCss, "prefers-reduced-motion", "print"), kMarkup,
         {QStringLiteral("warning|accessibility|Add prefers-reduced-motion — never leave content at opacity 0||")}},
        {"no motion hooks", "web_basic", kCss, edited(kMarkup, " data-reveal", ""),
         {QStringLiteral("error|gsap motion pack|No GSAP / data-reveal motion hooks|Ship motion for this web type (light "
                         "reveals or cinematic GSAP)|")}},
        {"basic with pin theater", "web_basic", kCss, kMarkup + QStringLiteral("<div data-hscroll></div>"),
         {QStringLiteral("error|basic motion|Basic Web must not use pin/hscroll/stack theater — light data-reveal only||")}},
        {"premium without pin or throughline", "web_premium", kCss, kMarkup,
         {QStringLiteral("error|cinematic scroll story|Premium Web needs pin, hscroll, or stack-cards — fade-up alone fails||"),
          QStringLiteral("error|motion throughline|Wire data-motion-throughline or ≥2 data-section handoffs||")}},
        {"premium with pin and two sections", "web_premium", kCss, premiumPin, {}},
        {"premium with one section", "web_premium", kCss, kMarkup + QStringLiteral("<div data-stack-cards data-section></div>"),
         {QStringLiteral("error|motion throughline|Wire data-motion-throughline or ≥2 data-section handoffs||")}},
        {"stock image host", "web_basic", kCss, kMarkup + QStringLiteral("<img alt=\"\" src=\"https://picsum.photos/200\">"),
         {QStringLiteral("error|imagery hotlink|Stock CDN URLs — generate local public/images/ stills||")}},
        {"slop palette", "web_basic", kCss + QStringLiteral(":root{--color-primary: #6366F1}"), kMarkup,
         {QStringLiteral("error|uniqueness|Generic AI-slop palette (purple mesh / terracotta / indigo primary) — invent a "
                         "unique system||")}},
        {"six cards without a hero", "web_basic", kCss, kMarkup + QString(QStringLiteral("<div class=\"card x\"></div>")).repeated(6),
         {QStringLiteral("warning|uniqueness|Identical card-grid sections with no distinct hero — vary section recipes||")}},
        {"five cards", "web_basic", kCss, kMarkup + QString(QStringLiteral("<div class='a card'></div>")).repeated(5), {}},
        {"six cards with a hero", "web_basic", kCss,
         kMarkup + QStringLiteral("<header class=\"hero\"></header>") +
             QString(QStringLiteral("<div class=\"card\"></div>")).repeated(6),
         {}},
        {"empty css with a designed page", "web_basic", QString(), kMarkup,
         {QStringLiteral("warning|typography|Missing --font-display / --font-body pair in tokens||"),
          QStringLiteral("warning|typography scale|Need clamp() type scale tokens (--text-hero through --text-sm)||"),
          QStringLiteral("warning|spacing|Need --space-* scale + section clamp() rhythm||"),
          QStringLiteral("error|interaction|Primary CTA needs :hover and :focus-visible||"),
          QStringLiteral("warning|interaction|Add :active on primary buttons (press feedback)||"),
          QStringLiteral("error|responsive|No tablet/desktop @media (min-width: 768px) layout upgrade||"),
          QStringLiteral("warning|responsive|Set overflow-x: hidden on html/body — no horizontal page scroll||"),
          QStringLiteral("error|accessibility|Interactive elements need :focus-visible rings||"),
          QStringLiteral("warning|accessibility|Add prefers-reduced-motion — never leave content at opacity 0||")}},
    };
    // The missing font pair has two grades: a system font turns the warning into an error, but a
    // web font link in the markup brings it back to a warning. With empty css, the token count,
    // component class and second breakpoint rules stay silent, while the tablet and focus rules
    // still fire. That row also fixes the order in which findings are listed.
    for (const WebCase &c : cases)
        EXPECT_EQ(describeFindings(reviewTexts(c)), c.expected) << c.name;
}

// Scroll sites follow their own motion rules: data-reveal is not required, the pin and stack
// effects asked of premium sites are errors, and the engine script must be present.
TEST(AiDesignCraftWebTest, ScrollWorldRules)
{
    // Naming the script in the page is enough to satisfy the engine rule; these rows pass no root,
    // so no file backs it up.
    const QString engine = QStringLiteral("<script src=\"/js/scrub-engine.js\"></script>");
    // The last field is where the engine belongs, not the page that lacks it, so the path differs
    // from the index.html used by the other scroll findings.
    const QString missingEngine = QStringLiteral(
        "error|cinematic scroll-world|Missing vendor scrub-engine.js — copy templates/scrub-engine.js.txt||public/js/scrub-engine.js");
    // The two blank canvas rows differ in the sw-root class. Without it, the scroll rules are
    // skipped, so data-pin-story in that page raises no error. With it, the page has scroll-world
    // markup, but the missing engine is still not reported while the canvas marker remains.
    const QList<WebCase> cases = {
        {"the passing scroll site", "web_scroll", kCss, kMarkup + engine, {}},
        {"no motion hooks are fine for scroll sites", "web_scroll", kCss, edited(kMarkup, " data-reveal", "") + engine, {}},
        {"no engine", "web_scroll", kCss, kMarkup, {missingEngine}},
        {"pin theater", "web_scroll", kCss, kMarkup + engine + QStringLiteral("<i data-pin-story></i>"),
         {QStringLiteral("error|cinematic scroll-world|Cinematic Web must not use Premium pin/hscroll/stack — ship scroll-world||index.html")}},
        {"still deck", "web_scroll", kCss, kMarkup + engine + QStringLiteral("<i data-scene-dot></i>"),
         {QStringLiteral("error|cinematic scroll-world|Ken Burns / slide-deck stills are not scroll-world flight||index.html")}},
        {"blank canvas without scroll-world markers skips the review", "web_scroll", kCss,
         QStringLiteral("<main data-orvane-blank-canvas><h1 data-pin-story>x</h1></main>"),
         {QStringLiteral("error|blank canvas|Remove data-orvane-blank-canvas after designing the site||index.html")}},
        {"blank canvas never asks for the engine", "web_scroll", kCss,
         QStringLiteral("<main data-orvane-blank-canvas class=\"sw-root\"><h1>x</h1></main>"),
         {QStringLiteral("error|blank canvas|Remove data-orvane-blank-canvas after designing the site||index.html")}},
    };
    for (const WebCase &c : cases)
        EXPECT_EQ(describeFindings(reviewTexts(c)), c.expected) << c.name;

    QTemporaryDir root;
    // The mere presence of this file is the fault being reported; its content is a single letter.
    writeProjectFile(root.path(), QStringLiteral("lib/scrollWorld.ts"), "x");
    // kMarkup names no engine here, so this file on disk is what keeps the missing engine error
    // out of the list.
    writeProjectFile(root.path(), QStringLiteral("lib/scrub-engine.js"), "x");
    EXPECT_EQ(describeFindings(reviewTexts({"", "web_scroll", kCss, kMarkup, {}}, root.path())),
              QStringList{QStringLiteral("error|cinematic scroll-world|Do not hand-roll lib/scrollWorld.ts — extend "
                                         "scrollWorldConfig.ts||lib/scrollWorld.ts")});
}

// Image references in the page are checked against public/images under the root. The fixtures use
// an empty alt throughout, which counts as alt text, so the accessibility rule adds nothing to the
// lists.
TEST(AiDesignCraftWebTest, LocalImagery)
{
    QTemporaryDir root;
    writeProjectFile(root.path(), QStringLiteral("public/images/hero.webp"), "x");
    // Stored directly in images although the page asks for images/a/b.png; the reference is still
    // accepted, so a file of the same name outside the subfolder is enough.
    writeProjectFile(root.path(), QStringLiteral("public/images/b.png"), "x");
    // Appends to the passing page, so what comes back is due to the extra markup and the files in
    // the folder.
    const auto review = [&](const QString &extra) {
        return describeFindings(reviewTexts({"", "web_basic", kCss, kMarkup + extra, {}}, root.path()));
    };
    // The third reference contains a parent step and gives no finding, though no secret.png was
    // written.
    EXPECT_EQ(review(QStringLiteral("<img alt='' src='/images/hero.webp'><img alt='' src='/images/a/b.png'>"
                                    "<img alt='' src='/images/../secret.png'>")),
              QStringList());
    QString seven;
    // Each image is referenced twice, with and without the public prefix, and both forms count as
    // one file. Seven are missing but the message stops after six, so m7 does not appear.
    for (int i = 1; i <= 7; ++i)
        seven += QStringLiteral("<img alt='' src='/images/m%1.jpg'><img alt='' src='public/images/m%1.jpg'>").arg(i);
    EXPECT_EQ(review(seven),
              QStringList{QStringLiteral("error|imagery assets|Referenced image files are missing on disk: /images/m1.jpg, "
                                         "/images/m2.jpg, /images/m3.jpg, /images/m4.jpg, /images/m5.jpg, /images/m6.jpg||public/images/")});
    // A stock host fires even inside an HTML comment, because the text is searched as it is. The
    // same seven files are still missing, but the hotlink error is then the only imagery finding.
    EXPECT_EQ(review(seven + QStringLiteral("<!-- https://images.pexels.com/x -->")),
              QStringList{QStringLiteral("error|imagery hotlink|Stock CDN URLs — generate local public/images/ stills||")});
}
