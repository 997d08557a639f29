/*
 * Exports projects into temporary folders and checks the files on disk, the returned paths and
 * counts, and the log lines. The fixture points HOME at a temporary folder and puts a shell script
 * named flutter first on PATH, so uses of the tool are recorded in calls.log and no SDK is needed.
 * Many tests go through ProjectExportHelper, others ask the manifest, scaffold and icon helpers
 * directly, and two drive ProjectExportAction through a host made of callbacks. runTask returns
 * the finished result of a coroutine, so the checks after it see the completed export.
 */
#include "app/core/ordered_json.h"
#include "app/project/export/project_export_action.h"
#include "app/project/export/web_project_scaffold.h"
#include "app/project/project_export_helper.h"
#include "app/toolchain/flutter_project_scaffold_helper.h"
#include "app/toolchain/flutter_project_template_helper.h"
#include "app/toolchain/get_storage_wasm_compat_helper.h"

#include "tests/fixtures/fake_toolchain_ports.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace orvane;
using Export = ProjectExportHelper;

namespace {

// A file that cannot be opened gives the text "<missing>", so a failed comparison is readable and
// is not mistaken for an empty file.
QString readText(const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    return QString::fromUtf8(in.readAll());
}

// Sets path and content alone; uid, project id and language keep their defaults.
FileModel exportFile(const QString &path, const QString &content)
{
    FileModel file;
    file.path = path;
    file.content = content;
    return file;
}

// A temporary home (so the documents export root lies inside it) and a fake
// "flutter" first on the search path. The fake appends its arguments to
// calls.log; "create" exits with the code in create_exit (default 0) and, on
// success, leaves ".metadata" and ".git" like the real tool.
class ProjectExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The three values are read before anything is changed, so that TearDown can put back the
        // real environment.
        savedHome = qgetenv("HOME");
        savedPath = qgetenv("PATH");
        savedXdgConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home.path().toUtf8());
        // On Linux Qt can take the Documents folder from user-dirs.dirs below this path. A value
        // from the real session could lead the export root out of the temporary home.
        qunsetenv("XDG_CONFIG_HOME");
        QStandardPaths::setTestModeEnabled(true);
        // Must come after HOME has changed and before the first export, or a root cached by an
        // earlier test would still be used.
        Export::clearCachedRoots();
        const QString script = tools.filePath(QStringLiteral("flutter"));
        QFile out(script);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // One arg() call fills both %1 markers, since QString::arg replaces each occurrence of the
        // lowest-numbered one. touch and mkdir work in the folder the tool is started in, so their
        // results land in the exported project. On failure two lines go to stderr, and a later
        // test looks for the second in the log. Other commands, such as "pub get", are logged and
        // exit with 0.
        out.write(QStringLiteral("#!/bin/sh\n"
                                 "echo \"$*\" >> '%1/calls.log'\n"
                                 "if [ \"$1\" = create ]; then\n"
                                 "  code=$(cat '%1/create_exit' 2>/dev/null || echo 0)\n"
                                 "  if [ \"$code\" = 0 ]; then touch .metadata; mkdir -p .git macos/Runner\n"
                                 "    printf '<plist>\\n<dict>\\n</dict>\\n</plist>\\n' > macos/Runner/Release.entitlements\n"
                                 "    exit 0\n"
                                 "  fi\n"
                                 "  echo 'first line' >&2; echo 'Flutter SDK not found' >&2\n"
                                 "  exit \"$code\"\n"
                                 "fi\n"
                                 "exit 0\n")
                      .arg(tools.path())
                      .toUtf8());
        // The file must be closed before it is run: the text has to be flushed, and Linux refuses
        // to execute a file that is still open for writing.
        out.close();
        // Without the execute bit the search along PATH would pass over the script.
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Put in front so that the fake wins over an installed flutter. The old PATH stays behind
        // it because the script needs cat, touch and mkdir.
        qputenv("PATH", tools.path().toUtf8() + ':' + savedPath);
        // A folder of the test's own, separate from the documents root, for exports that are given
        // an explicit parent.
        parent = home.filePath(QStringLiteral("exports"));
        QDir().mkpath(parent);
    }
    // The cached roots lie in the temporary home, which is deleted after this, so they are dropped
    // before HOME is put back.
    void TearDown() override
    {
        Export::clearCachedRoots();
        QStandardPaths::setTestModeEnabled(false);
        qputenv("HOME", savedHome);
        qputenv("PATH", savedPath);
        // If the variable was empty or unset before, it simply stays unset.
        if (!savedXdgConfig.isEmpty())
            qputenv("XDG_CONFIG_HOME", savedXdgConfig);
    }

    // No log file means that the tool never ran. Without this check readText would return
    // "<missing>", which would count as one call.
    QStringList calls() const
    {
        const QString log = tools.filePath(QStringLiteral("calls.log"));
        if (!QFileInfo::exists(log))
            return {};
        return readText(log).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The script reads create_exit on each "create", so this works at any moment before the
    // export. The file is flushed and closed when out goes out of scope.
    void failCreate(int code)
    {
        QFile out(tools.filePath(QStringLiteral("create_exit")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray::number(code));
    }

    QTemporaryDir home;
    QTemporaryDir tools;
    QByteArray savedHome;
    QByteArray savedPath;
    QByteArray savedXdgConfig;
    QString parent;
};

} // namespace

