/*
 * Checks the repairs made to a Flutter project around its first build: replacing a storage class
 * that fails on the web, writing starter tests, pointing the pubspec at a local get_storage copy
 * and switching on Flutter GPU. Text rewrites are called directly on strings, while project
 * repairs run as tasks on files in a temporary folder. Repairs are also tried on their own output,
 * because a second run must leave it alone.
 */
#include "app/toolchain/flutter_first_build_smoke_helper.h"
#include "app/toolchain/flutter_scene_gpu_enable_helper.h"
#include "app/toolchain/get_storage_scaffold_helper.h"
#include "app/toolchain/get_storage_wasm_compat_helper.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/task_runner.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// A file that cannot be opened yields a null string, which compares equal to an empty one, so a
// missing file shows up as a mismatch against the expected text.
QString readRepairTestFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The web branch returns before the documents folder is asked for, and no late box is declared.
// With both true, isWebUnsafe answers false.
const char *const kSafeStorage = "class GetStorageHelper {\n  Future<void> init() async {\n"
                                 "    if (kIsWeb) return _bindBoxes();\n"
                                 "    final d = await getApplicationDocumentsDirectory();\n    await _bindBoxes(path: d.path);\n"
                                 "  }\n}\n";
// The late box triggers the rewrite, and the getter below the marker is the user's part that must
// survive it.
const char *const kLateStorage = "class GetStorageHelper {\n  late GetStorage box;\n"
                                 "  // APP-SPECIFIC: saves\n  int get level => 3;\n}\n";

