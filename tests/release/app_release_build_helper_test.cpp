/*
 * Tests the release build helper in two layers: its checks on manifests, versions, status texts,
 * logs, settings files and paths, and whole builds that run a small shell script in a checkout.
 * During a build the script talks back through the status file and the log file, and the helper
 * turns these into progress reports, an archive path or an exception. ReleaseCheckout supplies the
 * folder and the signing keys, so a build test creates it first, then installs its script, and
 * starts the helper last.
 */
#include "app/core/errors.h"
#include "app/release/app_release_build_helper.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/task_runner.h"
#include "tests/release/release_test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <signal.h>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

QString buildReadText(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

// Progress reports of one build.
struct BuildProgressLog {
    QList<QPair<double, QString>> reports;
    // The returned function keeps a pointer to this log, so the log must outlive the build that
    // reports into it.
    AppReleaseProgress callback()
    {
        return [this](double fraction, const QString &detail) { reports.append({fraction, detail}); };
    }
    QStringList details() const
    {
        QStringList out;
        for (const auto &r : reports)
            out.append(r.second);
        return out;
    }
};

// A successful build: progress, an archive, the installer path, and a dump
// of what the script was given.
const QByteArray kWorkingScript =
    "printf '%s\\n' \"${all_args[@]}\" > \"$checkout/args.txt\"\n"
    "env > \"$checkout/env.txt\"\n"
    "echo '{\"fraction\": 0.4, \"detail\": \"Compiling\"}' > \"$status\"\n"
    "sleep 0.7\n"
    "echo '{\"fraction\": 0.5, \"detail\": \"\"}' > \"$status\"\n"
    "sleep 0.7\n"
    "mkdir -p \"$staging/x/bin\" && echo program > \"$staging/x/bin/orvane_rezerer\"\n"
    "tar -C \"$staging/x\" -czf \"$output/orvane-builder-linux.tar.gz\" .\n"
    "echo \"{\\\"fraction\\\": 0.95, \\\"detail\\\": \\\"Packed\\\", \\\"installerPath\\\": "
    "\\\"$output/orvane-builder-linux.tar.gz\\\"}\" > \"$status\"\n"
    "echo built > \"$logfile\"\n";

// Turns a thrown error into its display text and a run without an error into an empty string, so a
// build that wrongly succeeds fails the comparison with the expected message.
QString buildFailureOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const std::exception &error) {
        return errorText(error);
    }
    return QString();
}

} // namespace

TEST(AppReleaseBuildCheckTest, CheckoutCheckQuotesWhatItFound)
{
    // The call name matches in either case, and the project name may be quoted. An empty call is
    // reported with the word null as its name, whereas a manifest whose sole project call sits in
    // a comment has no call to read and counts as invalid.
    const struct {
        QByteArray manifest;
        QString message;
    } cases[] = {
        {"project(OrvaneVivodur VERSION 1.4.2)", QString()},
        {"PROJECT (\"OrvaneVivodur\" VERSION 1.4.2)", QString()},
        {"project(Other VERSION 1.0.0)", "Expected project name \"OrvaneVivodur\", got \"Other\"."},
        {"project()", "Expected project name \"OrvaneVivodur\", got \"null\"."},
        {"add_subdirectory(app)\n# project(OrvaneVivodur)", "Invalid CMakeLists.txt."},
    };
    for (const auto &c : cases) {
        ReleaseCheckout checkout(c.manifest);
        EXPECT_EQ(AppReleaseBuildHelper::validateRepoPath(checkout.checkout).value_or(QString()), c.message)
            << c.manifest.toStdString();
    }
    ReleaseCheckout checkout;
    // A path of blanks counts as none. The scripts folder exists but holds no manifest, which
    // separates its message from the one for a missing folder.
    EXPECT_EQ(AppReleaseBuildHelper::validateRepoPath(QStringLiteral("  ")), QStringLiteral("Project folder path is required."));
    EXPECT_EQ(AppReleaseBuildHelper::validateRepoPath(checkout.path(QStringLiteral("missing"))),
              QStringLiteral("Project folder does not exist."));
    EXPECT_EQ(AppReleaseBuildHelper::validateRepoPath(checkout.path(QStringLiteral("scripts"))),
              QStringLiteral("CMakeLists.txt not found in the selected folder."));
}