TEST_F(ProjectExportTest, FlutterExportRunsTheToolAndWritesTheProjectUnderTheDocumentsRoot)
{
    const QList<FileModel> files{exportFile(QStringLiteral("lib/main.dart"), QStringLiteral("void main() {}\n"))};
    const auto result = test::runTask(Export::exportProject(files, QStringLiteral("my_app"), QStringLiteral("My App!"),
                                                            QStringLiteral("flutter_app"), ProjectExportLocation::documents));
    ASSERT_TRUE(result.has_value());
    // Worked out inside the temporary home, since SetUp changed HOME and cleared the cached roots.
    const QString docs = test::runTask(Export::documentsExportRoot());
    EXPECT_EQ(result->path, docs + QStringLiteral("/my_app"));
    EXPECT_TRUE(result->fullFlutter);
    // main.dart, the default manifest and the README.
    EXPECT_EQ(result->fileCount, 3);
    EXPECT_EQ(readText(result->path + QStringLiteral("/lib/main.dart")), QStringLiteral("void main() {}\n"));
    EXPECT_FALSE(QFileInfo::exists(result->path + QStringLiteral("/.git"))) << "the tool's repository is removed";
    // The fake tool left an empty dict, and the export adds the network client entry to it. A
    // sandboxed macOS app may not open outgoing connections without that entitlement.
    EXPECT_EQ(readText(result->path + QStringLiteral("/macos/Runner/Release.entitlements")),
              QStringLiteral("<plist>\n<dict>\n\t<key>com.apple.security.network.client</key>\n\t<true/>\n</dict>\n</plist>\n"));
    // The export brought nothing but lib/main.dart, so these folders come from the export itself.
    for (const char *folder : {"lib/controller", "lib/model", "lib/view/loading", "lib/widgets", "lib/remote/firebase",
                               "lib/utils/helper", "lib/locale", "assets/logo"})
        EXPECT_TRUE(QFileInfo(result->path + QLatin1Char('/') + QLatin1String(folder)).isDir()) << folder;
    // The module file is named after the package, and modules.xml has to point at the same name.
    EXPECT_TRUE(QFileInfo::exists(result->path + QStringLiteral("/my_app.iml")));
    EXPECT_TRUE(readText(result->path + QStringLiteral("/.idea/modules.xml"))
                    .contains(QStringLiteral("fileurl=\"file://$PROJECT_DIR$/my_app.iml\"")));
    // Stops here if the tool ran less than twice, because first() and last() need a non-empty
    // list. Other runs may lie between the two that are checked.
    ASSERT_GE(calls().size(), 2);
    // "create ." builds the project in the folder already chosen, so the package name has to be
    // given explicitly and is not taken from the folder.
    EXPECT_EQ(calls().first(), QStringLiteral("create . --project-name my_app --org com.orvane "
                                              "--platforms=web,macos,ios,android,linux,windows"));
    // "pub get" comes last, since it resolves the packages named in the finished manifest.
    EXPECT_EQ(calls().last(), QStringLiteral("pub get"));
}

TEST_F(ProjectExportTest, DefaultManifestFollowsTheProjectType)
{
    const QString app = Export::defaultPubspecYaml(QStringLiteral("my_app"), QStringLiteral("flutter_app"));
    const QString game3d = Export::defaultPubspecYaml(QStringLiteral("my_app"), QStringLiteral("flutter_game_3d"));
    const QString game = Export::defaultPubspecYaml(QStringLiteral("my_app"), QStringLiteral("flutter_game"));
    EXPECT_TRUE(app.startsWith(QStringLiteral("name: my_app\ndescription: Generated by Orvane Vivodur.\n"
                                              "publish_to: \"none\"\nversion: 1.0.0+1\n\nenvironment:\n  sdk: ^3.7.0\n")));
    EXPECT_TRUE(app.contains(QStringLiteral("  get_storage:\n    path: packages/get_storage\n")));
    // The blank line straight after flutter_soloud shows that a plain app gets no game packages at
    // this spot. A game has video_player there, and a 3D game has flutter_scene and vector_math
    // before it.
    EXPECT_TRUE(app.contains(QStringLiteral("  flutter_soloud: ^4.0.8\n\n  # FireBase\n  firebase_core: ^4.11.0\n")));
    EXPECT_FALSE(app.contains(QStringLiteral("video_player")));
    EXPECT_FALSE(app.contains(QStringLiteral("assets/models/")));
    EXPECT_TRUE(game.contains(QStringLiteral("  flutter_soloud: ^4.0.8\n  video_player: ^2.11.1\n")));
    EXPECT_FALSE(game.contains(QStringLiteral("flutter_scene")));
    EXPECT_TRUE(game3d.contains(
        QStringLiteral("  flutter_soloud: ^4.0.8\n  flutter_scene: ^0.23.0\n  vector_math: ^2.2.0\n  video_player: ^2.11.1\n")));
    EXPECT_TRUE(game3d.contains(QStringLiteral("  assets:\n    - assets/logo/\n    - assets/models/\n    - assets/env/\n"
                                               "    - assets/textures/\n    - flutter_scene_generated/\n")));
    EXPECT_TRUE(game3d.endsWith(QStringLiteral("  android_12:\n    color: \"#111318\"\n    image: assets/logo/splash_logo.png\n"
                                               "  android: true\n  ios: true\n  web: true\n")));
    // The repair finds nothing to add to its own manifest.
    EXPECT_EQ(Export::_ensureScaffoldPubspecDepsContent(game3d), game3d);

    // Written when the export brings no manifest, with the sanitised name.
    const auto result = test::runTask(Export::exportProject({}, QStringLiteral("Class"), QStringLiteral("Space Game"),
                                                            QStringLiteral("flutter_game_3d"),
                                                            ProjectExportLocation::documents, parent));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(readText(result->path + QStringLiteral("/pubspec.yaml")),
              Export::defaultPubspecYaml(QStringLiteral("class_app"), QStringLiteral("flutter_game_3d")));
}

