/*
 * Checks the Dart analyzer helper from parsing its text to choosing the verify label. The fixture
 * writes a shell script that stands in for dart, points the process helper's seam at it, and reads
 * back the files the script leaves to learn how it was started. Tests run the helper's coroutines
 * to their end with runTask and compare diagnostics, success and start counts. The helper is
 * reached through one shared instance and the seams are static, so roots live in a temporary
 * folder per test and the seams are cleared after each one.
 */
#include "app/ai/composer/ai_analyzer_helper.h"
#include "app/core/errors.h"
#include "app/toolchain/flutter_process_helper.h"
#include "app/toolchain/web_project_check_helper.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_toolchain_ports.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

class AiAnalyzerHelperTest : public ::testing::Test {
protected:
    // Seams outlive the fixture. A lambda left in place would hand later tests a tool path inside
    // a temporary folder that is already deleted.
    void TearDown() override
    {
        FlutterProcessHelper::setSeams({});
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // A fresh project folder; the analyzer's cache keys on the root text.
    QString projectRoot(const QString &name) const
    {
        QDir().mkpath(path(name));
        return path(name);
    }

    // A failed ASSERT here leaves only this function: the test is marked as failed, but its body
    // goes on. The file is closed on return, so a script written this way is complete before
    // anything starts it.
    void writeFile(const QString &file, const QByteArray &content) const
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
    }

    // A fake dart: records its arguments, working folder and every start,
    // then prints what it is given.
    QString fakeDart(const QByteArray &output)
    {
        const QString tool = path(QStringLiteral("dart"));
        // The output is pasted in as printf's format string, so octal escapes and \n are expanded
        // by the shell, and a percent sign would be read as a directive. Starts are appended while
        // arguments and folder are overwritten, so the count covers all runs but the other two
        // files describe the latest one. The exit code is 3 on purpose: a passing result must come
        // from the severities, not from the process status.
        writeFile(tool, "#!/bin/sh\n"
                        "echo started >> '" + path(QStringLiteral("starts")).toUtf8() + "'\n"
                        "printf '%s\\n' \"$@\" > '" + path(QStringLiteral("args")).toUtf8() + "'\n"
                        "pwd -P > '" + path(QStringLiteral("cwd")).toUtf8() + "'\n"
                        "printf '" + output + "'\n"
                        "exit 3\n");
        // Without the owner's execute bit the script could not be started as a program.
        QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        FlutterProcessHelper::setSeams({[tool] { return tool; }, {}});
        return tool;
    }

    // One line is appended per start, so two runs leave two newlines and give 2. A missing file
    // means that the script never ran, hence 0.
    int starts() const
    {
        QFile file(path(QStringLiteral("starts")));
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        return int(file.readAll().count('\n'));
    }

    // A file that is missing and one that is empty both read as an empty string.
    QString readText(const QString &name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir m_dir;
};

// Keeps the order of the diagnostics and any duplicates, so comparisons also check the sequence.
QStringList severitiesOf(const QList<AnalyzerDiagnosticModel> &diagnostics)
{
    QStringList out;
    for (const AnalyzerDiagnosticModel &d : diagnostics)
        out << d.severity;
    return out;
}

} // namespace