TEST(AppReleaseBuildCheckTest, VersionComesFromTheProjectCall)
{
    // A build suffix is cut off, so 2.0.0+5 reads as 2.0.0. A manifest without a version, or
    // without a project call, gives no value instead of a default.
    const struct {
        QByteArray manifest;
        std::optional<QString> version;
    } cases[] = {
        {"project(OrvaneVivodur VERSION 2.0.0 LANGUAGES CXX)", QStringLiteral("2.0.0")},
        {"project(OrvaneVivodur VERSION 2.0.0+5)", QStringLiteral("2.0.0")},
        {"project(OrvaneVivodur LANGUAGES CXX)", std::nullopt},
        {"set(X 1)", std::nullopt},
    };
    for (const auto &c : cases) {
        ReleaseCheckout checkout(c.manifest);
        EXPECT_EQ(AppReleaseBuildHelper::readVersionFromPubspec(QStringLiteral(" ") + checkout.checkout), c.version);
    }
}

TEST(AppReleaseBuildCheckTest, StatusFileReadsAsEmptyWhenItIsNotAStatus)
{
    const AppReleaseBuildStatus empty;
    // A fraction of the wrong type voids the whole status: with "half" the detail x is lost too. A
    // detail of the wrong type is converted instead, so 7 becomes "7". A blank error reads as no
    // error, and the error and path texts are trimmed.
    const struct {
        QString text;
        AppReleaseBuildStatus status;
    } cases[] = {
        {"", empty},
        {"  ", empty},
        {"{broken", empty},
        {"[1, 2]", empty},
        {R"({"fraction": "half", "detail": "x"})", empty},
        {R"({"fraction": null, "detail": null})", empty},
        {R"({"fraction": 0.5, "detail": "Compiling", "error": "  ", "installerPath": " /a.tar.gz "})",
         {"Compiling", std::nullopt, 0.5, QStringLiteral("/a.tar.gz")}},
        {R"({"detail": 7, "error": " boom "})", {"7", QStringLiteral("boom"), 0, std::nullopt}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AppReleaseBuildHelper::parseWindowsInstallerStatusJson(c.text), c.status) << c.text.toStdString();
}

TEST(AppReleaseBuildCheckTest, FailureMessagesCarryTheLogTail)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("build.log"));
    EXPECT_EQ(AppReleaseBuildHelper::composeInstallerError(QStringLiteral("failed"), log), QStringLiteral("failed"));
    QFile file(log);
    file.open(QIODevice::WriteOnly);
    // The log is 10001 bytes long, and the expected tail is exactly the 2500 b: none of the a, and
    // the final newline neither appears nor takes the place of a b.
    file.write(QByteArray(7500, 'a') + QByteArray(2500, 'b') + "\n");
    file.close();
    EXPECT_EQ(AppReleaseBuildHelper::composeInstallerError(QStringLiteral("failed"), log),
              QStringLiteral("failed\n") + QString(2500, u'b'));
    // Opening for writing drops the old log. The new one already contains the message "no disk",
    // so the result is the log alone and the text is not said twice.
    file.open(QIODevice::WriteOnly);
    file.write("step 3 failed: no disk\n");
    file.close();
    EXPECT_EQ(AppReleaseBuildHelper::composeInstallerError(QStringLiteral("no disk"), log),
              QStringLiteral("step 3 failed: no disk"));
}

TEST(AppReleaseBuildCheckTest, SettingsFileFollowsTheKeyValueRules)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("release_sign.env"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    // Traced by line: the comment, the entry without a key and EMPTY without a value are dropped;
    // A loses its blanks and quotes and is then replaced by later; B loses its single quotes; C
    // keeps both marks because they do not match.
    file.write("# comment\n=x\nEMPTY=\n A = \"quoted value\" \nB='single'\nA=later\nC=\"unbalanced'\n");
    file.close();
    const QMap<QString, QString> entries = AppReleaseBuildHelper::readKeyValueEnvFile(path);
    EXPECT_EQ(entries, (QMap<QString, QString>{{"A", "later"}, {"B", "single"}, {"C", "\"unbalanced'"}}));
    EXPECT_TRUE(AppReleaseBuildHelper::readKeyValueEnvFile(dir.filePath(QStringLiteral("none"))).isEmpty());
}