TEST_F(ProjectExportTest, ManifestRepairAddsOnlyWhatIsMissing)
{
    // The name is printed when a case fails. Input and expected text are whole manifests, so blank
    // lines and order count too.
    struct Case {
        const char *name;
        QString input;
        QString expected;
    };
    // Already has the local get_storage path, so the cases built on it show the handling of the
    // other packages alone.
    const QString head = QStringLiteral("name: a\ndependencies:\n  flutter_riverpod: ^3.3.2\n  get_storage:\n    path: packages/get_storage\n");
    // Each insertion depends on an anchor line: the sound and image packages go before "#
    // FireBase", and app check goes right after cloud_functions. The last case has no anchor, so
    // its text must come back unchanged and not gain entries in a wrong place.
    const QList<Case> cases{
        {"missing sound and image packages go before the Firebase block, in that order",
         head + QStringLiteral("\n  # FireBase\n  cloud_functions: ^6.3.2\n  firebase_app_check: ^0.4.6\n"),
         head + QStringLiteral("\n  flutter_soloud: ^4.0.8\n\n  image_picker: ^1.2.1\n\n  # FireBase\n"
                               "  cloud_functions: ^6.3.2\n  firebase_app_check: ^0.4.6\n")},
        {"an existing app check is not doubled",
         head + QStringLiteral("  flutter_soloud: ^4.0.8\n  image_picker: ^1.2.1\n  firebase_app_check: ^0.4.6\n"),
         head + QStringLiteral("  flutter_soloud: ^4.0.8\n  image_picker: ^1.2.1\n  firebase_app_check: ^0.4.6\n")},
        {"app check follows cloud functions",
         head + QStringLiteral("  flutter_soloud: ^4.0.8\n  image_picker: ^1.2.1\n  cloud_functions: ^6.3.2\n  x: 1\n"),
         head + QStringLiteral("  flutter_soloud: ^4.0.8\n  image_picker: ^1.2.1\n  cloud_functions: ^6.3.2\n"
                               "  firebase_app_check: ^0.4.6\n  x: 1\n")},
        {"a hosted local-storage version becomes the local path",
         QStringLiteral("dependencies:\n  get_storage: ^2.1.1\n  flutter_soloud: ^4.0.8\n  image_picker: ^1.2.1\n"
                        "  firebase_app_check: ^0.4.6\n"),
         QStringLiteral("dependencies:\n  get_storage:\n    path: packages/get_storage\n  flutter_soloud: ^4.0.8\n"
                        "  image_picker: ^1.2.1\n  firebase_app_check: ^0.4.6\n")},
        {"without a Firebase block or dev_dependencies nothing can be inserted",
         QStringLiteral("name: a\n  get_storage:\n    path: packages/get_storage\n"),
         QStringLiteral("name: a\n  get_storage:\n    path: packages/get_storage\n")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Export::_ensureScaffoldPubspecDepsContent(c.input), c.expected) << c.name;
    // With no get_storage entry to replace, the local path is inserted after flutter_riverpod and
    // before the next package.
    EXPECT_EQ(GetStorageWasmCompatHelper::rewritePubspec(QStringLiteral("dependencies:\n  flutter_riverpod: ^3.3.2\n  http: ^1.6.0\n")),
              QStringLiteral("dependencies:\n  flutter_riverpod: ^3.3.2\n  get_storage:\n    path: packages/get_storage\n"
                             "  http: ^1.6.0\n"));
}

TEST_F(ProjectExportTest, ExportedManifestIsRepairedAndPackageImportsCanFollowANewName)
{
    // A Dart package name may not begin with a digit, so 9lives becomes app_9lives in the
    // manifest. The import in main.dart still uses the old name after the export.
    const QList<FileModel> files{
        exportFile(QStringLiteral("pubspec.yaml"),
                   QStringLiteral("name: 9lives\ndependencies:\n  flutter_riverpod: ^3.3.2\n\n  # FireBase\n"
                                  "  cloud_functions: ^6.3.2\n\ndev_dependencies:\n  flutter_lints: ^6.0.0\n")),
        exportFile(QStringLiteral("lib/main.dart"), QStringLiteral("import 'package:9lives/app.dart';\n")),
    };
    const auto result = test::runTask(Export::exportProject(files, QStringLiteral("9lives"), QStringLiteral("Nine"),
                                                            QStringLiteral("flutter_app"), ProjectExportLocation::documents,
                                                            parent));
    ASSERT_TRUE(result.has_value());
    const QString pubspec = readText(result->path + QStringLiteral("/pubspec.yaml"));
    EXPECT_TRUE(pubspec.startsWith(QStringLiteral("name: app_9lives\n")));
    // Exactly one entry: the repair adds app check after cloud_functions and does not repeat it.
    EXPECT_EQ(pubspec.count(QStringLiteral("firebase_app_check:")), 1);
    EXPECT_TRUE(pubspec.contains(QStringLiteral("  cloud_functions: ^6.3.2\n  firebase_app_check: ^0.4.6\n")));
    EXPECT_TRUE(pubspec.indexOf(QStringLiteral("flutter_soloud")) < pubspec.indexOf(QStringLiteral("image_picker")));
    EXPECT_TRUE(pubspec.indexOf(QStringLiteral("image_picker")) < pubspec.indexOf(QStringLiteral("# FireBase")));
    EXPECT_EQ(result->fileCount, 3); // pubspec, main.dart, README
    // The arguments are the new name, the old name and the project folder. The result lists the
    // files that were changed, relative to that folder; pubspec.yaml is not among them.
    EXPECT_EQ(Export::_rewritePackageImports(QStringLiteral("app_9lives"), QStringLiteral("9lives"), result->path),
              QStringList{QStringLiteral("lib/main.dart")});
    EXPECT_EQ(readText(result->path + QStringLiteral("/lib/main.dart")), QStringLiteral("import 'package:app_9lives/app.dart';\n"));
}

TEST_F(ProjectExportTest, OnlyVisibleConfinedFilesAreExported)
{
    test::LogCapture logs;
    // The entries under build, .dart_tool and .orvane are left out as not visible. "../x",
    // "lib/../../y" and "/etc/z" would leave the export folder. demo.iml has the same name as the
    // module file that the export would write itself.
    const QList<FileModel> files{
        exportFile(QStringLiteral("lib/main.dart"), QStringLiteral("void main() {}\n")),
        exportFile(QStringLiteral("build/web/main.dart.js"), QStringLiteral("x")),
        exportFile(QStringLiteral(".dart_tool/package_config.json"), QStringLiteral("{}")),
        exportFile(QStringLiteral(".orvane/stack-meta.json"), QStringLiteral("{}")),
        exportFile(QStringLiteral("../x"), QStringLiteral("outside")),
        exportFile(QStringLiteral("lib/../../y"), QStringLiteral("outside")),
        exportFile(QStringLiteral("/etc/z"), QStringLiteral("outside")),
        exportFile(QStringLiteral("demo.iml"), QStringLiteral("<custom/>")),
    };
    const auto result = test::runTask(Export::exportProject(files, QStringLiteral("demo"), QStringLiteral("Demo"),
                                                            QStringLiteral("flutter_app"), ProjectExportLocation::documents,
                                                            parent));
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(QFileInfo::exists(result->path + QStringLiteral("/build/web/main.dart.js")));
    EXPECT_FALSE(QFileInfo::exists(result->path + QStringLiteral("/.dart_tool/package_config.json")));
    EXPECT_FALSE(QFileInfo::exists(result->path + QStringLiteral("/.orvane/stack-meta.json")));
    // From the export folder "demo", "../x" would land directly in the parent.
    EXPECT_FALSE(QFileInfo::exists(parent + QStringLiteral("/x")));
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("y"))));
    EXPECT_EQ(result->fileCount, 4); // main.dart, demo.iml, default manifest, README
    EXPECT_EQ(readText(result->path + QStringLiteral("/demo.iml")), QStringLiteral("<custom/>")) << "an existing module stays";
    EXPECT_TRUE(readText(result->path + QStringLiteral("/.idea/modules.xml")).contains(QStringLiteral("$PROJECT_DIR$/demo.iml")));
    // One line for each of the three escaping paths. The build and tool entries are dropped
    // without this message, or the count would be higher.
    EXPECT_EQ(logs.count(QStringLiteral("ProjectExportHelper: skipped path outside the export folder: ")), 3);
}

