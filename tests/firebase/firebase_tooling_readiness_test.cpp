/*
 * Checks how the Firebase command line tools are found, installed and recorded, using fake
 * programs in place of npm, node, firebase and gcloud. A marker file remembers the version and a
 * flutterfire flag, and readiness is judged from it. PATH points to the folder of the fakes alone,
 * so a tool exists exactly when a test has added it. The marker and the install folder lie outside
 * the fixture and would outlast a test, so both are removed before and after each one.
 */
#include "app/firebase/tooling/firebase_cli_helper.h"
#include "app/toolchain/orvane_runtime_paths.h"
#include "tests/fixtures/fake_tools.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Cli = FirebaseCliHelper;

// An unreadable file gives a null value. Broken JSON gives a discarded value and no exception,
// because exceptions are turned off in the parse call.
Json readMarkerTestFile()
{
    QFile file(Cli::_toolingMarkerFile());
    if (!file.open(QIODevice::ReadOnly))
        return Json();
    return Json::parse(file.readAll().toStdString(), nullptr, false);
}

class FirebaseToolingReadinessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(Cli::_toolingMarkerFile());
        // A copy left by an earlier install would be found again, and the tests without a CLI
        // would then see one.
        QDir(prefix()).removeRecursively();
    }
    void TearDown() override { SetUp(); }

    static QString prefix() { return OrvaneRuntimePaths::firebaseToolsPrefixPath(OrvaneRuntimePaths::defaultAppDataRoot()); }
    static void marker(const Json &object)
    {
        ASSERT_TRUE(test::writeTestFile(Cli::_toolingMarkerFile(), QByteArray::fromStdString(object.dump())));
    }
    // A fake npm whose install puts a Firebase CLI answering 15.6.0 into
    // the prefix it is given.
    void addInstallingNpm()
    {
        // The script walks through its arguments until it meets --prefix and takes the next one as
        // the target. It names mkdir and chmod through utility(), since PATH holds nothing but the
        // fakes. The written firebase needs execute permission to be run later.
        const QByteArray body =
            "prefix=''\nwhile [ $# -gt 0 ]; do [ \"$1\" = --prefix ] && prefix=\"$2\"; shift; done\n" +
            test::FakeTools::utility("mkdir").toUtf8() + " -p \"$prefix/node_modules/.bin\"\n"
            "printf '#!/bin/sh\\necho 15.6.0\\n' > \"$prefix/node_modules/.bin/firebase\"\n" +
            test::FakeTools::utility("chmod").toUtf8() + " 700 \"$prefix/node_modules/.bin/firebase\"\n";
        tools.add("npm", {.script = body});
    }

    test::FakeTools tools;
    // Declared after tools, because it needs the folder of the fakes. It is also destroyed first,
    // so PATH is handled before that folder goes.
    test::ScopedEnv path{"PATH", QFile::encodeName(tools.binPath())};
};

TEST_F(FirebaseToolingReadinessTest, TheMarkerVersionDecidesReadiness)
{
    EXPECT_FALSE(test::runTask(Cli::isFirebaseCliReady()));
    const struct {
        Json version;
        // 13.0.0 is the lowest version that counts, with or without a leading v, and 12.9.9 falls
        // just below it. Null and the bare number 13 are no version strings, so neither makes the
        // tools ready.
        bool ready;
    } cases[] = {{"13.0.0", true}, {"v13.0.0", true}, {"12.9.9", false}, {nullptr, false}, {13, false}};
    for (const auto &c : cases) {
        marker(Json{{"version", c.version}, {"flutterfire", false}});
        EXPECT_EQ(test::runTask(Cli::isFirebaseCliReady()), c.ready) << c.version.dump();
    }
    // A damaged marker reads as not ready and raises no error.
    ASSERT_TRUE(test::writeTestFile(Cli::_toolingMarkerFile(), "{not json"));
    EXPECT_FALSE(test::runTask(Cli::isFirebaseCliReady()));
}

