/*
 * Tests the check of a whole web project: which findings it gives, in what order, and what happens
 * when its worker fails. The fixture holds a fake IDE port and a fake design critic; a test sets
 * their answers, writes a site, runs the check to its end and compares the list by position. The
 * fakes also record what they were asked, which is how the tests see the chosen sources and the
 * project type. Table rows get a folder of their own, while the fakes stay the same for a whole
 * test.
 */
#include "app/core/errors.h"
#include "app/toolchain/web_project_check_helper.h"
#include "tests/fixtures/fake_toolchain_ports.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"
#include "tests/toolchain/site_folder.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvane {
namespace {

using Diagnostics = QList<AnalyzerDiagnosticModel>;

struct Expected {
    const char *file;
    int line;
    const char *severity;
    const char *messageStart;
};

struct WebCheckCase {
    const char *name;
    std::vector<std::pair<const char *, const char *>> files;
    std::vector<Expected> expected;
};

const char *const kOverflow = "Missing overflow-x: hidden on html/body";
const char *const kWidth = "width: 100vw often causes horizontal page scroll";
const char *const kNextPackage = R"({"dependencies":{"next":"14.2.0"}})";

class WebProjectCheckTest : public ::testing::Test {
protected:
    Diagnostics check() { return test::runTask(WebProjectCheckHelper::checkProject(site.path())); }

    // A wrong count ends only this helper, so the caller's loop goes on to its next case. Column 1
    // is expected for every finding, even one whose source issue carries another number.
    void expectDiagnostics(const Diagnostics &found, const std::vector<Expected> &expected)
    {
        ASSERT_EQ(found.size(), qsizetype(expected.size()));
        for (qsizetype i = 0; i < found.size(); ++i) {
            const Expected &e = expected[size_t(i)];
            EXPECT_EQ(found[i].file, QString::fromUtf8(e.file)) << i;
            EXPECT_EQ(found[i].line, e.line) << i;
            EXPECT_EQ(found[i].column, 1) << i;
            EXPECT_EQ(found[i].severity, QString::fromUtf8(e.severity)) << i;
            EXPECT_TRUE(found[i].message.startsWith(QString::fromUtf8(e.messageStart))) << found[i].message.toStdString();
        }
    }