TEST_F(ProjectExportTest, ExistingFoldersAreNeverOverwrittenAndNamelessProjectsGetAFolder)
{
    const QString own = parent + QStringLiteral("/my_app");
    // One file is enough to make my_app taken, while my_app_2 exists but is empty.
    ASSERT_TRUE(test::writeTestFile(own + QStringLiteral("/lib/main.dart"), "mine"));
    QDir().mkpath(parent + QStringLiteral("/my_app_2"));
    const QList<FileModel> files{exportFile(QStringLiteral("lib/main.dart"), QStringLiteral("exported"))};

    // The trailing backslash of the parent must not show up in the result. "My App!" becomes
    // my_app, which is taken, so the search goes on to my_app_2.
    EXPECT_EQ(Export::projectPathInParent(parent + QStringLiteral("\\"), QStringLiteral("My App!")),
              parent + QStringLiteral("/my_app_2")) << "an empty folder is free";
    const auto result = test::runTask(Export::exportProjectToDocuments(parent, files, QStringLiteral("my_app"),
                                                                       QStringLiteral("My App!"), QStringLiteral("flutter_app")));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->path, parent + QStringLiteral("/my_app_2"));
    EXPECT_EQ(readText(own + QStringLiteral("/lib/main.dart")), QStringLiteral("mine"));
    // lib is still the sole entry, hidden ones included, so no manifest, README or .idea was added
    // to the user's own folder.
    EXPECT_EQ(QDir(own).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"lib"});

    // "!!!" has no character that a folder name may keep, so the fixed name "project" is used.
    const auto nameless = test::runTask(Export::exportWebProjectToDocuments(parent, {}, QStringLiteral("!!!")));
    ASSERT_TRUE(nameless.has_value());
    EXPECT_EQ(nameless->path, parent + QStringLiteral("/project"));
    EXPECT_EQ(Export::_safeName(QStringLiteral("  My Cool App! ")), QStringLiteral("my_cool_app"));
}