TEST(AppReleaseBuildCheckTest, WorkFolderDependsOnTheExactPath)
{
    ReleaseCheckout checkout;
    const QString a = AppReleaseBuildHelper::workFolder(QStringLiteral("/src/App"));
    // The path is normalised first, so the dot segment and the final slash make no difference, but
    // case does: App and app get separate folders.
    EXPECT_EQ(a, AppReleaseBuildHelper::workFolder(QStringLiteral("/src/./App/")));
    EXPECT_NE(a, AppReleaseBuildHelper::workFolder(QStringLiteral("/src/app")));
    EXPECT_TRUE(a.startsWith(checkout.appData));
    EXPECT_EQ(AppReleaseBuildHelper::windowsInstallerStagingPath(QStringLiteral("/src/App")), a + QStringLiteral("/src"));
}

TEST(AppReleaseBuildTest, BuildsASignedArchiveWithoutHandingOnAnySecret)
{
    ReleaseCheckout checkout;
    checkout.script(kWorkingScript);
    // Both secrets are put in this process's environment, which a child process inherits by
    // default; the script's dump then shows whether the helper kept them back.
    ScopedEnv secretSetting("ORVANE_GA4_WINDOWS_API_SECRET", "ga4-secret-value");
    ScopedEnv runSecret("AI_TURN_RUN_SECRET", "run-secret-value");
    BuildProgressLog progress;
    // The script sleeps 1.4 seconds in total, so that a status text stays on disk long enough to
    // be noticed before the next one overwrites it.
    const QString archive =
        runTask(AppReleaseBuildHelper::generateWindowsInstaller(progress.callback(), checkout.checkout), 20000);

    EXPECT_EQ(archive, checkout.path(QStringLiteral("build/release/orvane-builder-linux.tar.gz")));
    const QString signature = buildReadText(archive + QStringLiteral(".sig")).trimmed();
    EXPECT_TRUE(ReleaseSignature::verifyFile(archive, checkout.keys.publicKey, signature));
    EXPECT_EQ(progress.details().first(), QStringLiteral("Starting isolated Linux build…"));
    EXPECT_TRUE(progress.details().contains(QStringLiteral("Compiling")));
    // The script's second status has an empty detail with fraction 0.5. That report must carry
    // some other text or be left out, but not arrive blank.
    EXPECT_FALSE(progress.details().contains(QString()));
    EXPECT_EQ(progress.reports.last(), qMakePair(1.0, QStringLiteral("Linux release archive ready.")));

    const QString args = buildReadText(checkout.path(QStringLiteral("args.txt")));
    const QString env = buildReadText(checkout.path(QStringLiteral("env.txt")));
    const QString key = QString::fromLatin1(checkout.keys.secretKey.toBase64());
    // The key is searched for in its base64 form, and the path of its file counts as a secret as
    // well: the script must learn neither.
    for (const QString &secret : {QStringLiteral("ga4-secret-value"), QStringLiteral("run-secret-value"), key,
                                  checkout.keyFile}) {
        EXPECT_FALSE(args.contains(secret)) << secret.toStdString();
        EXPECT_FALSE(env.contains(secret)) << secret.toStdString();
    }
    // args.txt holds one argument per line, so a flag and its value are neighbouring lines. The
    // test passes no version; 2.0.0 is what the helper found by itself.
    EXPECT_TRUE(args.contains(QStringLiteral("--version\n2.0.0\n")));
    EXPECT_TRUE(args.contains(QStringLiteral("--staging\n") + AppReleaseBuildHelper::windowsInstallerStagingPath(checkout.checkout)));
}

