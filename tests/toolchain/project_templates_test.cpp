/*
 * Checks how a new project is filled from bundled templates: which ones are written, where they
 * land, how the package name is put in and when an existing file may be replaced. A fake asset
 * bundle supplies short texts grouped by tier, and the results are read back from a temporary
 * project folder. The returned counts are checked as sums, 18 files of the vendored packages plus
 * the templates written. Repeated runs on one folder show which files are kept.
 */
#include "app/toolchain/flutter_project_template_helper.h"
#include "app/toolchain/skill_assets.h"
#include "tests/fixtures/fake_toolchain_ports.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/task_runner.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Templates = FlutterProjectTemplateHelper;

// A file that cannot be opened reads as empty text, so comparing with expected content also fails
// when the file is missing.
QString readTemplateTestFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

const QString kFake = QStringLiteral("assets/skills/fake/templates/");

// A bundle of fake templates for each tier, the demo main file among them.
class ProjectTemplatesTest : public ::testing::Test {
protected:
    ProjectTemplatesTest()
    {
        // Registers a template twice, as an entry of its tier and as text under the same asset
        // path. An entry without text acts as a missing asset, which a later test uses.
        const auto add = [this](const char *tier, const QString &name, const QString &text) {
            skills->tiers.append({QString::fromLatin1(tier), kFake + name});
            skills->texts.insert(kFake + name, text);
        };
        // Both package names occur because one begins with the other: replacing orvane_game first
        // would turn orvane_game_3d into space_race_3d.
        add("bootstrap", "view/space.dart.txt",
            "import 'package:orvane_game_3d/scene.dart';\nimport 'package:orvane_game/hud.dart';\n");
        add("bootstrap", "main.dart.txt", "void main() => runApp(const MyApp());\n");
        add("core", "core_only.dart.txt", "core");
        add("ui", "README.md", "readme");
        add("ui", "base.css.txt", "css");
        add("utils", "test/helper_test.dart.txt", "import 'package:my_app/a.dart';\n");
        add("infra", "remoteconfig.template.json.txt", "{}");
    }

    test::ScopedPort<SkillAssets, test::FakeSkillAssets> skills;
    QTemporaryDir project;
};

TEST_F(ProjectTemplatesTest, BootstrapWritesTheTiersItOwnsWithThePackageName)
{
    const QString r = project.path();
    // These words mark the stock demo, which may be overwritten; an edited main file may not.
    ASSERT_TRUE(test::writeTestFile(r + "/lib/main.dart", "// Flutter Demo Home Page\nclass MyHomePage {}\n"));
    test::LogCapture logs;
    // The four are space.dart, main.dart, helper_test.dart and the remote config. The core and ui
    // templates are not written, as the checks on missing files below confirm.
    EXPECT_EQ(test::runTask(Templates::materializeBootstrap("space_race", r, "flutter_game_3d")), 18 + 4);
    EXPECT_EQ(skills->lookups, QStringList{"flutter_game_3d/flutter_game_3d_skill"});
    EXPECT_EQ(readTemplateTestFile(r + "/lib/view/space.dart"),
              "import 'package:space_race/scene.dart';\nimport 'package:space_race/hud.dart';\n");
    EXPECT_EQ(readTemplateTestFile(r + "/lib/main.dart"), "void main() => runApp(const MyApp());\n")
        << "the stock demo gives way";
    EXPECT_EQ(readTemplateTestFile(r + "/test/helper_test.dart"), "import 'package:space_race/a.dart';\n");
    EXPECT_TRUE(QFileInfo::exists(r + "/remoteconfig.template.json"));
    EXPECT_FALSE(QFileInfo::exists(r + "/lib/core_only.dart"));
    EXPECT_FALSE(QFileInfo::exists(r + "/README.md") || QFileInfo::exists(r + "/lib/README.md"));
    EXPECT_FALSE(QFileInfo::exists(r + "/base.css") || QFileInfo::exists(r + "/lib/base.css"));
    EXPECT_TRUE(logs.contains("FlutterProjectTemplateHelper: wrote 22 bootstrap files (flutterGame3d, package=space_race)"));
    EXPECT_EQ(skills->bootCalls, QStringList{"flutter_game_3d"});

    ASSERT_TRUE(test::writeTestFile(r + "/lib/main.dart", "void main() { /* mine */ }\n"));
    // Makes the fake report a rewritten boot helper, which adds one to the next count.
    skills->bootRewrites = true;
    // The four templates exist by now and add nothing, while the 18 package files are counted on
    // every run.
    EXPECT_EQ(test::runTask(Templates::materializeBootstrap("space_race", r, "flutter_game")), 18 + 1)
        << "existing files stay; the game's rewritten boot helper counts";
    EXPECT_EQ(readTemplateTestFile(r + "/lib/main.dart"), "void main() { /* mine */ }\n") << "an edited main stays";
    // An app type skips the boot step, so the count falls back to 18 even though the fake would
    // still report a rewrite.
    EXPECT_EQ(test::runTask(Templates::materializeBootstrap("space_race", r, "flutter_app")), 18);
    EXPECT_EQ(skills->bootCalls.size(), 2) << "apps keep their boot";
}

