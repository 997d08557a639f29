/*
 * Checks how Firebase apps are listed and matched, how a project folder yields platforms, native
 * ids and a package name, and how the flutterfire configure step retries. The command line tools
 * are small scripts on a private search path, so the tests steer them by output and exit code and
 * then read back the recorded calls. Pure matching rules run without the fixture. The retry tests
 * run on a fake clock and measure the waits by how far it moved.
 */
#include "app/firebase/connect/firebase_project_setup_helper.h"
#include "app/firebase/tooling/firebase_cli_helper.h"
#include "app/ui/task_progress.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_tools.h"
#include "tests/fixtures/port_fakes.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Cli = FirebaseCliHelper;
using Setup = FirebaseProjectSetupHelper;

FirebaseAppSummary linkApp(const char *id, const char *name) { return FirebaseAppSummary{id, name}; }

TEST(FirebaseAppChoiceTest, TheBestNamedAppWinsAndTiesGoToTheFirst)
{
    // Both names contain "my shop", so the label alone ties them and the platform word in the name
    // has to decide.
    const QList<FirebaseAppSummary> shop{linkApp("web-1", "My Shop (web)"), linkApp("win-1", "My Shop Windows")};
    // An app with neither a matching label nor the platform's word is not picked at all. With two
    // apps named "Alpha" the first in the list wins. Labels made of punctuation or blanks must
    // give no app an edge: if "!!!" matched any name, "a" could win over "b".
    const struct {
        QList<FirebaseAppSummary> apps;
        QString platform;
        QStringList labels;
        std::optional<QString> expected;
    } cases[] = {
        {shop, "web", {"my-shop"}, QString("web-1")},
        {shop, "windows", {"my-shop"}, QString("win-1")},
        {{linkApp("win-1", "Desktop Windows")}, "web", {}, std::nullopt},
        {{linkApp("a", "Alpha"), linkApp("b", "Alpha")}, "web", {"alpha"}, QString("a")},
        {{linkApp("a", "Alpha"), linkApp("b", "Beta")}, "web", {"!!!", "  ", "beta", "BETA"}, QString("b")},
        {{}, "web", {"x"}, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Cli::pickBestFirebaseAppId(c.apps, c.platform, c.labels), c.expected) << c.platform.toStdString();
    // Lower-cases, turns each run of separators into one blank and trims the ends, so "My--Shop"
    // and "my shop" compare equal.
    EXPECT_EQ(Cli::_normalizeAppMatchLabel("  My--Shop\t2 "), "my shop 2");
}

// The kit's tools alone on the search path, a home of its own.
class FirebaseAppLinkTest : public ::testing::Test {
protected:
    // A `firebase` that lists `web` for WEB apps and `windows` for WINDOWS
    // apps (a failing listing when empty).
    void listApps(const QByteArray &web, const QByteArray &windows)
    {
        test::FakeTools::Behaviour firebase;
        // The JSON goes between single quotes in the shell script, so it must not contain one
        // itself.
        const auto branch = [](const QByteArray &json) {
            return json.isEmpty() ? QByteArray("exit 1") : "printf '%s' '" + json + "'; exit 0";
        };
        // Walks the arguments until it meets the platform word, so it does not matter which
        // options come before it. The match is on upper case, the form the helper has to pass.
        firebase.script = "for a in \"$@\"; do case \"$a\" in WEB) " + branch(web) + ";; WINDOWS) " + branch(windows) +
                          ";; esac; done\n";
        tools.add("firebase", firebase);
    }

    // Declaration order counts: the variables below read the folder paths in their initializers,
    // so the folders come first. Destruction runs in reverse, so the variables go before the
    // folders they name.
    QTemporaryDir home;
    test::ScopedEnv homeVar{"HOME", QFile::encodeName(home.path())};
    test::ScopedEnv configVar{"XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/.config")};
    test::FakeTools tools;
    test::ScopedEnv path{"PATH", QFile::encodeName(tools.binPath())};
    QTemporaryDir project;
};