TEST(AppReleaseBuildTest, SigningKeyMustBeConfiguredAndPrivate)
{
    ReleaseCheckout checkout;
    checkout.script("touch \"$checkout/started\"\n");
    {
        // An empty variable counts as no key. The block ends the override, so the next build finds
        // the key file again and fails on its permissions instead.
        ScopedEnv noKey("ORVANE_RELEASE_SIGNING_KEY_FILE", "");
        const QString failure =
            buildFailureOf([&] { runTask(AppReleaseBuildHelper::generateWindowsInstaller({}, checkout.checkout)); });
        EXPECT_TRUE(failure.startsWith(QStringLiteral("Bad state: No release signing key is configured.")))
            << failure.toStdString();
    }
    QFile(checkout.keyFile).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    const QString failure =
        buildFailureOf([&] { runTask(AppReleaseBuildHelper::generateWindowsInstaller({}, checkout.checkout)); });
    EXPECT_TRUE(failure.contains(QStringLiteral("readable only by you"))) << failure.toStdString();
    EXPECT_FALSE(failure.contains(QString::fromLatin1(checkout.keys.secretKey.toBase64())));
    EXPECT_FALSE(QFileInfo::exists(checkout.path(QStringLiteral("started"))));

    // The key may also be named in the settings file of the data folder.
    QFile(checkout.keyFile).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ScopedEnv noKey("ORVANE_RELEASE_SIGNING_KEY_FILE", "");
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Stops the test before it writes settings if the data folder lies outside the checkout's own,
    // where the write could replace a user's real file.
    ASSERT_TRUE(data.startsWith(checkout.appData));
    QDir().mkpath(data);
    QFile settings(QDir(data).filePath(QStringLiteral("release_sign.env")));
    settings.open(QIODevice::WriteOnly);
    settings.write("ORVANE_RELEASE_SIGNING_KEY_FILE=\"" + checkout.keyFile.toUtf8() + "\"\n");
    settings.close();
    EXPECT_EQ(AppReleaseBuildHelper::signingKeyFilePath(), checkout.keyFile);
}

TEST(AppReleaseBuildTest, FailedBuildsExplainThemselves)
{
    // Exit code 0 is not enough without an output file, and the log text is then added. An error
    // in the status file wins over exit code 3; with neither status nor log, the message falls
    // back to the exit code.
    const struct {
        QByteArray script;
        QString expected;
    } cases[] = {
        {"echo 'compiler exploded' > \"$logfile\"; exit 0\n",
         "Bad state: Linux release build finished without an output file.\ncompiler exploded"},
        {"echo '{\"error\": \"Configure failed\"}' > \"$status\"; exit 3\n", "Bad state: Configure failed"},
        {"exit 4\n", "Bad state: Linux release build failed (exit 4)."},
    };
    for (const auto &c : cases) {
        ReleaseCheckout checkout;
        checkout.script(c.script);
        const QString failure =
            buildFailureOf([&] { runTask(AppReleaseBuildHelper::generateWindowsInstaller({}, checkout.checkout), 20000); });
        EXPECT_EQ(failure, c.expected);
    }
    ReleaseCheckout wrongName("project(Other VERSION 1.0.0)");
    EXPECT_EQ(buildFailureOf([&] { runTask(AppReleaseBuildHelper::generateWindowsInstaller({}, wrongName.checkout)); }),
              QStringLiteral("Bad state: Expected project name \"OrvaneVivodur\", got \"Other\"."));
    EXPECT_EQ(buildFailureOf([&] { runTask(AppReleaseBuildHelper::generateMacInstaller({})); }),
              QStringLiteral("Unsupported operation: macOS installers must be built on macOS."));
}

TEST(AppReleaseBuildTest, BuildStillRunningAfterAnHourIsKilled)
{
    ReleaseCheckout checkout;
    // exec replaces the shell with sleep, so the pid written before it is also the pid of the
    // process that has to die.
    checkout.script("echo $$ > \"$checkout/pid\"\nexec sleep 100000\n");
    FakeClock clock;
    auto build = observe(AppReleaseBuildHelper::generateWindowsInstaller({}, checkout.checkout));
    // The script may write its pid before the helper has taken its start
    // time: the helper's poll timer shows that it has.
    ASSERT_TRUE(pumpUntil([&] {
        return !buildReadText(checkout.path(QStringLiteral("pid"))).trimmed().isEmpty() && clock.pendingTimers() > 0;
    }));
    const qint64 pid = buildReadText(checkout.path(QStringLiteral("pid"))).trimmed().toLongLong();
    // Stops one second short of the limit, where the build must still run; 1500 ms more brings the
    // clock to half a second past it.
    clock.advance(AppReleaseBuildHelper::buildTimeLimitMs - 1000);
    EXPECT_FALSE(build->done);
    clock.advance(1500);
    ASSERT_TRUE(pumpUntil([&] { return build->done; }));
    ASSERT_TRUE(build->error);
    EXPECT_EQ(errorText(build->error), QStringLiteral("TimeoutException: Isolated Linux release build timed out."));
    // Signal 0 sends nothing and just tests whether the pid exists. It may take a moment until the
    // killed process is gone and collected, hence the wait.
    EXPECT_TRUE(pumpUntil([&] { return ::kill(pid_t(pid), 0) != 0; }));
}