TEST_F(ProjectExportTest, AFailedFirstAttemptIsFollowedByASecondInTheSameFolder)
{
    test::LogCapture logs;
    // The starter files fail once; the second attempt writes into the
    // folder of the first.
    test::ScopedPort<SkillAssets, test::FakeSkillAssets> skills;
    // The number of lookups that fail: the first attempt uses it up and the second succeeds.
    skills->failTiers = 1;
    const auto result = test::runTask(Export::createFlutterProjectToDocuments(parent, QStringLiteral("my_app"),
                                                                              QStringLiteral("My App"),
                                                                              QStringLiteral("flutter_app")));
    ASSERT_TRUE(result.has_value());
    // The same lookup appears twice, once for each attempt.
    EXPECT_EQ(skills->lookups, (QStringList{"flutter_app/flutter_app_skill", "flutter_app/flutter_app_skill"}));
    EXPECT_EQ(result->path, parent + QStringLiteral("/my_app"));
    // The first attempt may already have left files in my_app. The retry must keep that folder and
    // not search for a free one again, or it would end up in my_app_2.
    EXPECT_FALSE(QFileInfo::exists(parent + QStringLiteral("/my_app_2")));
    // The 18 local package files, default manifest and README; "flutter
    // create"'s files are not counted.
    EXPECT_EQ(result->fileCount, 20);
    for (const char *file : {"packages/bmprogresshud/lib/bmprogresshud.dart", "packages/get_storage/LICENSE",
                             "packages/get_storage/lib/src/storage/html.dart",
                             "packages/internet_connection_checker/lib/address_check_result.dart"})
        EXPECT_TRUE(QFileInfo::exists(result->path + QLatin1Char('/') + QLatin1String(file))) << file;
    // Checks the written packages as a whole, beyond the four sample files above.
    EXPECT_FALSE(FlutterProjectTemplateHelper::vendoredPackagesNeedRepair(result->path));
    EXPECT_EQ(logs.count(QStringLiteral("ProjectExportHelper.exportProject (attempt 1): template_write_failed")), 1);

    // Large enough to outlast both attempts, so the export gives up and returns nothing. "attempt
    // 2" is logged once, because the second attempt of the earlier export succeeded.
    skills->failTiers = 1000;
    EXPECT_FALSE(test::runTask(Export::createFlutterProjectToDocuments(parent, QStringLiteral("x"), QStringLiteral("X"),
                                                                       QStringLiteral("flutter_app")))
                     .has_value());
    EXPECT_EQ(logs.count(QStringLiteral("ProjectExportHelper.exportProject (attempt 2): ")), 1);

    // The managed location has no folder name: both attempts fail.
    EXPECT_FALSE(test::runTask(Export::exportProject({}, QStringLiteral("x"), QStringLiteral("X"))).has_value());
    EXPECT_EQ(logs.count(QStringLiteral("Managed project exports require a project UID.")), 2);
}

TEST_F(ProjectExportTest, AFailedFlutterCreateStillExportsWithAWebFolder)
{
    // The fake tool now exits with 1 before it creates anything, so the web folder checked below
    // must come from the export.
    failCreate(1);
    test::LogCapture logs;
    const auto result = test::runTask(Export::exportProjectToDocuments(
        parent, {exportFile(QStringLiteral("lib/main.dart"), QStringLiteral("x"))}, QStringLiteral("my_app"),
        QStringLiteral("My App"), QStringLiteral("flutter_app")));
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->fullFlutter);
    EXPECT_TRUE(QFileInfo::exists(result->path + QStringLiteral("/web/index.html")));
    EXPECT_TRUE(QFileInfo::exists(result->path + QStringLiteral("/web/manifest.json")));
    // This is the second line the script writes to stderr, so the log must carry more than the
    // first line of the tool's output.
    EXPECT_TRUE(logs.contains(QStringLiteral("Flutter SDK not found")));
}

