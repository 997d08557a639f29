/*
 * Checks how project names become Dart package names and app ids, and how a project folder gets
 * its platform files. The name rules are tried on plain strings, on a caret position and in a live
 * line edit. Where flutter create matters, PATH is limited to fake tools, so the command is absent
 * or ends as the test decides, and the web files must appear even when it fails. The entitlement
 * and in-memory tests call their helpers directly.
 */
#include "app/toolchain/dart_package_name_helper.h"
#include "app/toolchain/flutter_macos_network_entitlements_helper.h"
#include "app/toolchain/flutter_project_scaffold_helper.h"
#include "app/toolchain/web_scaffold_helper.h"
#include "app/ui/task_progress.h"
#include "tests/fixtures/fake_tools.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/port_fakes.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/task_runner.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Gives an empty result for a missing file, so a match with non-empty text also proves that the
// file exists.
QString readScaffoldTestFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(DartPackageNameTest, NamesAndIdsFollowTheRules)
{
    using H = DartPackageNameHelper;
    // 2048 Clone becomes 2048_clone, and since a package name cannot start with a digit it gets
    // app_ in front. Class is a reserved word, and flutter and riverpod are names of existing
    // packages, so _app is added. A name with nothing usable left takes the fallback. In the
    // bundle id underscores turn into dots, and the last part of my_app_2 becomes app2 because it
    // would start with a digit; the Android id keeps the underscores.
    const struct {
        QString actual;
        QString expected;
    } cases[] = {
        {H::fromProjectName("My Cool App!"), "my_cool_app"},
        {H::fromProjectName("2048 Clone"), "app_2048_clone"},
        {H::fromProjectName("Class"), "class_app"},
        {H::fromProjectName("!?*"), "my_app"},
        {H::sanitize("Flutter"), "flutter_app"},
        {H::sanitize("riverpod"), "riverpod_app"},
        {H::sanitize("__a__"), "a"},
        {H::sanitize("my-app"), "my-app"},
        {H::sanitize("   ", "fallback"), "fallback"},
        {H::bundleIdFromPackageName("my_app_2"), "com.orvane.my.app.app2"},
        {H::androidApplicationIdFromPackageName("my_app_2"), "com.orvane.my_app_2"},
        {H::bundleIdFromPackageName("___"), "com.orvane.my.app"},
        {H::normalizeAppBundleId("  Com.Example.App ").value_or("none"), "com.example.app"},
        {H::sanitizePubspecContent("name: 2fast\nversion: 1.0.0\n"), "name: app_2fast\nversion: 1.0.0\n"},
        {H::sanitizePubspecContent("name: test # the app\n"), "name: test_app # the app\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.actual, c.expected);

    // The extra spaces and the carriage return must survive, so a valid name may not be written
    // back in a tidier form.
    const QString valid = QStringLiteral("name:   shop_app  \r\ndescription: \"x\"\n");
    EXPECT_EQ(H::sanitizePubspecContent(valid).toUtf8(), valid.toUtf8()) << "a valid name is kept byte for byte";
    EXPECT_EQ(H::sanitizePubspecContent("version: 1\n"), "version: 1\n");

    // Android ids accept an underscore but no hyphen, iOS ids the reverse, and the app check
    // passes where both do. At least two parts are needed, none of them empty or starting with a
    // digit.
    const struct {
        QString id;
        bool android;
        bool ios;
        bool app;
    } validity[] = {
        {"com.example", true, true, true},
        {"com", false, false, false},
        {"com.my_app", true, false, false},
        {"com.my-app", false, true, false},
        {"com.2app", false, false, false},
        {"Com.Example", true, true, true},
        {"com..x", false, false, false},
    };
    for (const auto &v : validity) {
        EXPECT_EQ(H::isValidAndroidApplicationId(v.id), v.android) << v.id.toStdString();
        EXPECT_EQ(H::isValidIosBundleId(v.id), v.ios) << v.id.toStdString();
        EXPECT_EQ(H::isValidAppBundleId(v.id), v.app) << v.id.toStdString();
    }
}

TEST(DartPackageNameTest, TypedNamesKeepTheirDigitsAndATrailingSeparator)
{
    // The new caret is the length of what stood before the old one, once formatted. In " _ab" with
    // the caret at 3, the part " _a" shrinks to "a", giving 1. In "a--b" at 4, two dashes become
    // one underscore, giving 3. Positions outside the text are clamped, so 99 becomes 2 and -3
    // becomes 0.
    const struct {
        int caret;
        QString typed;
        int newCaret;
        QString text;
    } cases[] = {
        {6, "My App", 6, "my_app"},
        {7, "my app ", 7, "my_app_"},
        {3, " _ab", 1, "ab"},
        {4, "a--b", 3, "a_b"},
        {10, "2048 clone", 10, "2048_clone"},
        {99, "ab", 2, "ab"},
        {-3, "ab", 0, "ab"},
    };
    for (const auto &c : cases) {
        const auto [caret, text] = DartPackageNameHelper::formatTypedPackageName(c.caret, c.typed);
        EXPECT_EQ(text, c.text) << c.typed.toStdString();
        EXPECT_EQ(caret, c.newCaret) << c.typed.toStdString();
    }

    // The extent 3 has "My " in front of it, which formats to "my_", so the caret stays at 3.
    TextEditingValue typed{QStringLiteral("My App"), TextSelection{1, 3}, TextRange{0, 2}};
    const TextEditingValue formatted = DartPackageNameInputFormatter::formatEditUpdate(TextEditingValue{}, typed);
    EXPECT_EQ(formatted.text, "my_app");
    EXPECT_EQ(formatted.selection, TextSelection::collapsed(3)) << "the selection collapses at its extent";
}

TEST(DartPackageNameTest, AFormattedFieldShowsThePackageNameWhileTyping)
{
    const struct {
        QString keys;
        QString text;
    } cases[] = {{"my app ", "my_app_"}, {"2048 clone", "2048_clone"}};
    // Keys arrive one at a time, so unfinished text is formatted too. If a trailing separator were
    // dropped, the space after my would be gone before the next letter and the result would be
    // myapp.
    for (const auto &c : cases) {
        QLineEdit field;
        DartPackageNameInputFormatter::applyTo(&field);
        QTest::keyClicks(&field, c.keys);
        EXPECT_EQ(field.text(), c.text);
        EXPECT_EQ(field.cursorPosition(), int(c.text.size())) << "the caret stays after what was typed";
    }
}

TEST(FlutterProjectScaffoldTest, WithoutTheSdkTheWebFallbackIsWritten)
{
    test::FakeTools tools;
    QTemporaryDir root;
    test::ScopedEnv path{"PATH", QFile::encodeName(tools.binPath())};
    test::ScopedPort<TaskProgress, test::FakeTaskProgress> progress;
    test::LogCapture logs;
    const QString folder = root.path() + "/app";

    // No flutter was added, so create cannot start. The answer is false, yet the web files must be
    // there, in a folder the test has not made.
    EXPECT_FALSE(test::runTask(FlutterProjectScaffoldHelper::ensureFlutterProject("my_app", folder)));
    ASSERT_FALSE(progress->reports.isEmpty());
    EXPECT_EQ(progress->reports.first().detail, "Generating platform folders…");
    EXPECT_DOUBLE_EQ(progress->reports.first().fraction, 0.15);
    EXPECT_TRUE(logs.contains("FlutterProjectScaffoldHelper: flutter create error — "));
    EXPECT_EQ(readScaffoldTestFile(folder + "/web/index.html"), QString::fromUtf8(WebScaffoldHelper::indexHtml("my_app")));
    // Pins the page itself, since the comparison above would follow a change in indexHtml without
    // failing.
    EXPECT_EQ(readScaffoldTestFile(folder + "/web/index.html").count('\n'), 17);
    EXPECT_EQ(readScaffoldTestFile(folder + "/web/manifest.json"),
              "{\n"
              "  \"name\": \"my_app\",\n"
              "  \"short_name\": \"my_app\",\n"
              "  \"start_url\": \".\",\n"
              "  \"display\": \"standalone\",\n"
              "  \"background_color\": \"#0D0D0D\",\n"
              "  \"theme_color\": \"#0D0D0D\",\n"
              "  \"description\": \"Orvane Vivodur app preview\",\n"
              "  \"orientation\": \"portrait-primary\",\n"
              "  \"prefer_related_applications\": false\n"
              "}\n");
}

TEST(FlutterProjectScaffoldTest, AFailingCreateShowsItsErrorAndAFinishedFolderIsLeftAlone)
{
    test::FakeTools tools;
    QTemporaryDir root;
    test::ScopedEnv path{"PATH", QFile::encodeName(tools.binPath())};
    test::ScopedPort<TaskProgress, test::FakeTaskProgress> progress;
    test::LogCapture logs;
    // The fields are standard output, error output and exit code.
    tools.add("flutter", {"", "Downloading\nError: no space left\n", 1});

    EXPECT_FALSE(test::runTask(FlutterProjectScaffoldHelper::ensureFlutterProject("shop", root.path())));
    EXPECT_TRUE(logs.contains("FlutterProjectScaffoldHelper: flutter create failed (1)\nDownloading\nError: no space left"));
    // Progress gets the error output as it came, final newline included.
    EXPECT_EQ(progress->logs, QStringList{"Downloading\nError: no space left\n"});
    EXPECT_TRUE(QFile::exists(root.path() + "/web/manifest.json"));

    // flutter create writes .metadata, so its presence marks the folder as finished. The tool
    // would now succeed, yet the one call on record is the earlier failure.
    ASSERT_TRUE(test::writeTestFile(root.path() + "/.metadata", "version: 1\n"));
    tools.add("flutter", {"", "", 0});
    EXPECT_TRUE(test::runTask(FlutterProjectScaffoldHelper::ensureFlutterProject("shop", root.path())));
    EXPECT_EQ(tools.calls("flutter").size(), 1) << "a folder with .metadata is not created again";
}

TEST(FlutterProjectScaffoldTest, TheWebPageEscapesTheNameAndKeepsExistingFiles)
{
    QTemporaryDir root;
    ASSERT_TRUE(test::writeTestFile(root.path() + "/web/manifest.json", "{}\n"));
    test::runTask(WebScaffoldHelper::ensureWebPlatform("A<B & \"C\"", root.path()));
    const QString page = readScaffoldTestFile(root.path() + "/web/index.html");
    // Double quotes would end the content attribute and are dropped, while the less-than sign and
    // the ampersand are escaped. The manifest is JSON and keeps both signs as they are.
    EXPECT_TRUE(page.contains("  <title>A&lt;B &amp; C</title>\n")) << page.toStdString();
    EXPECT_TRUE(page.contains("<meta name=\"description\" content=\"A&lt;B &amp; C preview\">"));
    EXPECT_FALSE(page.contains("A<B"));
    EXPECT_EQ(readScaffoldTestFile(root.path() + "/web/manifest.json"), "{}\n");
    EXPECT_TRUE(WebScaffoldHelper::manifestJson("A<B & C").contains("\"name\": \"A<B & C\""));
}

TEST(FlutterProjectScaffoldTest, EntitlementsGainTheNetworkClientOnlyWhereMissing)
{
    const QString plain = "<plist>\n<dict>\n\t<key>a</key>\n\t<true/>\n</dict>\n</plist>\n";
    // The entry goes just before the closing dict, after the keys already there.
    EXPECT_EQ(FlutterMacosNetworkEntitlementsHelper::insertClientEntitlement(plain),
              "<plist>\n<dict>\n\t<key>a</key>\n\t<true/>\n"
              "\t<key>com.apple.security.network.client</key>\n\t<true/>\n</dict>\n</plist>\n");

    QTemporaryDir root;
    const QByteArray allowed = "<dict><key>com.apple.security.network.client</key><true/></dict>";
    const QByteArray noDict = "<plist/>";
    ASSERT_TRUE(test::writeTestFile(root.path() + "/macos/Runner/DebugProfile.entitlements", allowed));
    ASSERT_TRUE(test::writeTestFile(root.path() + "/macos/Runner/Release.entitlements", noDict));
    test::LogCapture logs;
    // One file already has the key and the other has no dict to insert into, so neither changes
    // and the answer is false.
    EXPECT_FALSE(FlutterMacosNetworkEntitlementsHelper::ensureOutboundNetwork(root.path()));
    EXPECT_EQ(readScaffoldTestFile(root.path() + "/macos/Runner/DebugProfile.entitlements").toUtf8(), allowed);
    EXPECT_EQ(readScaffoldTestFile(root.path() + "/macos/Runner/Release.entitlements").toUtf8(), noDict);

    ASSERT_TRUE(test::writeTestFile(root.path() + "/macos/Runner/Release.entitlements", plain.toUtf8()));
    // One changed file is enough for true; DebugProfile had the key from the start.
    EXPECT_TRUE(FlutterMacosNetworkEntitlementsHelper::ensureOutboundNetwork(root.path()));
    EXPECT_TRUE(logs.contains("FlutterMacosNetworkEntitlementsHelper: added com.apple.security.network.client at " +
                              root.path()));
    EXPECT_FALSE(FlutterMacosNetworkEntitlementsHelper::ensureOutboundNetwork(root.path())) << "a second run changes nothing";
}

TEST(FlutterProjectScaffoldTest, PackageNameOfFilesInMemory)
{
    using Files = QList<QPair<QString, QString>>;
    // Each pair holds the content first and the path second. A name in the pubspec is used after
    // sanitizing, so 9lives becomes app_9lives. When the pubspec has no name, a package import
    // supplies it, as with shop. The import of Shop has a capital and is not taken, so the project
    // name Cool Shop gives cool_shop, as it does for an empty list.
    const struct {
        Files files;
        QString expected;
    } cases[] = {
        {{{"description: x\n", "pubspec.yaml"}, {"import 'package:shop/main.dart';", "lib/a.dart"}}, "shop"},
        {{{"name: 9lives\n", "pubspec.yaml"}}, "app_9lives"},
        {{{"name: dart\n", "pubspec.yaml"}}, "dart_app"},
        {{{"import 'package:Shop/a.dart';", "lib/a.dart"}}, "cool_shop"},
        {{}, "cool_shop"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FlutterProjectScaffoldHelper::packageNameFromFiles(c.files, "Cool Shop"), c.expected);
}

} // namespace
} // namespace orvane
