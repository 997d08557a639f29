/*
 * Runs the JavaScript checks over small sites written to disk and compares the findings with fixed
 * lists. A table pairs each set of files with the findings it must give, and one test walks the
 * table with a new folder for each row. The findings arrive in a list the caller passes in, and
 * their order counts because they are compared by position. Two further tests cover the limit on
 * scripts and the texts that take the place of files on disk.
 */
#include "app/toolchain/web_js_semantic_check_helper.h"
#include "tests/toolchain/site_folder.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvane {
namespace {

struct SiteFile {
    const char *path;
    const char *text;
};

struct JsRuleCase {
    const char *name;
    std::vector<SiteFile> files;
    // file, line, severity, start of the message
    std::vector<std::tuple<const char *, int, const char *, const char *>> expected;
};

const char *const kBind = "removeEventListener with .bind()";
const char *const kScale = "Canvas 2D ctx.scale(dpr) without setTransform";
const char *const kScroll = "Scroll progress divides by maxScroll";
const char *const kQuery = "querySelector result used without a null check";
const char *const kCanvas = "<canvas> used without aria-hidden";
const char *const kMotion = "JS runs continuous animation (requestAnimationFrame)";
const char *const kGuardPad = "/* a comment that pads the space between the guard and the division it protects */";

std::vector<JsRuleCase> jsRuleCases()
{
    // Static because the table keeps only the c_str() pointers, which are read after this function
    // has returned. The guard starts 104 characters before the line with the division: 21 for its
    // own line, 82 for the padding and 1 for the line break.
    static const std::string guarded = std::string("if (maxScroll > 0) {\n") + kGuardPad + "\nconst p = window.scrollY / maxScroll;\n}";
    static const std::string farGuard = std::string("if (maxScroll > 0) {}\n") + kGuardPad + kGuardPad +
                                        "\nconst p = window.scrollY / maxScroll;";
    return {
        {"bound listener", {{"a.js", "const x = 1;\nwindow.removeEventListener('scroll', this.onScroll.bind(this));"}},
         {{"a.js", 2, "warning", kBind}}},
        {"scale with transform reset", {{"a.js", "ctx.scale(dpr, dpr);\nctx.setTransform(1, 0, 0, 1, 0, 0);"}}, {}},
        {"scale twice without reset",
         {{"a.js", "let a;\nctx.scale(dpr, dpr);\nctx.scale(window.devicePixelRatio, 1);"}},
         {{"a.js", 2, "warning", kScale}}},
        {"guard within 120 characters", {{"a.js", guarded.c_str()}}, {}},
        {"guard too far back", {{"a.js", farGuard.c_str()}}, {{"a.js", 3, "warning", kScroll}}},
        {"unguarded division", {{"a.js", "const p = scrollTop / (scrollHeight - innerHeight);"}},
         {{"a.js", 1, "warning", kScroll}}},
        {"import resolves to util.js", {{"src/a.js", "import { f } from './util';"}, {"src/util.js", "export const f = 1;"}}, {}},
        {"import resolves to util.mjs", {{"src/a.js", "import { f } from './util';"}, {"src/util.mjs", "export const f = 1;"}}, {}},
        {"import resolves to util/index.js",
         {{"src/a.js", "const m = import('./util');"}, {"src/util/index.js", "export const f = 1;"}}, {}},
        {"import of a missing file", {{"src/a.js", "\nimport { f } from './util';\nimport x from 'gsap';"}},
         {{"src/a.js", 2, "error", "Unresolved relative import \"./util\" — target file is missing"}}},
        {"json import resolves exactly", {{"src/a.js", "import d from '../lib/data.json';"}, {"lib/data.json", "{}"}}, {}},
        {"json import without its file",
         {{"src/a.js", "import d from '../lib/data.json';"}, {"lib/data.json.js", "export default 1;"}},
         {{"src/a.js", 1, "error", "Unresolved relative import \"../lib/data.json\""}}},
        {"five unguarded chains",
         {{"a.js", "document.querySelector('#a').addEventListener('click', f);\n"
                   "document.querySelector('#b').addEventListener('click', f);\n"
                   "document.querySelector('#c').addEventListener('click', f);\n"
                   "document.querySelector('#d').classList.add('x');\n"
                   "const e = document.querySelector('#e'); e.style.color = 'red';"}},
         {{"a.js", 1, "warning", kQuery}, {"a.js", 2, "warning", kQuery}, {"a.js", 3, "warning", kQuery}}},
        {"assigned then used",
         {{"a.js", "const el = document.querySelector('#e');\nel.textContent = 'x';"}}, {{"a.js", 1, "warning", kQuery}}},
        {"canvas with aria-hidden", {{"index.html", "<canvas id=\"c\" aria-hidden=\"true\"></canvas>"}}, {}},
        {"canvas with fallback text", {{"index.html", "<canvas id=\"c\">A chart of sales</canvas>"}}, {}},
        {"bare canvas", {{"index.html", "<body>\n<canvas id=\"c\"></canvas>\n</body>"}},
         {{"index.html", 2, "warning", kCanvas}}},
        {"animation without any style sheet", {{"a.js", "requestAnimationFrame(tick);"}},
         {{"src/styles/base.css", 1, "warning", kMotion}}},
        {"animation warns on the base sheet",
         {{"a.js", "requestAnimationFrame(tick);"}, {"a/main.css", "body {}"}, {"b/base.css", "body {}"}},
         {{"b/base.css", 1, "warning", kMotion}}},
        {"animation with a reduce rule",
         {{"a.js", "requestAnimationFrame(tick);"}, {"main.css", "@media (prefers-reduced-motion: reduce) {}"}}, {}},
        {"node_modules is never read",
         {{"node_modules/lib/a.js", "window.removeEventListener('x', f.bind(this)); requestAnimationFrame(t);"},
          {"src/node_modules/b.js", "window.removeEventListener('x', f.bind(this));"},
          {"node_modules/lib/motion.css", "@media (prefers-reduced-motion: reduce) {}"},
          {"node_modules/lib/x.html", "<canvas></canvas>"},
          {"a.js", "requestAnimationFrame(tick);"}},
         {{"src/styles/base.css", 1, "warning", kMotion}}},
    };
}

TEST(WebJsSemanticCheckTest, RulesFindTheFaultsOfEachSite)
{
    for (const JsRuleCase &c : jsRuleCases()) {
        SCOPED_TRACE(c.name);
        test::SiteFolder site;
        for (const SiteFile &file : c.files)
            site.write(QString::fromUtf8(file.path), QByteArray(file.text));
        QList<AnalyzerDiagnosticModel> found;
        WebJsSemanticCheckHelper::checkProject({}, found, site.path());
        // Has to stop the test on a mismatch, since the loop below indexes the expected list with
        // positions from the found one.
        ASSERT_EQ(found.size(), qsizetype(c.expected.size()));
        for (qsizetype i = 0; i < found.size(); ++i) {
            const auto &[file, line, severity, message] = c.expected[size_t(i)];
            EXPECT_EQ(found[i].file, QString::fromUtf8(file));
            EXPECT_EQ(found[i].line, line);
            EXPECT_EQ(found[i].column, 1);
            EXPECT_EQ(found[i].severity, QString::fromUtf8(severity));
            EXPECT_TRUE(found[i].message.startsWith(QString::fromUtf8(message))) << found[i].message.toStdString();
        }
    }
}

TEST(WebJsSemanticCheckTest, OnlyTheSixtyScriptsFirstByPathAreChecked)
{
    test::SiteFolder site;
    // Written from s74 down to s00, so the order of creation cannot pass for the order by path.
    // The two-digit padding makes text order equal number order; without it s10 would come before
    // s2.
    for (int i = 74; i >= 0; --i)
        site.write(QStringLiteral("s%1.js").arg(i, 2, 10, QLatin1Char('0')), "window.removeEventListener('x', f.bind(this));");
    QList<AnalyzerDiagnosticModel> found;
    WebJsSemanticCheckHelper::checkProject({}, found, site.path());
    ASSERT_EQ(found.size(), 60);
    EXPECT_EQ(found.first().file, "s00.js");
    EXPECT_EQ(found.last().file, "s59.js");
}

TEST(WebJsSemanticCheckTest, OverridesStandInForTheDisk)
{
    test::SiteFolder site;
    site.write("a.js", "window.removeEventListener('x', f.bind(this));");
    QList<AnalyzerDiagnosticModel> found;
    // The file on disk would give a listener warning, so an empty result shows that the override
    // replaced its text. The import resolves although util.js exists only among the overrides, and
    // both keys are matched in spite of their leading backslash or slash.
    WebJsSemanticCheckHelper::checkProject({{"\\a.js", "import u from './util';"}, {"/util.js", "export default 1;"}},
                                           found, site.path());
    EXPECT_EQ(found, QList<AnalyzerDiagnosticModel>{});
    EXPECT_EQ(WebJsSemanticCheckHelper::lineNumberAt("a\nb\nc", 0), 1);
    EXPECT_EQ(WebJsSemanticCheckHelper::lineNumberAt("a\nb\nc", 2), 2);
    // An offset past the end counts the two line breaks there are and so gives the last line, 3.
    EXPECT_EQ(WebJsSemanticCheckHelper::lineNumberAt("a\nb\nc", 99), 3);
}

} // namespace
} // namespace orvane
