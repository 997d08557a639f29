/*
 * Drives the TypeScript check with a fake node program, so no real compiler runs. The fixture
 * points HOME and PATH at temporary folders and puts node where the check looks first; a test then
 * sets what node prints and how it exits. Results are cached by time and by the state of
 * tsconfig.json, and a fake clock lets the tests step over the limits without waiting. The parser
 * and the question whether a project qualifies are also tested directly.
 */
#include "app/toolchain/web_type_script_check_helper.h"
#include "tests/fixtures/fake_tools.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/task_runner.h"
#include "tests/toolchain/site_folder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Diagnostics = QList<AnalyzerDiagnosticModel>;

const QByteArray kCompilerError = "src/app/page.tsx(12,5): error TS2322: Type 'string' is not assignable to type 'number'.\n";

class WebTypeScriptCheckTest : public ::testing::Test {
protected:
    WebTypeScriptCheckTest()
        : homeVar("HOME", QFile::encodeName(home.path())), pathVar("PATH", QFile::encodeName(tools.binPath()))
    {
        // The first folder of the augmented search path, ahead of any node the machine has.
        nodeFolder = home.path() + "/.pub-cache/bin";
        QDir().mkpath(nodeFolder);
        // Set to report an error as well, so a check that fell back on npx would show both in the
        // findings and in the recorded calls.
        tools.add("npx", {.out = kCompilerError, .exitCode = 2});
    }

    void setNode(const test::FakeToolBehaviour &behaviour) { tools.add("node", behaviour, nodeFolder); }

    // A Next.js project with its own compiler installed.
    void makeNextProject()
    {
        site.write("tsconfig.json", "{}");
        site.write("next.config.js", "module.exports = {};");
        site.write("node_modules/typescript/lib/tsc.js", "// compiler");
    }

    // Moves the file's time well away from the real present, because a mere rewrite might leave
    // the same timestamp. Opening with ReadWrite keeps the content.
    void touch(const QString &relative, int seconds)
    {
        QFile file(QDir(site.path()).filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(seconds), QFileDevice::FileModificationTime));
    }

    Diagnostics check() { return test::runTask(WebTypeScriptCheckHelper::checkProject(site.path())); }

    // The order matters: the two variables are built from the paths of home and tools, so these
    // must be declared, and thus constructed, before them.
    QTemporaryDir home;
    test::FakeTools tools;
    test::ScopedEnv homeVar;
    test::ScopedEnv pathVar;
    QString nodeFolder;
    test::SiteFolder site;
};

TEST_F(WebTypeScriptCheckTest, BothLineFormsParseAndOtherLinesAreIgnored)
{
    // Two forms count: path(line,column) with the message on the same line, and path:line:column
    // with a "Type error" line after it. The file name loses a leading ./ and its backslashes
    // become slashes. A line number too large for an integer becomes 1, and the last position
    // gives nothing because no message follows it.
    const Diagnostics got = WebTypeScriptCheckHelper::parseCompilerOutput(
        "src/app/page.tsx(12,5): error TS2322: Type 'string' is not assignable.\n"
        "   \n"
        "info  - Linting and checking validity of types\n"
        "./app/page.tsx:3:7\n"
        "Type error:   Property 'x' does not exist.   \n"
        ".\\lib\\a.ts(99999999999999999999,2): error TS1005: ';' expected.\n"
        "./app/last.tsx:1:1\n");
    const Diagnostics expected{
        {"src/app/page.tsx", 12, 5, "Type 'string' is not assignable.", "error"},
        {"app/page.tsx", 3, 7, "Property 'x' does not exist.", "error"},
        {"lib/a.ts", 1, 2, "';' expected.", "error"},
    };
    EXPECT_EQ(got, expected);
}