TEST_F(ProjectExportTest, WebScaffoldWritesThirteenFilesAndTheStackMetadata)
{
    const ProjectExportResult result =
        test::runTask(Export::createWebProject(parent, ProjectExportLocation::documents, QStringLiteral("Café Site")));
    // "é" is dropped and the blank becomes an underscore in the folder name. The package name
    // checked below uses a hyphen instead: caf-site.
    EXPECT_EQ(result.path, parent + QStringLiteral("/caf_site"));
    // The count leaves out .orvane/stack-meta.json: 14 files are on disk and 13 are reported.
    EXPECT_EQ(result.fileCount, 13);
    EXPECT_FALSE(result.fullFlutter);
    QStringList written;
    // Hidden entries must be asked for, or .gitignore, .gitkeep and the .orvane folder would be
    // missed.
    QDirIterator it(result.path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    // Cuts off the root and the slash after it, which leaves paths relative to the project.
    while (it.hasNext())
        written.append(it.next().mid(result.path.size() + 1));
    // QDirIterator promises no order, so the list is sorted before it is compared.
    written.sort();
    EXPECT_EQ(written, (QStringList{".gitignore", ".orvane/stack-meta.json", "README.md", "app/globals.css",
                                    "app/layout.tsx", "app/page.tsx", "components/MotionRoot.tsx", "lib/motion.ts",
                                    "next-env.d.ts", "next.config.ts", "package.json", "public/images/.gitkeep",
                                    "public/robots.txt", "tsconfig.json"}));
    const Json manifest = Json::parse(readText(result.path + QStringLiteral("/package.json")).toStdString());
    EXPECT_EQ(manifest["name"], "caf-site");
    EXPECT_EQ(manifest["dependencies"]["next"], "^15.1.0");
    // "name" is the first key although "dependencies" would come before it alphabetically, so the
    // written order of the keys is kept.
    EXPECT_EQ(manifest.begin().key(), "name");
    const Json tsconfig = Json::parse(readText(result.path + QStringLiteral("/tsconfig.json")).toStdString());
    EXPECT_EQ(tsconfig["compilerOptions"]["paths"]["@/*"][0], "./*");
    EXPECT_TRUE(readText(result.path + QStringLiteral("/lib/motion.ts")).contains(QStringLiteral("export function initOrvaneMotion")));
    EXPECT_TRUE(readText(result.path + QStringLiteral("/.orvane/stack-meta.json")).contains(QStringLiteral("web_premium")));
    // Nothing usable is left of "---", so the default package name applies.
    EXPECT_EQ(WebProjectScaffold::packageName(QStringLiteral("---")), QStringLiteral("orvane-web"));
}

TEST_F(ProjectExportTest, LayoutTitleIsAnEscapedLiteral)
{
    // The names cover quotes, a backslash, a closing script tag, an apostrophe, a line break and
    // U+2028, which JavaScript treats as a line terminator.
    const QStringList names{QStringLiteral("A \"quoted\" \\ name </script><b>"), QStringLiteral("it's"),
                            QStringLiteral("line\nbreak \u2028")};
    for (const QString &name : names) {
        const QString literal = WebProjectScaffold::typeScriptStringLiteral(name);
        // Inside an HTML script element "</script" ends the script even within a string, so the
        // literal must not contain "</".
        EXPECT_FALSE(literal.contains(QStringLiteral("</"))) << literal.toStdString();
        // The literal is also valid JSON, so parsing it has to give back exactly the original
        // name.
        EXPECT_EQ(QString::fromStdString(Json::parse(literal.toStdString()).get<std::string>()), name);
        // The layout must use this same literal, followed by a comma as one property of an object.
        EXPECT_TRUE(QString::fromUtf8(WebProjectScaffold::layoutTsx(name)).contains(QStringLiteral("  title: ") + literal + QStringLiteral(",\n")));
    }
}

TEST_F(ProjectExportTest, WebExportKeepsItsOwnFilesAndAddsTheMissingScaffold)
{
    // README.md and app/globals.css are also scaffold files, so the project's own versions have to
    // win. The node_modules entry must not be exported.
    const QList<FileModel> files{exportFile(QStringLiteral("README.md"), QStringLiteral("# Mine\n")),
                                 exportFile(QStringLiteral("app/globals.css"), QStringLiteral("body{}\n")),
                                 exportFile(QStringLiteral("node_modules/x/index.js"), QStringLiteral("x"))};
    const auto result = test::runTask(Export::exportWebProjectToDocuments(parent, files, QStringLiteral("Site")));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(readText(result->path + QStringLiteral("/README.md")), QStringLiteral("# Mine\n"));
    EXPECT_EQ(readText(result->path + QStringLiteral("/app/globals.css")), QStringLiteral("body{}\n"));
    EXPECT_FALSE(QFileInfo::exists(result->path + QStringLiteral("/node_modules")));
    EXPECT_TRUE(QFileInfo::exists(result->path + QStringLiteral("/app/layout.tsx")));
    // Two files of its own plus the 11 scaffold files that were missing, out of 13.
    EXPECT_EQ(result->fileCount, 2 + 11);

    // With an entry page of its own, no scaffold is added.
    const auto own = test::runTask(Export::exportWebProjectToDocuments(
        parent, {exportFile(QStringLiteral("index.html"), QStringLiteral("<p>hi</p>"))}, QStringLiteral("Site")));
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(own->path, parent + QStringLiteral("/site_2"));
    EXPECT_EQ(own->fileCount, 1);
    EXPECT_FALSE(QFileInfo::exists(own->path + QStringLiteral("/package.json")));
}

TEST_F(ProjectExportTest, AppIconLookupOrder)
{
    const QString root = home.filePath(QStringLiteral("icons"));
    struct Case {
        const char *name;
        QStringList files;
        QString pubspec;
        QString typeId;
        QString expected;
    };
    // The quotes and the trailing comment have to be stripped from the value before it is used as
    // a path.
    const QString launcher = QStringLiteral("name: a\nflutter_launcher_icons:\n  image_path: \"assets/icon/icon.png\" # main\n");
    // In the first case app_icon.png wins although logo.png is listed before it. readme.txt is
    // there just to make assets/logo exist, since the launcher icon is not considered without that
    // folder. b.JPG counts as an image despite its upper-case ending, but a.webp sorts first. The
    // files under public help web types alone.
    const QList<Case> cases{
        {"standard names in order", {"assets/logo/logo.png", "assets/logo/app_icon.png"}, {}, "flutter_app",
         "assets/logo/app_icon.png"},
        {"the manifest's launcher icon", {"assets/logo/readme.txt", "assets/icon/icon.png"}, launcher, "flutter_app",
         "assets/icon/icon.png"},
        {"the launcher icon only with assets/logo", {"assets/icon/icon.png"}, launcher, "flutter_app", {}},
        {"first image by plain order", {"assets/logo/b.JPG", "assets/logo/a.webp"}, {}, "flutter_app", "assets/logo/a.webp"},
        {"web fallback", {"public/app-icon.png"}, {}, "web_basic", "public/app-icon.png"},
        {"no web fallback for Flutter types", {"public/app-icon.png"}, {}, "flutter_app", {}},
        {"a launcher path outside the folder is refused", {"assets/logo/readme.txt"},
         QStringLiteral("flutter_launcher_icons:\n  image_path: ../outside.png\n"), "flutter_app", {}},
    };
    // This file really exists one level above root, so the refusal in the last case is due to its
    // place and not to a missing file.
    ASSERT_TRUE(test::writeTestFile(home.filePath(QStringLiteral("outside.png")), "png"));
    for (const Case &c : cases) {
        // Each case starts from an empty root, so no icon of an earlier case can be found.
        QDir(root).removeRecursively();
        for (const QString &file : c.files)
            ASSERT_TRUE(test::writeTestFile(root + QLatin1Char('/') + file, "png"));
        if (!c.pubspec.isEmpty()) {
            ASSERT_TRUE(test::writeTestFile(root + QStringLiteral("/pubspec.yaml"), c.pubspec.toUtf8()));
        }
        // The root is passed with a trailing slash, and the result must still have a single slash
        // before the relative part.
        const std::optional<QString> found = Export::resolveAppIconPathInRoot(root + QLatin1Char('/'), c.typeId);
        // An empty expected path stands for no icon found.
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(found.has_value()) << c.name;
        } else {
            EXPECT_EQ(found.value_or(QStringLiteral("<none>")), root + QLatin1Char('/') + c.expected) << c.name;
        }
    }
    // A cloud root is no folder on disk, so nothing is found even for a web type.
    EXPECT_FALSE(Export::resolveAppIconPathInRoot(QStringLiteral("cloud://abc"), QStringLiteral("web_basic")).has_value());
    // a.png is named by two keys but listed once, the single quotes around b.png are removed, and
    // c.png is ignored because it stands under another section.
    ASSERT_TRUE(test::writeTestFile(root + QStringLiteral("/pubspec.yaml"),
                                    "flutter_launcher_icons:\n  image_path_android: a.png\n  image_path_ios: 'b.png'\n"
                                    "  image_path: a.png\nother:\n  image_path: c.png\n"));
    EXPECT_EQ(Export::_launcherIconPathsFromPubspec(root), (QStringList{"a.png", "b.png"}));
}