    test::ScopedPort<ToolchainIdePort, test::FakeToolchainIdePort> ide;
    test::ScopedPort<DesignCritic, test::FakeDesignCritic> critic;
    test::SiteFolder site;
};

TEST_F(WebProjectCheckTest, FixtureSitesGiveTheirFindingsInCheckOrder)
{
    // A missing index.html ends the check of a static site early: the faults in main.js and
    // style.css give nothing, and neither does the critic. The Next.js rows still reach the later
    // checks after an error, and a broken package.json yields its own error instead of the gsap
    // one. A managed import map passes unless its JSON is broken, while a hand-written one gets a
    // warning even with an upper-case tag. An edit marker counts at the start of a line, so the
    // one after the letter b gives nothing.
    const std::vector<WebCheckCase> cases = {
        {"static site without index.html",
         {{"main.js", "window.removeEventListener('x', f.bind(this));"}, {"style.css", "body { width: 100vw }"}},
         {{"index.html", 1, "error", "Missing entry document index.html"}}},
        {"Next.js project with a root index.html runs every other check",
         {{"package.json", kNextPackage},
          {"next.config.js", "module.exports = {};"},
          {"index.html", "<script type=\"importmap\">{</script>"},
          {"app/page.tsx", "export default function Page() {}"},
          {"app/globals.css", "html{width:100vw}"}},
         {{"index.html", 1, "error", "Root index.html is ignored by Next.js preview"},
          {"app/globals.css", 1, "warning", kWidth},
          {"app/globals.css", 1, "warning", kOverflow},
          {"package.json", 1, "error", "Missing gsap dependency"},
          {"design", 1, "warning", "Hero lacks motion — add a reveal"},
          {"app/page.tsx", 3, "error", "Unexpected token"}}},
        {"Next.js project without an entry page",
         {{"next.config.mjs", "export default {};"}, {"pages/about.tsx", ""}},
         {{"app/page.tsx", 1, "error", "Missing Next.js entry page"}, {"design", 1, "warning", "Hero lacks motion"}}},
        {"invalid package.json gives no gsap finding",
         {{"package.json", "{\"dependencies\": {\"next\": "}, {"next.config.js", ""}, {"src/app/page.jsx", "x"}},
         {{"package.json", 1, "error", "package.json is not valid JSON"}, {"design", 1, "warning", "Hero lacks motion"}}},
        {"managed import map",
         {{"index.html", "<script type=\"importmap\" data-orvane-preview=\"true\">{\"imports\": {}}</script>"}},
         {{"design", 1, "warning", "Hero lacks motion"}}},
        {"broken managed import map",
         {{"index.html", "<p>x</p>\n<script type='importmap' data-orvane-preview='true'>{\"imports\":</script>"}},
         {{"index.html", 2, "error", "Invalid import map JSON"}, {"design", 1, "warning", "Hero lacks motion"}}},
        {"hand-written import map", {{"index.html", "<SCRIPT  type=\"importmap\">{}</SCRIPT>"}},
         {{"index.html", 1, "warning", "Hand-written import map"}, {"design", 1, "warning", "Hero lacks motion"}}},
        {"style sheets under src/styles are reported once",
         {{"index.html", ""}, {"src/styles/base.css", "a{}\nbody { max-width: 100vw; }"}, {"src/other.css", "a{}"}},
         {{"src/styles/base.css", 2, "warning", kWidth},
          {"src/styles/base.css", 1, "warning", kOverflow},
          {"design", 1, "warning", "Hero lacks motion"}}},
        {"leftover edit markers",
         {{"index.html", ""}, {"a.css", "html, body { overflow-x: hidden }\n=======\n<<<<<<< SEARCH\n b ======="}},
         {{"design", 1, "warning", "Hero lacks motion"},
          {"a.css", 2, "error", "Leftover edit marker \"=======\" in source"},
          {"a.css", 3, "error", "Leftover edit marker \"<<<<<<< SEARCH\" in source"}}},
    };
    critic->findings = {{std::nullopt, "Hero lacks motion", "add a reveal", "warning"}};
    ide->issues.insert("app/page.tsx", {{"", 3, 9, "Unexpected token", CodeIssueType::error},
                                        {"", 4, 1, "Consider a name", CodeIssueType::info}});
    for (const WebCheckCase &c : cases) {
        SCOPED_TRACE(c.name);
        test::SiteFolder folder;
        for (const auto &[path, text] : c.files)
            folder.write(QString::fromUtf8(path), QByteArray(text));
        expectDiagnostics(test::runTask(WebProjectCheckHelper::checkProject(folder.path())), c.expected);
    }
    // A folder that does not exist gives an empty list, not an error about a missing entry
    // document.
    EXPECT_EQ(test::runTask(WebProjectCheckHelper::checkProject(site.path() + "/missing")), Diagnostics{});
}

TEST_F(WebProjectCheckTest, SixtySourcesAreAnalysedThePreferredSixFirst)
{
    // In plain path order the 74 files under pages/ would come before src/ and push most of these
    // out of the sixty, so their place at the front shows that they are preferred.
    const QStringList preferred{"index.html",          "src/main.js",         "src/styles/base.css",
                                "src/styles/components.css", "src/styles/main.css", "src/styles/tokens.css"};
    for (const QString &path : preferred)
        site.write(path, "a");
    // With the six above this makes 80 candidates, so 54 of these pages fit under the limit.
    for (int i = 0; i < 74; ++i)
        site.write(QStringLiteral("pages/p%1.json").arg(i, 2, 10, QLatin1Char('0')), "{}");
    site.write("node_modules/lib/index.js", "x");
    site.write("notes.txt", "not a source");
    check();
    const QStringList analyzed = ide->analyzedPaths();
    ASSERT_EQ(analyzed.size(), 60);
    EXPECT_EQ(analyzed.mid(0, 6), preferred);
    EXPECT_EQ(QSet<QString>(analyzed.cbegin(), analyzed.cend()).size(), 60) << "each file once";
}

TEST_F(WebProjectCheckTest, ScrollWorldReferencesReportMissingStillsOrClips)
{
    const char *const meta = R"({"projectTypeId": "web_scroll"})";
    // A path such as /video/a.mp4 is looked up below public/, where images/here.jpg is the one
    // file present. Four missing clips are reported as three names and an ellipsis. A missing
    // still hides missing clips, so the second row has one finding although its clips are absent
    // too. The blank-canvas mark, even with capitals in it, turns the error about stills into a
    // warning.
    const struct {
        const char *name;
        const char *config;
        const char *blank;
        std::vector<Expected> expected;
    } cases[] = {
        {"four missing clips",
         "sections: [ { clip: '/video/a.mp4' }, { clip: '/video/b.mp4' }, { clip: '/video/c.mp4' },"
         " { clip: '/video/d.mp4', still: '/images/here.jpg' } ]",
         "",
         {{"public/video/", 1, "warning",
           "scrollWorldConfig references missing dive/connector clips: /video/a.mp4, /video/b.mp4, /video/c.mp4… — "
           "generate per cinematic/pipeline.md"}}},
        {"a missing still as well",
         "sections: [ { clip: '/video/a.mp4', still: '/images/gone.jpg' } ], connectors: ['/video/x.mp4']", "",
         {{"public/images/", 1, "error",
           "scrollWorldConfig references missing photoreal stills: /images/gone.jpg — call orvane_generate_image"}}},
        {"a blank canvas softens the stills", "sections: [ { still: '/images/gone.jpg' } ]",
         "<div data-ORVANE-blank-canvas>",
         {{"public/images/", 1, "warning", "scrollWorldConfig references missing photoreal stills"}}},
        {"references that leave the project are ignored",
         "sections: [ { still: '/../../images/a.jpg', clip: '/../../../video/b.mp4' } ]", "", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test::SiteFolder folder;
        folder.write("index.html", "");
        folder.write(".orvane/stack-meta.json", meta);
        folder.write("public/images/here.jpg", "jpg");
        folder.write("lib/scrollWorldConfig.ts", QByteArray("export const config = { ") + c.config + " };");
        // Set on every pass because the critic outlives the row; the mark of the third row would
        // otherwise reach the fourth.
        critic->sourcesText = QString::fromUtf8(c.blank);
        expectDiagnostics(test::runTask(WebProjectCheckHelper::checkProject(folder.path())), c.expected);
        EXPECT_EQ(critic->typeIds.last(), "web_scroll");
    }
}

TEST_F(WebProjectCheckTest, AFailingWorkerFallsBackToTheCallingThread)
{
    site.write("index.html", "");
    critic->findings = {{QString("index.html"), "Needs a hero", std::nullopt, "error"}};
    // Makes the worker's attempt fail, so the finding below comes from the second attempt, on the
    // calling thread, and the first failure shows in the log.
    critic->failOffUiThread = true;
    test::LogCapture logs;
    EXPECT_EQ(check(), (Diagnostics{{"index.html", 1, 1, "Needs a hero", "error"}}));
    EXPECT_EQ(logs.count("WebProjectCheckHelper.checkProject isolate failed: "), 1);

    // Now the second attempt fails as well, and with nothing left to fall back on the error leaves
    // the check.
    critic->failAlways = true;
    EXPECT_THROW(check(), OrvaneError) << "the calling thread's failure reaches the caller";
}

} // namespace
} // namespace orvane