TEST_F(FirebaseAppLinkTest, ListingsReadTheCliAndWindowsFallsBackToWebApps)
{
    // Four entries give two apps: the one without an id and the bare string are skipped, and the
    // blanks around the first id are trimmed.
    listApps(R"({"result":[{"appId":" 1:web:a ","displayName":"Shop web"},{"displayName":"no id"},)"
             R"({"appId":"1:web:b"},"junk"]})",
             "");
    const QList<FirebaseAppSummary> apps = test::runTask(Cli::listApps("web", "shop-1"));
    ASSERT_EQ(apps.size(), 2);
    EXPECT_EQ(apps[0].appId, "1:web:a");
    EXPECT_EQ(apps[0].displayName, "Shop web");
    EXPECT_EQ(apps[1].displayName, "1:web:b") << "an app without a name is matched by its id";
    // Compares from "apps:list" onwards, leaving any leading arguments open. It also shows that
    // the lower-case "web" was sent as WEB.
    EXPECT_EQ(tools.calls("firebase").last().arguments.mid(tools.calls("firebase").last().arguments.indexOf("apps:list")),
              (QStringList{"apps:list", "WEB", "--project", "shop-1", "--json"}));
    EXPECT_EQ(test::runTask(Cli::listApps("WINDOWS", "shop-1")).size(), 0) << "a failing listing is empty";
    // The WINDOWS listing fails here, so the choice comes from the web apps, where "shop" matches
    // "Shop web".
    EXPECT_EQ(test::runTask(Cli::pickExistingWindowsAppId("shop-1", {"shop"})), QString("1:web:a"));

    // Neither output that is not JSON nor a result that is an object instead of a list may raise
    // an error; both read as no apps.
    listApps("not json", R"({"result":{}})");
    EXPECT_TRUE(test::runTask(Cli::listApps("WEB", "shop-1")).isEmpty());
    EXPECT_TRUE(test::runTask(Cli::listApps("WINDOWS", "shop-1")).isEmpty());
}

TEST_F(FirebaseAppLinkTest, PlatformsNativeIdsAndPackageNameComeFromTheFolder)
{
    const QString root = project.path();
    // A folder with no platform directories counts as supporting all six.
    EXPECT_EQ(Setup::detectFlutterPlatforms(root), (QStringList{"android", "ios", "macos", "web", "windows", "linux"}));
    for (const char *folder : {"web", "android", "linux"})
        QDir(root).mkpath(folder);
    EXPECT_EQ(Setup::detectFlutterPlatforms(root), (QStringList{"android", "linux", "web"}));

    // Without native project files both ids are derived from the name, lower-cased. The pair holds
    // the Android id first and the iOS id second.
    EXPECT_EQ(Setup::resolveNativeAppIds("Shop", root), qMakePair(QString("com.orvane.shop"), QString("com.orvane.shop")));
    // Three candidates in file order: a build variable and the test target's id must be passed
    // over, and the third is used without its trailing blank.
    ASSERT_TRUE(test::writeTestFile(root + "/ios/Runner.xcodeproj/project.pbxproj",
                                    "PRODUCT_BUNDLE_IDENTIFIER = \"$(PRODUCT_BUNDLE_IDENTIFIER)\";\n"
                                    "PRODUCT_BUNDLE_IDENTIFIER = com.shop.app.RunnerTests;\n"
                                    "PRODUCT_BUNDLE_IDENTIFIER = com.shop.ios ;\n"));
    // The Kotlin build file exists but names no id, so the search has to continue in the Groovy
    // one.
    ASSERT_TRUE(test::writeTestFile(root + "/android/app/build.gradle.kts", "defaultConfig {}\n"));
    ASSERT_TRUE(test::writeTestFile(root + "/android/app/build.gradle", "applicationId \"com.shop.droid\"\n"));
    EXPECT_EQ(Setup::resolveNativeAppIds("shop", root), qMakePair(QString("com.shop.droid"), QString("com.shop.ios")));
    ASSERT_TRUE(test::writeTestFile(root + "/ios/Runner.xcodeproj/project.pbxproj",
                                    "PRODUCT_BUNDLE_IDENTIFIER = $(X);\nPRODUCT_BUNDLE_IDENTIFIER = a.RunnerTests;\n"));
    EXPECT_EQ(Setup::resolveNativeAppIds("shop", root).second, "com.orvane.shop") << "nothing usable: the derived id";

    // A missing file or one without a name falls back to the project name, "My Cool Shop" becoming
    // my_cool_shop. A leading digit gets the app_ prefix because a Dart package name cannot start
    // with one, and a name with other characters is replaced as a whole.
    const struct {
        const char *pubspec;
        const char *expected;
    } names[] = {
        {nullptr, "my_cool_shop"},
        {"version: 1\n", "my_cool_shop"},
        {"name: 2fast\n", "app_2fast"},
        {"name: Shop_App\n", "shop_app"},
        {"name: shop;rm\n", "my_app"},
    };
    for (const auto &n : names) {
        // Removes the previous case's file, so a case with no pubspec really runs without one.
        QFile::remove(root + "/pubspec.yaml");
        if (n.pubspec) {
            ASSERT_TRUE(test::writeTestFile(root + "/pubspec.yaml", n.pubspec));
        }
        EXPECT_EQ(Setup::readPackageName("My Cool Shop", root), QString::fromLatin1(n.expected));
    }
}