TEST_F(ProjectExportTest, ExportActionReportsTheResultOnlyWithTheRight)
{
    QWidget view;
    QStringList snacks;
    QStringList titles;
    bool flushed = false;
    ProjectModel project;
    project.uid = QStringLiteral("p1");
    project.name = QStringLiteral("Site");
    project.typeId = QStringLiteral("web_premium");
    // The action reaches the rest of the program only through these callbacks, so each test
    // decides what is set and records what is shown.
    ProjectExportActionHost host;
    host.canDeleteProject = [] { return true; };
    host.openProject = [&project] { return std::optional<ProjectModel>(project); };
    host.flushPendingDiskSaves = [&flushed]() -> QCoro::Task<void> {
        flushed = true;
        co_return;
    };
    // The listing's merge: unsaved editor text wins over what was given.
    host.filesForExport = [](QList<FileModel> files, QString projectId,
                             QString typeId) -> QCoro::Task<QList<FileModel>> {
        EXPECT_EQ(projectId, QStringLiteral("p1"));
        EXPECT_EQ(typeId, QStringLiteral("web_premium"));
        QList<FileModel> merged = files;
        // Needs a non-empty list, so this callback must be cleared before an export without files.
        merged[0].content = QStringLiteral("unsaved");
        co_return merged;
    };
    host.taskTitle = [&titles](const QString &title) { titles.append(title); };
    host.showSnackBar = [&snacks](QWidget *, const QString &message) { snacks.append(message); };

    const QList<FileModel> files{exportFile(QStringLiteral("index.html"), QStringLiteral("on disk"))};
    EXPECT_TRUE(test::runTask(ProjectExportAction::exportActiveProject(&view, parent, files, project.name, host)));
    EXPECT_TRUE(flushed);
    // The given text was "on disk". Finding "unsaved" shows that the merged list is what gets
    // written.
    EXPECT_EQ(readText(parent + QStringLiteral("/site/index.html")), QStringLiteral("unsaved"));
    // index.html is an entry page of its own, so no scaffold is added and one file is counted.
    EXPECT_EQ(snacks, QStringList{QStringLiteral("Web project ready (1 files)")});
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Exporting project…"), QStringLiteral("Project exported")}));

    snacks.clear();
    // Without the right the action returns false before it shows or writes anything. site_2 is the
    // folder a second export of this project would have taken.
    host.canDeleteProject = [] { return false; };
    EXPECT_FALSE(test::runTask(ProjectExportAction::exportActiveProject(&view, parent, files, project.name, host)));
    EXPECT_TRUE(snacks.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(parent + QStringLiteral("/site_2")));

    // A fresh web project without files.
    host.canDeleteProject = [] { return true; };
    // Also leaves the merge callback unset, which the action has to accept.
    host.filesForExport = {};
    EXPECT_TRUE(test::runTask(ProjectExportAction::exportActiveProject(&view, parent, {}, project.name, host)));
    // With no files at all the complete web scaffold is created, which gives the count of 13.
    EXPECT_EQ(snacks, QStringList{QStringLiteral("Web project ready (13 files)")});

    // Only the second flag differs between these calls: true gives the Flutter wording, false the
    // neutral one.
    EXPECT_EQ(ProjectExportAction::resultMessage(true, true, 5), QStringLiteral("Flutter project ready (5 files)"));
    EXPECT_EQ(ProjectExportAction::resultMessage(true, false, 5), QStringLiteral("Project exported (5 files)"));
}