TEST(AiAnalyzerParseTest, KeepsOnlyBulletLinesOfTheFourSeverities)
{
    // Severity is matched without regard to case and reported in lower case: "ERROR" gives
    // "error". Outer blanks, CRLF line ends and chatter between findings must not disturb the
    // parse, while "lint" is dropped although its line has the right bullets.
    const struct {
        const char *output;
        QStringList severities;
    } cases[] = {
        {"  warning • message • lib/a.dart:3:5 • rule  ", {"warning"}},
        {"lint • message • lib/a.dart:3:5 • rule", {}},
        {"warning - message without bullets", {}},
        {"Analyzing app...\nERROR • x • lib/b.dart:1:1 • r\n\n  hint • y • lib/c.dart:2:2 • r\nNo issues found!",
         {"error", "hint"}},
        {"info • a • b • c\r\nwarning • d • e • f", {"info", "warning"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(severitiesOf(AiAnalyzerHelper::parseAnalyzeOutput(QString::fromUtf8(c.output))), c.severities);
    }
}

TEST_F(AiAnalyzerHelperTest, RunsDartAnalyzeInTheProjectFolderAndJudgesBySeverity)
{
    const QString root = projectRoot(QStringLiteral("app"));
    // \342\200\242 is the UTF-8 encoding of the bullet in octal. \377 is a byte that can't occur
    // in UTF-8, placed inside an otherwise good line to show that one bad byte doesn't lose the
    // finding.
    fakeDart("warning \\342\\200\\242 bad \\377 byte \\342\\200\\242 lib/a.dart:3:5 \\342\\200\\242 rule\\n"
             "info \\342\\200\\242 note \\342\\200\\242 lib/b.dart:1:1 \\342\\200\\242 rule\\n"
             "lint \\342\\200\\242 ignored \\342\\200\\242 lib/c.dart:1:1 \\342\\200\\242 rule\\n");
    const AiAnalyzeToolOutcome outcome = runTask(AiAnalyzerHelper::instance().runAnalyzeToolDetailed(root));
    EXPECT_EQ(severitiesOf(outcome.diagnostics), (QStringList{"warning", "info"}));
    // The warning is what fails this run; info alone would pass, as the next test shows.
    EXPECT_FALSE(outcome.result.success);
    // Bytes that are not UTF-8 arrive as the replacement character.
    EXPECT_TRUE(outcome.diagnostics.first().message.contains(QChar(0xFFFD))
                || outcome.diagnostics.first().file.contains(QChar(0xFFFD)));
    // The script prints one argument per line, so this text proves that "analyze" is the sole
    // argument and that the folder is not passed as one.
    EXPECT_EQ(readText(QStringLiteral("args")), QStringLiteral("analyze\n"));
    // pwd -P resolves symbolic links, so the expected path has to be canonical too, or a linked
    // temporary folder would make the test fail.
    EXPECT_EQ(readText(QStringLiteral("cwd")).trimmed(), QDir(root).canonicalPath());
}

TEST_F(AiAnalyzerHelperTest, InfoAndHintOnlyPassAndPlaceholdersFollowTheCheck)
{
    fakeDart("info \\342\\200\\242 a \\342\\200\\242 lib/a.dart:1:1 \\342\\200\\242 r\\n"
             "hint \\342\\200\\242 b \\342\\200\\242 lib/b.dart:2:2 \\342\\200\\242 r\\n");
    const QString clean = projectRoot(QStringLiteral("hints"));
    const AiAnalyzeToolOutcome passed = runTask(AiAnalyzerHelper::instance().runAnalyzeToolDetailed(clean));
    EXPECT_EQ(passed.diagnostics.size(), 2);
    // Passes even though the script exits with 3.
    EXPECT_TRUE(passed.result.success);

    // A tutorial key left in the sources comes after the analyzer's findings
    // and fails the check.
    const QString keyed = projectRoot(QStringLiteral("keyed"));
    QDir().mkpath(keyed + QStringLiteral("/lib"));
    writeFile(keyed + QStringLiteral("/lib/config.dart"), "const apiKey = 'YOUR_API_KEY';\n");
    const AiAnalyzeToolOutcome outcome = runTask(AiAnalyzerHelper::instance().runAnalyzeToolDetailed(keyed));
    // Two findings come from the script, which is still in place, and one from the placeholder
    // scan. The ASSERT guards the last() calls below against an empty list.
    ASSERT_EQ(outcome.diagnostics.size(), 3);
    EXPECT_EQ(outcome.diagnostics.last().file, QStringLiteral("lib/config.dart"));
    EXPECT_EQ(outcome.diagnostics.last().severity, QStringLiteral("error"));
    EXPECT_FALSE(outcome.result.success);
}

TEST_F(AiAnalyzerHelperTest, RemembersTheLastRootForOneAndAHalfSeconds)
{
    FakeClock clock;
    const QString root = projectRoot(QStringLiteral("cached"));
    const QString other = projectRoot(QStringLiteral("other"));
    fakeDart("warning \\342\\200\\242 m \\342\\200\\242 lib/a.dart:3:5 \\342\\200\\242 r\\n");
    auto &analyzer = AiAnalyzerHelper::instance();

    EXPECT_EQ(runTask(analyzer.analyzeProject(root)).size(), 1);
    EXPECT_EQ(starts(), 1);
    // The first run is stored at 0 ms, so at 1499 ms the answer still comes from the cache and the
    // start count stays at 1.
    clock.advance(1499);
    EXPECT_EQ(runTask(analyzer.analyzeProject(root)).size(), 1);
    EXPECT_EQ(starts(), 1);
    // A cloud root is not analysed here and leaves the cache alone.
    EXPECT_TRUE(runTask(analyzer.analyzeProject(QStringLiteral("cloud://p1"))).isEmpty());
    EXPECT_EQ(runTask(analyzer.analyzeProject(root)).size(), 1);
    EXPECT_EQ(starts(), 1);
    // At exactly 1500 ms the entry has expired. The hits at 1499 ms didn't renew it: age counts
    // from the run, not from the last use.
    clock.advance(1);
    runTask(analyzer.analyzeProject(root));
    EXPECT_EQ(starts(), 2);
    // The cache holds one root, keyed by its exact text.
    runTask(analyzer.analyzeProject(other));
    EXPECT_EQ(starts(), 3);
    // The trailing slash names the same folder but is a different key, so the check runs a fourth
    // time.
    runTask(analyzer.analyzeProject(other + QLatin1Char('/')));
    EXPECT_EQ(starts(), 4);
}

TEST_F(AiAnalyzerHelperTest, ACheckThatCouldNotRunFailsAndIsNotRemembered)
{
    FakeClock clock;
    const QString root = projectRoot(QStringLiteral("missing"));
    // The path is never created, so the process can't start. The empty list alone would look like
    // a project with no findings; the success flag tells the two apart.
    FlutterProcessHelper::setSeams({[this] { return path(QStringLiteral("no-such-dart")); }, {}});
    auto &analyzer = AiAnalyzerHelper::instance();
    const AiAnalyzeToolOutcome missing = runTask(analyzer.runAnalyzeToolDetailed(root));
    EXPECT_TRUE(missing.diagnostics.isEmpty());
    EXPECT_FALSE(missing.result.success);
    EXPECT_TRUE(runTask(analyzer.runDartAnalyze(root)).isEmpty());

    // A failing lookup falls back to "dart" on the search path, which is not
    // installed here: still nothing, still no success.
    FlutterProcessHelper::setSeams({[]() -> QString { throw std::runtime_error("no sdk"); }, {}});
    const AiAnalyzeToolOutcome fallback = runTask(analyzer.runAnalyzeToolDetailed(root));
    EXPECT_TRUE(fallback.diagnostics.isEmpty());

    // Nothing was cached: the next call within 1.5 s runs the check.
    fakeDart("warning \\342\\200\\242 m \\342\\200\\242 lib/a.dart:3:5 \\342\\200\\242 r\\n");
    // The clock has not moved since the failed runs. A remembered empty result would give size 0
    // here and leave the start count at 0.
    EXPECT_EQ(runTask(analyzer.analyzeProject(root)).size(), 1);
    EXPECT_EQ(starts(), 1);
}

TEST_F(AiAnalyzerHelperTest, ARunPastTheTimeLimitGivesNothing)
{
    FakeClock clock;
    const QString root = projectRoot(QStringLiteral("slow"));
    const QString tool = path(QStringLiteral("slow-dart"));
    // A full warning line is printed before the script hangs, so the empty result below shows that
    // partial output is dropped on timeout. exec replaces the shell with sleep, so ending the
    // process leaves no child behind.
    writeFile(tool, "#!/bin/sh\n"
                    "echo 'warning \xe2\x80\xa2 m \xe2\x80\xa2 lib/a.dart:3:5 \xe2\x80\xa2 r'\n"
                    "echo up > '" + path(QStringLiteral("ready")).toUtf8() + "'\n"
                    "exec sleep 300\n");
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    FlutterProcessHelper::setSeams({[tool] { return tool; }, {}});
    auto run = observe(AiAnalyzerHelper::instance().runAnalyzeToolDetailed(root));
    // Both conditions matter: the script must have printed its line, and the timeout must be
    // armed, since advancing the clock before the timer exists would not count towards it.
    ASSERT_TRUE(pumpUntil([&] { return QFile::exists(path(QStringLiteral("ready"))) && clock.pendingTimers() > 0; }));
    clock.advance(AiAnalyzerHelper::kDartAnalyzeTimeoutMs - 1);
    EXPECT_FALSE(run->done);
    clock.advance(1);
    // The result arrives through the event loop, so it has to be pumped after the clock reaches
    // the limit.
    ASSERT_TRUE(pumpUntil([&] { return run->done; }));
    ASSERT_FALSE(run->error);
    EXPECT_TRUE(run->value->diagnostics.isEmpty());
    EXPECT_FALSE(run->value->result.success);
}

TEST_F(AiAnalyzerHelperTest, WebFoldersUseTheWebCheckWhoseFailureReachesTheCaller)
{
    ScopedPort<ToolchainIdePort, FakeToolchainIdePort> ide;
    ScopedPort<DesignCritic, FakeDesignCritic> critic;
    const QString root = projectRoot(QStringLiteral("site"));
    writeFile(root + QStringLiteral("/index.html"), "<html></html>\n=======\n");
    // Installed only to count starts; the web check must leave that count at 0.
    fakeDart("");
    critic->failAlways = true;
    // The critic's failure comes out as an exception instead of turning into an empty list that
    // would read as no findings.
    EXPECT_THROW(runTask(AiAnalyzerHelper::instance().analyzeProject(root)), OrvaneError);
    critic->failAlways = false;
    const AnalyzerDiagnosticModel marker{
        QStringLiteral("index.html"), 2, 1,
        QStringLiteral("Leftover edit marker \"=======\" in source — remove it; this breaks HTML/CSS/JS and shows in "
                       "PROBLEMS"),
        QStringLiteral("error")};
    const AiAnalyzeToolOutcome outcome = runTask(AiAnalyzerHelper::instance().runAnalyzeToolDetailed(root));
    EXPECT_EQ(outcome.diagnostics, QList<AnalyzerDiagnosticModel>{marker});
    EXPECT_FALSE(outcome.result.success);
    // "dart analyze" never runs for a web folder.
    EXPECT_TRUE(runTask(AiAnalyzerHelper::instance().runDartAnalyze(root)).isEmpty());
    EXPECT_EQ(starts(), 0);
}

TEST_F(AiAnalyzerHelperTest, VerifyCommandFollowsTheTypeAndTheFolder)
{
    const QString next = projectRoot(QStringLiteral("next"));
    writeFile(next + QStringLiteral("/package.json"), R"({"dependencies":{"next":"14.2.0","react":"18"}})");
    QDir().mkpath(next + QStringLiteral("/app"));
    const QString site = projectRoot(QStringLiteral("static"));
    writeFile(site + QStringLiteral("/index.html"), "<html></html>");
    const QString flutter = projectRoot(QStringLiteral("flutter"));
    writeFile(flutter + QStringLiteral("/pubspec.yaml"), "name: x\n");

    // With a folder present its contents decide, and nextBuild matters only for the Next.js one:
    // false gives tsc, true gives next build, and the static site stays at "web check". With no
    // root, an empty one or a cloud one, the type decides, and an unknown type falls back to dart
    // analyze.
    const struct {
        QString type;
        std::optional<QString> root;
        bool nextBuild;
        const char *label;
    } cases[] = {
        {"web_premium", std::nullopt, false, "web check"},
        {"flutter_game", std::nullopt, false, "dart analyze"},
        {"unknown_type", std::nullopt, false, "dart analyze"},
        {"", next, false, "web check + tsc"},
        {"", next, true, "web check + next build"},
        {"web_basic", next, true, "web check + next build"},
        {"", site, true, "web check"},
        {"", flutter, false, "dart analyze"},
        {"web_scroll", QString(), false, "web check"},
        {"web_scroll", QStringLiteral("cloud://p1"), true, "web check"},
    };
    for (const auto &c : cases) {
        // A missing root is traced as "-" to tell it from an empty one.
        SCOPED_TRACE(c.type.toStdString() + " " + c.root.value_or(QStringLiteral("-")).toStdString());
        EXPECT_EQ(AiAnalyzerHelper::verifyCommandFor(c.type, c.root, c.nextBuild), QString::fromUtf8(c.label));
    }
    EXPECT_EQ(AiAnalyzerHelper::verifyTodoStep(QStringLiteral("web_basic")), QStringLiteral("Verify — web check"));
    EXPECT_EQ(AiAnalyzerHelper::verifyTodoStep(QStringLiteral("flutter_app")), QStringLiteral("Verify — dart analyze"));
}