TEST(FirstBuildRepairsTest, UnsafeStorageClassesBecomeTheCanonicalText)
{
    const QString canonical = GetStorageScaffoldHelper::canonicalText();
    EXPECT_EQ(canonical.count(GetStorageScaffoldHelper::appSpecificMarker), 1);
    EXPECT_TRUE(canonical.endsWith("  // APP-SPECIFIC: add feature/game save keys and getters/setters here\n"
                                   "  // (e.g. saved game state, onboarding flags, tutorial progress).\n}\n"));
    EXPECT_FALSE(GetStorageScaffoldHelper::isWebUnsafe(canonical));

    // The second row adds a late field to the accepted class, and that alone turns the answer to
    // true. In the fourth, kIsWeb is tested but its branch does not return, so the folder lookup
    // is still reached on the web. The last has both patterns but no GetStorageHelper class, and
    // is left alone.
    const struct {
        QString text;
        bool unsafe;
    } cases[] = {
        {kSafeStorage, false},
        {QString(kSafeStorage).replace("class GetStorageHelper {", "class GetStorageHelper {\n  late GetStorage b;"), true},
        {"class GetStorageHelper { f() => getApplicationDocumentsDirectory(); }", true},
        {"class GetStorageHelper { f() { if (kIsWeb) {} getApplicationDocumentsDirectory(); } }", true},
        {"late GetStorage box; getApplicationDocumentsDirectory();", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(GetStorageScaffoldHelper::isWebUnsafe(c.text), c.unsafe) << c.text.toStdString();
        if (!c.unsafe) {
            EXPECT_EQ(GetStorageScaffoldHelper::rewriteWebSafe(c.text), c.text);
        }
    }
    // The result is joined from two parts: the canonical text up to its marker, then the old text
    // from its own marker to the end.
    const QString rewritten = GetStorageScaffoldHelper::rewriteWebSafe(kLateStorage);
    EXPECT_TRUE(rewritten.endsWith("  // APP-SPECIFIC: saves\n  int get level => 3;\n}\n"));
    EXPECT_TRUE(rewritten.startsWith(canonical.left(canonical.indexOf("// APP-SPECIFIC:"))));
    // Without a marker there is no user part to carry over, so the whole canonical text is
    // returned.
    EXPECT_EQ(GetStorageScaffoldHelper::rewriteWebSafe("class GetStorageHelper { late GetStorage b; }"), canonical);
}

TEST(FirstBuildRepairsTest, RepairsRunOnceAndTestsNeedAPackageName)
{
    QTemporaryDir root;
    const QString r = root.path();
    ASSERT_TRUE(test::writeTestFile(r + "/lib/locale/get_storage_helper.dart", kLateStorage));
    ASSERT_TRUE(test::writeTestFile(r + "/test/widget_test.dart", "// Flutter Demo Home Page\n"));
    FlutterFirstBuildSmokeReport report = test::runTask(FlutterFirstBuildSmokeHelper::repairProject(r));
    // The storage class needs no package name, but its test imports the app by that name, so
    // without a pubspec neither test file is written.
    EXPECT_EQ(report.changedFiles, QStringList{"lib/locale/get_storage_helper.dart"}) << "no pubspec, no test files";
    EXPECT_EQ(readRepairTestFile(r + "/test/widget_test.dart"), "// Flutter Demo Home Page\n");

    ASSERT_TRUE(test::writeTestFile(r + "/pubspec.yaml", "name: Space_Race\n"));
    report = test::runTask(FlutterFirstBuildSmokeHelper::repairProject(r));
    // The storage class was rewritten by the first run, so just the two tests are listed. The
    // widget test still held the Flutter demo text and is replaced, and Space_Race is lowercased
    // to space_race for the import.
    EXPECT_EQ(report.changedFiles, (QStringList{"test/get_storage_helper_test.dart", "test/widget_test.dart"}));
    EXPECT_EQ(readRepairTestFile(r + "/test/widget_test.dart"), FlutterFirstBuildSmokeHelper::widgetTestSource("space_race"));
    EXPECT_TRUE(readRepairTestFile(r + "/test/get_storage_helper_test.dart")
                    .contains("import 'package:space_race/locale/get_storage_helper.dart';"));
    EXPECT_FALSE(test::runTask(FlutterFirstBuildSmokeHelper::repairProject(r)).hasChanges()) << "a second run reports nothing";

    ASSERT_TRUE(test::writeTestFile(r + "/test/widget_test.dart", "void main() {}\n"));
    EXPECT_FALSE(test::runTask(FlutterFirstBuildSmokeHelper::repairProject(r)).hasChanges()) << "an edited test stays";
}

TEST(FirstBuildRepairsTest, ThePubspecPointsAtTheLocalStorageCopy)
{
    const QString block = "  get_storage:\n    path: packages/get_storage";
    // An existing get_storage entry is replaced where it stands, including deeper lines such as
    // git:, and one that already has the path stays as it is. With no entry, the block goes after
    // flutter_riverpod in one row, before the FireBase comment in another, and at the end when
    // neither is there.
    const struct {
        QString pubspec;
        QString expected;
    } cases[] = {
        {"dependencies:\n  get_storage: ^2.1.1\n  http: ^1.0.0\n", "dependencies:\n" + block + "\n  http: ^1.0.0\n"},
        {"dependencies:\n" + block + "\n", "dependencies:\n" + block + "\n"},
        {"dependencies:\n  http: 1\n\n  # FireBase\n  firebase_core: 1\n",
         "dependencies:\n  http: 1\n\n" + block + "\n\n  # FireBase\n  firebase_core: 1\n"},
        {"dependencies:\n  flutter_riverpod: ^3.0.0\n  http: 1\n",
         "dependencies:\n  flutter_riverpod: ^3.0.0\n" + block + "\n  http: 1\n"},
        {"dependencies:\n  http: 1\n", "dependencies:\n  http: 1\n\n" + block + "\n"},
        {"dependencies:\n  get_storage:\n    git: https://example.com/x.git\n  http: 1\n",
         "dependencies:\n" + block + "\n  http: 1\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetStorageWasmCompatHelper::rewritePubspec(c.pubspec), c.expected) << c.pubspec.toStdString();
    // dart:html is not available when Dart compiles to Wasm, while package:web is.
    EXPECT_TRUE(GetStorageWasmCompatHelper::htmlUsesDartHtml("import \"dart:html\";"));
    EXPECT_FALSE(GetStorageWasmCompatHelper::htmlUsesDartHtml("import 'package:web/web.dart';"));
}

TEST(FirstBuildRepairsTest, GpuSwitchesOnlyForThreeDimensionalGames)
{
    QTemporaryDir root;
    const QString r = root.path();
    const QByteArray plist = "<dict>\n\t<key>A</key>\n\t<dict>\n\t</dict>\n</dict>\n";
    ASSERT_TRUE(test::writeTestFile(r + "/ios/Runner/Info.plist", plist));
    ASSERT_TRUE(test::writeTestFile(r + "/macos/Runner/Info.plist", "<plist/>"));
    ASSERT_TRUE(test::writeTestFile(r + "/android/app/src/main/AndroidManifest.xml",
                                    "<manifest>\n    <application android:label=\"x\">\n    </application>\n</manifest>\n"));
    ASSERT_TRUE(test::writeTestFile(r + "/windows/runner/main.cpp", "  flutter::DartProject project(L\"data\");\n"));
    ASSERT_TRUE(test::writeTestFile(r + "/linux/runner/my_application.cc",
                                    "  g_autoptr(FlDartProject) project = fl_dart_project_new();\n"));

    test::runTask(FlutterSceneGpuEnableHelper::applyIfNeeded(r, "flutter_app"));
    test::runTask(FlutterSceneGpuEnableHelper::applyIfNeeded(r, ""));
    EXPECT_EQ(readRepairTestFile(r + "/ios/Runner/Info.plist").toUtf8(), plist) << "other types are never touched";

    test::LogCapture logs;
    test::runTask(FlutterSceneGpuEnableHelper::applyIfNeeded(r, "flutter_game_3d"));
    EXPECT_EQ(readRepairTestFile(r + "/ios/Runner/Info.plist"),
              "<dict>\n\t<key>A</key>\n\t<dict>\n\t\t<key>FLTEnableFlutterGPU</key>\n\t<true/>\n</dict>\n</dict>\n")
        << "the key goes into the first closed dictionary";
    // The macOS file has no closing dict to insert before. That is logged, and the files of the
    // other platforms are still changed.
    EXPECT_TRUE(logs.contains("FlutterSceneGpuEnableHelper: no </dict> in " + r + "/macos/Runner/Info.plist"));
    EXPECT_EQ(readRepairTestFile(r + "/android/app/src/main/AndroidManifest.xml"),
              "<manifest>\n    <application android:label=\"x\">\n        <meta-data\n"
              "            android:name=\"io.flutter.embedding.android.EnableFlutterGPU\"\n"
              "            android:value=\"true\" />\n\n    </application>\n</manifest>\n");
    // The new call uses the variable project, so it has to follow the declaration. The Linux
    // runner gets its line in the same way.
    EXPECT_EQ(readRepairTestFile(r + "/windows/runner/main.cpp"),
              "  flutter::DartProject project(L\"data\");\n  project.set_enable_flutter_gpu(true);\n");
    EXPECT_TRUE(readRepairTestFile(r + "/linux/runner/my_application.cc")
                    .contains("fl_dart_project_new();\n  fl_dart_project_set_enable_flutter_gpu(project, TRUE);"));
    const QString once = readRepairTestFile(r + "/android/app/src/main/AndroidManifest.xml");
    // apply takes no project type and goes straight to the files. The manifest already has the
    // entry and must not get another.
    test::runTask(FlutterSceneGpuEnableHelper::apply(r));
    EXPECT_EQ(readRepairTestFile(r + "/android/app/src/main/AndroidManifest.xml"), once);
}

} // namespace
} // namespace orvane