TEST_F(FirebaseToolingReadinessTest, ThePinnedReleaseIsInstalledAndRecordedKeepingTheFlutterFireFlag)
{
    addInstallingNpm();
    // 12.0.0 is too old, so an install is due. The flag starts as true because a freshly written
    // marker gets false, which would hide a lost value.
    marker(Json{{"version", "12.0.0"}, {"flutterfire", true}});
    EXPECT_TRUE(test::runTask(Cli::ensureFirebaseCliAvailable()));
    const QList<test::FakeTools::Call> installs = tools.calls("npm");
    ASSERT_EQ(installs.size(), 1);
    EXPECT_EQ(installs[0].arguments,
              (QStringList{"install", "--prefix", prefix(), "--no-audit", "--no-fund", "firebase-tools@15.6.0"}));
    const Json written = readMarkerTestFile();
    EXPECT_EQ(written["version"], "15.6.0");
    EXPECT_EQ(written["flutterfire"], true);
    EXPECT_TRUE(QString::fromStdString(written["installedAt"].get<std::string>()).endsWith('Z'));
    // Installed now: later runs use that copy.
    EXPECT_EQ(Cli::_resolveFirebaseExecutable(), prefix() + "/node_modules/.bin/firebase");
}

TEST_F(FirebaseToolingReadinessTest, WithoutNpmOrACliNothingIsRecorded)
{
    // Nothing can be installed without npm, and a marker written anyway would make later checks
    // believe in a CLI that is not there.
    EXPECT_FALSE(test::runTask(Cli::ensureFirebaseCliAvailable()));
    EXPECT_FALSE(QFileInfo::exists(Cli::_toolingMarkerFile()));
    // A failed install records nothing either.
    tools.add("npm", {.exitCode = 1});
    EXPECT_FALSE(test::runTask(Cli::ensureFirebaseCliAvailable()));
    EXPECT_FALSE(QFileInfo::exists(Cli::_toolingMarkerFile()));
}

TEST_F(FirebaseToolingReadinessTest, LoginPreparationReportsItsStepsInOrder)
{
    QStringList steps;
    const auto progress = [&steps](const QString &text) { steps.append(text); };

    // No CLI and no Node.js.
    EXPECT_FALSE(test::runTask(Cli::prepareLoginTooling(progress)));
    // Without Node.js the preparation stops here, so no download step is reported.
    EXPECT_EQ(steps, (QStringList{"Preparing Firebase tools…", "Preparing Node.js…"}));

    // Node.js and npm: the pinned release is installed.
    steps.clear();
    tools.add("node");
    addInstallingNpm();
    EXPECT_TRUE(test::runTask(Cli::prepareLoginTooling(progress)));
    EXPECT_EQ(steps, (QStringList{"Preparing Firebase tools…", "Preparing Node.js…", "Downloading Firebase tools…"}));

    // An installed CLI answers: recorded whatever its version.
    steps.clear();
    // Takes away the copy installed above, so that the firebase on PATH is the one that gets
    // asked.
    QFile::remove(Cli::_toolingMarkerFile());
    QDir(prefix()).removeRecursively();
    tools.add("firebase", {.out = "v12.1.0\n"});
    EXPECT_TRUE(test::runTask(Cli::prepareLoginTooling(progress)));
    EXPECT_EQ(steps, (QStringList{"Preparing Firebase tools…", "Checking Firebase CLI…"}));
    // The leading v and the line break of the output are gone. 12.1.0 is recorded although it lies
    // below the 13.0.0 that readiness asks for.
    EXPECT_EQ(readMarkerTestFile()["version"], "12.1.0");
    EXPECT_EQ(readMarkerTestFile()["flutterfire"], false);
}

TEST_F(FirebaseToolingReadinessTest, TheGoogleCloudCliIsFoundOnThePath)
{
    EXPECT_FALSE(test::runTask(Cli::ensureGcloudAvailable()));
    // This fake has no script and no output, so being on PATH is enough; neither a version nor a
    // sign-in is asked for.
    tools.add("gcloud");
    EXPECT_TRUE(test::runTask(Cli::ensureGcloudAvailable()));
}

} // namespace
} // namespace orvane