TEST_F(ProjectExportTest, ExportActionFailureShowsNothing)
{
    QWidget view;
    QStringList snacks;
    QStringList titles;
    test::ScopedPort<SkillAssets, test::FakeSkillAssets> skills;
    // Outlasts both attempts of the export, so the action gets no result.
    skills->failTiers = 1000;
    ProjectExportActionHost host;
    host.canDeleteProject = [] { return true; };
    host.taskTitle = [&titles](const QString &title) { titles.append(title); };
    host.showSnackBar = [&snacks](QWidget *, const QString &message) { snacks.append(message); };
    // No open project: a Flutter app named "App", created from the templates.
    EXPECT_FALSE(test::runTask(ProjectExportAction::exportActiveProject(&view, parent, {}, QStringLiteral("App"), host)));
    EXPECT_TRUE(snacks.isEmpty());
    // The failure shows in the task title alone; no message appears in the snack bar.
    EXPECT_EQ(titles.last(), QStringLiteral("Export failed"));
}

TEST_F(ProjectExportTest, AnExistingFlutterProjectIsNotCreatedAgainAndAMissingToolOnlyCostsThePlatformFolders)
{
    // A folder that already is a Flutter project (an earlier attempt's) is
    // used as it is.
    const QString folder = parent + QStringLiteral("/again");
    // .metadata is what "flutter create" leaves behind, so its presence marks the folder as an
    // existing Flutter project.
    ASSERT_TRUE(test::writeTestFile(folder + QStringLiteral("/.metadata"), "version"));
    EXPECT_TRUE(test::runTask(FlutterProjectScaffoldHelper::ensureFlutterProject(QStringLiteral("my_app"), folder)));
    // Without a manifest there is nothing to repair and nothing to install.
    test::runTask(Export::repairVendoredScaffold(folder));
    // Covers both steps above: neither "create" nor "pub get" was started.
    EXPECT_TRUE(calls().isEmpty());

    // The old PATH is still behind the fake's folder, so an installed flutter could now be found.
    // The missing tool cannot be tested on such a machine, and the rest is skipped.
    QFile::remove(tools.filePath(QStringLiteral("flutter")));
    if (!QStandardPaths::findExecutable(QStringLiteral("flutter")).isEmpty())
        GTEST_SKIP() << "a real flutter is installed on this machine";
    test::LogCapture logs;
    const auto result = test::runTask(Export::exportProjectToDocuments(
        parent, {exportFile(QStringLiteral("lib/main.dart"), QStringLiteral("x"))}, QStringLiteral("my_app"),
        QStringLiteral("My App"), QStringLiteral("flutter_app")));
    ASSERT_TRUE(result.has_value());
    // A missing tool does not fail the export. It gives up the platform folders, writes the web
    // folder itself and logs that "pub get" was skipped.
    EXPECT_FALSE(result->fullFlutter);
    EXPECT_TRUE(QFileInfo::exists(result->path + QStringLiteral("/web/index.html")));
    EXPECT_TRUE(logs.contains(QStringLiteral("ProjectExportHelper: pub get skipped — ")));
    EXPECT_EQ(readText(result->path + QStringLiteral("/lib/main.dart")), QStringLiteral("x"));
}