TEST_F(ProjectTemplatesTest, AMissingTemplateIsLoggedAndSkipped)
{
    // Listed in a tier but given no text, so loading it fails; the other four templates must still
    // be written.
    skills->tiers.append({"ui", kFake + "gone.dart.txt"});
    test::LogCapture logs;
    EXPECT_EQ(test::runTask(Templates::materializeBootstrap("app", project.path(), "flutter_app")), 18 + 4);
    EXPECT_TRUE(logs.contains("FlutterProjectTemplateHelper: skip " + kFake + "gone.dart.txt — "));
}

TEST_F(ProjectTemplatesTest, PackagesRepairAndSignInHelpers)
{
    const QString r = project.path();
    // An empty project has no vendored packages, which already counts as needing repair.
    EXPECT_TRUE(Templates::vendoredPackagesNeedRepair(r));
    EXPECT_EQ(test::runTask(Templates::materializeVendoredPackages(r)), 18);
    EXPECT_FALSE(Templates::vendoredPackagesNeedRepair(r));
    // Overwrites one file that was just written, to show that its content is examined and not just
    // its presence.
    ASSERT_TRUE(test::writeTestFile(r + "/packages/get_storage/lib/src/storage/html.dart", "import \"dart:html\";\n"));
    EXPECT_TRUE(Templates::vendoredPackagesNeedRepair(r)) << "the old browser library asks for repair";

    EXPECT_EQ(test::runTask(Templates::materializeLoginHelpers("shop", r)), 4);
    EXPECT_TRUE(readTemplateTestFile(r + "/lib/utils/helper/google_sign_in_helper.dart")
                    .contains("package:shop/utils/helper/google_oauth_client_id.dart"));
    // The four helpers are there now, so a second run writes none.
    EXPECT_EQ(test::runTask(Templates::materializeLoginHelpers("shop", r)), 0);
}

TEST(ProjectTemplateRulesTest, PathsAndReplacementsFollowTheTable)
{
    // The part after "/templates/" decides. hook/, tool/ and test/ stay at the project root, other
    // Dart files go below lib/, and the .txt ending is dropped. A Python file outside tool/ has no
    // place, nor has an asset outside a templates folder.
    const struct {
        QString asset;
        std::optional<QString> path;
    } paths[] = {
        {"assets/skills/x/templates/hook/build.dart.txt", QString("hook/build.dart")},
        {"assets/skills/x/templates/tool/author_glb.py.txt", QString("tool/author_glb.py")},
        {"assets/skills/x/templates/view/a.dart.txt", QString("lib/view/a.dart")},
        {"assets/skills/x/templates/test/a_test.dart.txt", QString("test/a_test.dart")},
        {"assets/skills/x/templates/other.py.txt", std::nullopt},
        {"assets/skills/x/view/a.dart.txt", std::nullopt},
    };
    for (const auto &p : paths)
        EXPECT_EQ(Templates::_diskPathForTemplateAsset(p.asset), p.path) << p.asset.toStdString();

    // A file is replaced when it shows the mark of an old scaffold and lacks that of a newer one:
    // RequestModel alone is replaced, but not once it has withAuth. The path counts too, so the
    // same fromSeed text is replaced in test/widget_test.dart and kept in lib/other.dart.
    const struct {
        QString existing;
        QString path;
        bool replace;
    } rules[] = {
        {"class RequestModel {}", "lib/remote/request.dart", true},
        {"class RequestModel { void withAuth() {} }", "lib/remote/request.dart", false},
        {"class FirstView { Icons.videogame_asset }", "lib/view/first_view.dart", true},
        {"class FirstView { Icons.videogame_asset FirstViewBackgroundWidget }", "lib/view/first_view.dart", false},
        {"Retry scene CircularProgressIndicator", "lib/view/home_view.dart", true},
        {"backgroundColor: CustomColors.white", "lib/view/loading/loading_view.dart", true},
        {"colorScheme: .fromSeed", "test/widget_test.dart", true},
        {"colorScheme: .fromSeed", "lib/other.dart", false},
    };
    for (const auto &rule : rules)
        EXPECT_EQ(Templates::shouldReplaceExistingScaffoldFile(rule.existing, rule.path), rule.replace)
            << rule.path.toStdString();
}

} // namespace
} // namespace orvane