TEST_F(FirebaseAppLinkTest, ANewProjectNotListedYetIsRetriedOnTheFakeClock)
{
    test::FakeClock clock;
    test::ScopedPort<TaskProgress, test::FakeTaskProgress> progress;
    tools.add("flutterfire", {"", "FirebaseProjectNotFoundException: could not be found\n", 1});
    const qint64 start = clock.nowMs();
    // The last argument is the longest wait the runner may jump, so it must be at least the
    // longest retry delay of 12000 ms.
    const FirebaseCliResult result = test::runOverWaits(
        clock, Setup::_configureFlutterfire("com.orvane.shop", true, "shop-1", "com.orvane.shop", {"android"},
                                            {"Shop", "shop"}, project.path()),
        12000);
    EXPECT_EQ(result.exitCode, 1);
    // One first run plus five retries. The delays grow by two seconds from 4 to 12 and add up to
    // 40 seconds, with one progress message per wait; the last failure is then returned as it is.
    EXPECT_EQ(tools.calls("flutterfire").size(), 6);
    EXPECT_EQ(clock.nowMs() - start, 4000 + 6000 + 8000 + 10000 + 12000);
    EXPECT_EQ(progress->messages.count("Waiting for Firebase to list the new project…"), 5);

    tools.add("flutterfire", {"", "boom\n", 2});
    const qint64 again = clock.nowMs();
    const FirebaseCliResult other = test::runOverWaits(
        clock, Setup::_configureFlutterfire("a.b", true, "shop-1", "a.b", {"android"}, {}, project.path()), 12000);
    EXPECT_EQ(other.exitCode, 2);
    EXPECT_EQ(tools.calls("flutterfire").size(), 7) << "any other failure returns at once";
    // The clock has not moved, so no retry delay was entered.
    EXPECT_EQ(clock.nowMs(), again);
}

TEST_F(FirebaseAppLinkTest, ARecoverableFailureFillsThePicksAndRunsOnceMore)
{
    test::FakeClock clock;
    listApps(R"({"result":[{"appId":"1:web:shop","displayName":"Shop"}]})", "");
    const QString marker = tools.folder("ran") + "/once";
    test::FakeTools::Behaviour flutterfire;
    // The first run leaves a marker file and fails with the recoverable error; later runs see the
    // marker and succeed. The helper supplies touch because the search path holds none of the
    // system's own tools.
    flutterfire.script = "if [ -e '" + marker.toUtf8() + "' ]; then exit 0; fi\n" + test::FakeTools::utility("touch").toUtf8() +
                         " '" + marker.toUtf8() + "'\necho 'Error: INVALID_AUTHORIZED_DOMAIN' >&2; exit 1\n";
    tools.add("flutterfire", flutterfire);
    const FirebaseCliResult result = test::runOverWaits(
        clock, Setup::_configureFlutterfire("a.b", true, "shop-1", "a.b", {"web"}, {"Shop", "shop"}, project.path()),
        12000);
    EXPECT_EQ(result.exitCode, 0) << result.combinedOutput().toStdString();
    const QList<test::FakeTools::Call> runs = tools.calls("flutterfire");
    // Between the two runs the helper listed the project's apps and matched "Shop", which is where
    // the web app id of the second run comes from.
    ASSERT_EQ(runs.size(), 2);
    EXPECT_FALSE(runs[0].arguments.join(' ').contains("--web-app-id")) << "a new project picks no app first";
    EXPECT_TRUE(runs[1].arguments.contains("--web-app-id=1:web:shop"));
}

} // namespace
} // namespace orvane