TEST_F(WebTypeScriptCheckTest, TheProjectsOwnCompilerRunsOncePerChangeWithinTheCacheWindow)
{
    test::FakeClock clock;
    makeNextProject();
    setNode({.out = kCompilerError, .exitCode = 2});
    const Diagnostics expected{{"src/app/page.tsx", 12, 5, "Type 'string' is not assignable to type 'number'.", "error"}};

    EXPECT_EQ(check(), expected);
    ASSERT_EQ(tools.calls("node").size(), 1);
    const test::FakeTools::Call call = tools.calls("node").first();
    EXPECT_EQ(call.arguments, (QStringList{QDir(site.path()).filePath("node_modules/typescript/lib/tsc.js"),
                                           "--noEmit", "--pretty", "false"}));
    // Compared in canonical form because the temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(QDir(call.folder).canonicalPath(), QDir(site.path()).canonicalPath());
    EXPECT_TRUE(call.environment.value("PATH").startsWith(nodeFolder)) << "the augmented environment";

    clock.advance(1999);
    EXPECT_EQ(check(), expected);
    EXPECT_EQ(tools.calls("node").size(), 1) << "a repeat within 2 s runs nothing";

    touch("tsconfig.json", 60);
    EXPECT_EQ(check(), expected);
    EXPECT_EQ(tools.calls("node").size(), 2) << "a touched tsconfig.json compiles again";

    // The last compile ran at the present clock time, so this makes its entry exactly 2000 ms old,
    // which already counts as expired.
    clock.advance(2000);
    setNode({.out = kCompilerError, .exitCode = 0});
    EXPECT_EQ(check(), Diagnostics{}) << "exit 0 gives none despite output";
    EXPECT_EQ(tools.calls("node").size(), 3);
    EXPECT_TRUE(tools.calls("npx").isEmpty());
}

TEST_F(WebTypeScriptCheckTest, WithoutTheProjectsCompilerNothingStarts)
{
    test::FakeClock clock;
    site.write("tsconfig.json", "{}");
    site.write("next.config.js", "module.exports = {};");
    setNode({.out = kCompilerError, .exitCode = 2});
    EXPECT_EQ(check(), Diagnostics{});
    EXPECT_TRUE(tools.calls("node").isEmpty());
    EXPECT_TRUE(tools.calls("npx").isEmpty()) << "no package runner may fetch a compiler";
}

TEST_F(WebTypeScriptCheckTest, ACompilePastItsLimitGivesNoneAndKeepsTheLastResult)
{
    test::FakeClock clock;
    makeNextProject();
    setNode({.out = kCompilerError, .exitCode = 2});
    const Diagnostics first = check();
    ASSERT_EQ(first.size(), 1);
    const qint64 stored = clock.nowMs();

    clock.advance(WebTypeScriptCheckHelper::kCacheMs);
    setNode({.hang = true});
    auto run = test::observe(WebTypeScriptCheckHelper::checkProject(site.path()));
    // The child must be running before the clock moves, or the limit might be counted from a later
    // start.
    ASSERT_TRUE(test::pumpUntil([&] { return tools.hungChildPid("node") > 0; }, 20000));
    clock.advance(WebTypeScriptCheckHelper::kCompileTimeoutMs - 1);
    EXPECT_FALSE(run->done);
    clock.advance(1);
    ASSERT_TRUE(test::pumpUntil([&] { return run->done; }, 20000));
    ASSERT_TRUE(run->value);
    EXPECT_EQ(*run->value, Diagnostics{});

    // The entry still holds the first compile's list and time.
    clock.setNowMs(stored + 1);
    // This node would give an empty list if it ran, so getting the first list back shows that the
    // timed-out compile left the cache alone. The two calls are the first compile and the hung
    // one.
    setNode({.exitCode = 0});
    EXPECT_EQ(check(), first);
    EXPECT_EQ(tools.calls("node").size(), 2);
}

TEST_F(WebTypeScriptCheckTest, APlainProjectCompilesOnlyWithItsOwnTypeScriptSources)
{
    site.write("tsconfig.json", "{}");
    site.write("node_modules/lib/index.ts", "export {};");
    site.write(".next/types/app.ts", "export {};");
    site.write("src/main.js", "");
    EXPECT_FALSE(WebTypeScriptCheckHelper::shouldRunForProject(site.path()));
    // The first TypeScript file that counts: those in node_modules and .next did not, and the
    // upper-case ending is accepted.
    site.write("src/widgets/Card.TSX", "export {};");
    EXPECT_TRUE(WebTypeScriptCheckHelper::shouldRunForProject(site.path()));
    QFile::remove(QDir(site.path()).filePath("tsconfig.json"));
    EXPECT_FALSE(WebTypeScriptCheckHelper::shouldRunForProject(site.path())) << "never without tsconfig.json";
}

} // namespace
} // namespace orvane
