/*
 * Feeds short Dart and Python snippets, and throwaway project folders, to the 3D side of
 * AiDesignCraftHelper and compares what comes back with exact text. A finding is flattened by
 * describeFindings to "severity|topic|message|remedy|path", and whole ordered lists are compared,
 * so an extra, missing or reordered finding fails as surely as a wrong word. Two tables cover
 * rules that need only text: one for game code, one for the model-authoring script. The remaining
 * tests add files to a temporary folder step by step, so in them the order of the writes matters.
 */
#include "app/design/ai_design_craft_helper.h"
#include "tests/design/design_craft_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using orvane::test::describeFindings;
using orvane::test::writeProjectFile;

namespace {

// One table row: a label for failure output, the text to review and the complete list of findings
// it must give. An empty list is a real expectation: the text must pass without a single finding.
struct WorldCase {
    const char *name;
    QString code;
    QStringList expected;
};

// Runs the 3D rules on one text and returns the flattened findings. The text goes in as both of
// the first two arguments, so a rule sees it whichever one it reads. With the default empty root
// the file checks stay quiet: loadScene() alone draws model and sky errors in FilesOnDisk, but
// none in the tables.
QStringList reviewWorld(const QString &code, const QString &root = QString())
{
    return describeFindings(AiDesignCraftHelper::reviewFlutter3dWorld(code, code, root, QStringLiteral("lib/view/")));
}

// Shared by the two drive rows of CodeRules, because a negated cosine and an added half-turn give
// the same finding. A change of wording in the helper has to be copied here once, not per row.
const QString kDriveFinding = QStringLiteral(
    "error|3D vehicle drive|The car integrates backward or adds a half-turn on top of chassisFacingYaw — the hood must "
    "lead +velocity|Copy RaceArcadeHelper: +sin / +cos and `_yaw + chassisFacingYaw` only. Do not negate forward and do "
    "not add math.pi|lib/utils/helper/race_arcade_helper.dart");
// Expected for steer factors that are too large. The rows put the limit between 0.9, which passes,
// and 1, which is reported.
const QString kSteerFinding = QStringLiteral(
    "error|3D vehicle drive|Steer rate is too high — the car snaps instead of turning|Keep RaceArcadeHelper turnRate "
    "(under 1 rad/s) and gas from rest|lib/utils/helper/race_arcade_helper.dart");

// Builds the finding for a floor that is too short, with the span as the message prints it. That
// is a rounded whole number: a floor of 31.6 is expected as "32".
QString spanMessage(const char *units)
{
    // Only the number goes through QLatin1String, so units must stay plain Latin-1. The dash and
    // the ≥ sign are in the QStringLiteral parts, which hold UTF-16.
    return QStringLiteral("error|3D playfield complete|Playfield span is ") + QLatin1String(units) +
           QStringLiteral(" units — too small for WorldLoopHelper to tile, so the camera frames an unfinished slab|Scale "
                          "the authored floor in tool/author_glb.py (≥32) and keep WorldLoopHelper.attach|tool/author_glb.py");
}

} // namespace

// Rules on game code alone, without a project folder. Many rows come in pairs, one that triggers a
// rule and one that adds the word or call that silences it, so a rule that becomes too eager fails
// as well as one that stops firing.
TEST(AiDesignCraft3dTest, CodeRules)
{
    // Pairs to keep together: GradientSkySource is reported beside loadScene() but not alone; a
    // wheel node passes once steerInput appears; a fixed wheel yaw passes with VehicleRigHelper;
    // Focus(onKeyEvent:) passes with bindKeyboard. The negated cosine is reported for _yaw but not
    // for plain yaw. Factors 0.5, 1.5 and 2 in one text give a single steer finding, although two
    // of them are over the limit. Fields with nothing to say stay empty, which is why many
    // expected strings end in "||".
    const QList<WorldCase> cases = {
        {"primitive playfield", QStringLiteral("CuboidGeometry()"),
         {QStringLiteral("error|3D world|Do not ship a PS1 primitive playfield — 3D Game needs authored glTF hero+world "
                         "(loadScene / fromGlbAsset)|Author hero.glb + world.glb into assets/models/ and sky.hdr into "
                         "assets/env/ (mutate tool/author_glb.py, run python3, then loadScene / buildAuthoredWorld)|lib/view/")}},
        {"lofted hero", QStringLiteral("RaceCarMeshHelper.build()"),
         {QStringLiteral("error|3D world|Lofted CarMeshHelper / RaceCarMeshHelper / box-car hulls cannot be the 3D hero — "
                         "loadScene assets/models/hero.glb (original authored mesh)||")}},
        {"procedural track", QStringLiteral("RaceWorldHelper.attach()"),
         {QStringLiteral("error|3D world|Procedural CuboidGeometry tracks fail the visual bar — load an authored world glTF "
                         "as world.glb||")}},
        {"toy kit", QStringLiteral("loadScene('kenney/car.glb')"),
         {QStringLiteral("error|3D kit|Kenney-toy meshes fail the visual bar — use mid-poly PBR heroes||")}},
        {"gradient sky", QStringLiteral("loadScene(); GradientSkySource()"),
         {QStringLiteral("error|3D sky|Product sky must be an HDRI (scene.loadEnvironment) — GradientSkySource is only the "
                         "pre-genre placeholder, not an arcade-racer sky||")}},
        {"gradient sky without world work", QStringLiteral("GradientSkySource()"), {}},
        {"list menus", QStringLiteral("loadScene(); ListTile()"),
         {QStringLiteral("warning|3D menus|ListTile is mobile-app chrome — hub/garage/career menus must be game screens over "
                         "the live scene (turntable + carousel + angular buttons), not settings lists|Rebuild the menu as a "
                         "game screen: keep SceneView alive, swap rides with a horizontal carousel, stats as animated bars|")}},
        {"wheels without steering", QStringLiteral("getChildByName('wheel_fl')"),
         {QStringLiteral("error|3D wheels|Wheel nodes must yaw from signed steer every frame (left AND right; 0 = straight) — "
                         "do not bake a constant left turn|Copy vehicle_rig_helper.dart; tick rest × yaw(steer) × roll(speed)|")}},
        {"wheels with steering", QStringLiteral("getChildByName('wheel_fl'); steerInput"), {}},
        {"constant wheel yaw", QStringLiteral("tire.local = axisAngle(up, -0.4);"),
         {QStringLiteral("error|3D wheels|Wheels use a constant left yaw — vehicle play requires signed steer from the same "
                         "input that turns the car||")}},
        {"constant wheel yaw through the rig", QStringLiteral("tire.local = axisAngle(up, -0.4); VehicleRigHelper"), {}},
        {"focus-only keys", QStringLiteral("Focus(onKeyEvent: f)"),
         {QStringLiteral("error|3D play input|Design WebView keys never reach Focus.onKeyEvent — 3D play must use "
                         "HardwareKeyboard.addHandler so arrows / WASD / actions work in the in-app preview|Keep bindKeyboard "
                         "/ unbindKeyboard; do not listen only via Focus(onKeyEvent:)|")}},
        {"keys through bindKeyboard", QStringLiteral("Focus(onKeyEvent: f); bindKeyboard()"), {}},
        {"frozen camera", QStringLiteral("loadScene(); SceneView(camera: c)"),
         {QStringLiteral("warning|3D camera|Play camera must update every frame via cameraRezerer — a frozen "
                         "PerspectiveCamera is a showroom, not a playfield||")}},
        {"backward drive", QStringLiteral("RaceArcade; x = -math.cos(_yaw);"), {kDriveFinding}},
        {"half turn", QStringLiteral("math.cos(_yaw + math.pi)"), {kDriveFinding}},
        {"backward maths without a yaw field", QStringLiteral("RaceArcade; x = -math.cos(yaw);"), {}},
        {"gentle steering", QStringLiteral("math.cos(_yaw); steer * 0.9"), {}},
        {"steer rate of one", QStringLiteral("math.cos(_yaw); steer * 1"), {kSteerFinding}},
        {"one steer finding for two fast rates", QStringLiteral("math.cos(_yaw); steer * 0.5; steer * 1.5; steer * 2"), {kSteerFinding}},
    };
    // EXPECT_EQ does not stop the loop, so one run lists every row that differs, and the label
    // tells them apart.
    for (const WorldCase &c : cases)
        EXPECT_EQ(reviewWorld(c.code), c.expected) << c.name;
}

// Rules on the Python script that builds the models. The script text goes through the same entry
// point as Dart code, and the rules pick it up from its content, since no path to a script is
// given.
TEST(AiDesignCraft3dTest, AuthoringScriptRules)
{
    // A script that passes every rule: it has a THEME_ID and a floor 40 units long on both sides.
    // Rows that append to it therefore show only what the added lines cause.
    const QString floor = QStringLiteral("THEME_ID = 'x'\ndef build_world():\n    box('floor', (40, 0.2, 40))\n");
    // Remedy and path of the thin-window finding, split off to keep the row readable. The leading
    // "|" closes the message field, so it must stay.
    const QString paper = QStringLiteral(
        "|Use the recessed/proud window helper in tool/author_glb.py. Do not paste a 0.02 slab onto a coplanar face|tool/author_glb.py");
    // The limits, row by row. A cap in other() does not count for cylinder(), while one in its own
    // parameters does. A window 0.1 thick is reported, under its lower-cased name, and 0.12
    // passes; the 0.01 sign adds nothing. A box named 'floors' is no floor, but 'ground' is. The
    // span is the larger horizontal side: (24, 1, 12) gives 24, and (10, 1, WORLD_SIZE) passes
    // because the name is looked up as 80. On a 64-unit ground, props from -20 to 20 fall short
    // and -30 to 30 do not.
    const QList<WorldCase> cases = {
        {"a floored world", floor, {}},
        {"open cylinder", floor + QStringLiteral("def cylinder(r):\n    return ring(r)\ndef other():\n    cap = 1\n"),
         {QStringLiteral("error|3D mesh integrity|Cylinders are open tubes — wheels read as floating C-shaped arcs. Close every "
                         "cylinder with end caps|Keep the capped cylinder() in tool/author_glb.py. Do not replace wheels with "
                         "open arcs or paper rings|tool/author_glb.py")}},
        {"capped cylinder", floor + QStringLiteral("def cylinder(r, cap=True):\n    pass\n"), {}},
        {"thin window", floor + QStringLiteral("box('Window_Front', (1.2, 0.8, 0.1))\nbox('sign', (1, 1, 0.01))\n"),
         {QStringLiteral("error|3D mesh integrity|`window_front` is a paper-thin quad — it z-fights and reads as a floating "
                         "plane. Minimum thickness is 0.16, and windows sit proud of the wall by a gap") + paper}},
        {"window at the limit", floor + QStringLiteral("box('window', (1.2, 0.8, 0.12))\n"), {}},
        {"no identity", QStringLiteral("def build_hero():\n    box('floor', (40, 1, 40))\n"),
         {QStringLiteral("error|3D mesh integrity|author_glb.py has no THEME_ID — every title will share the same hero, world, "
                         "and sky. Stamp Identity DNA (HERO_KIND, WORLD_KIND, SKY_ZENITH, THEME_ID) for this project id|Keep "
                         "the Identity DNA block. Do not delete HERO_KIND / WORLD_KIND / THEME_ID and rebuild a generic brown "
                         "box kit|tool/author_glb.py")}},
        {"no floor", QStringLiteral("THEME_ID = 1\nbox('wall', (40, 2, 40))\nbox('floors', (40, 2, 40))\n"),
         {QStringLiteral("error|3D playfield complete|Authored world has no floor — the hero is floating on sky. Keep a "
                         "continuous ground / floor under the hero|Add a floor box in tool/author_glb.py build_world and keep "
                         "WorldLoopHelper.attach so the camera never frames void|tool/author_glb.py")}},
        {"span from a named size", QStringLiteral("THEME_ID = 1\nWORLD_SIZE = 80\nbox(\"ground\", (10, 1, WORLD_SIZE))\n"), {}},
        {"small span", QStringLiteral("THEME_ID = 1\nbox('ground', (24, 1, 12))\n"), {spanMessage("24")}},
        {"span just under the limit", QStringLiteral("THEME_ID = 1\nbox('ground', (31.6, 1, 12))\n"), {spanMessage("32")}},
        {"props short of the period",
         QStringLiteral("THEME_ID = 1\nbox('ground', (64, 1, 64))\nfor i in range(-20, 20):\n    box('tree', (1, 4, 1))\n"),
         {QStringLiteral("error|3D playfield complete|World props stop before the playfield does — the camera sees an "
                         "unfinished strip then void|Loop props across the full world period in tool/author_glb.py|tool/author_glb.py")}},
        {"props across the period",
         QStringLiteral("THEME_ID = 1\nbox('ground', (64, 1, 64))\nfor i in range(-30, 30):\n    box('tree', (1, 4, 1))\n"), {}},
    };
    // The floor row near the limit, 31.6, fails although its message says 32, so the comparison
    // has to use the unrounded span. Rounding first would make that row pass and break this check.
    for (const WorldCase &c : cases)
        EXPECT_EQ(reviewWorld(c.code), c.expected) << c.name;
}

// Rules that look at the project folder. The reviewed code stays the same throughout, so each
// change in the findings comes from the files written just before the call.
TEST(AiDesignCraft3dTest, FilesOnDisk)
{
    // Expected when model files exist but one of them is still too small. It differs from
    // noModels, which is for a folder with no models.
    const QString notReady = QStringLiteral(
        "error|3D kit|First design turn must author original glTF under assets/models/ (hero.glb + world.glb, each ≥50 KB) "
        "then loadScene — do not ship RaceCarMeshHelper||assets/models/");
    const QString noModels = QStringLiteral(
        "error|3D kit|Author original glTF under assets/models/ (hero.glb + world.glb — a generator script you write is "
        "fine, a downloaded kit is not) — a box hero on an empty plane is not a finished 3D game||assets/models/");
    // Missing sky, reported independently of the models: it follows either model finding in the
    // lists below.
    const QString noSky = QStringLiteral("error|3D sky|Missing assets/env/sky.hdr — product look needs an HDRI||assets/env/sky.hdr");
    // loadScene() is enough to bring in the file checks, and it triggers none of the text rules
    // itself.
    const QString code = QStringLiteral("loadScene()");

    // An existing but empty folder, unlike the empty root string used by the tables. Here both the
    // models and the sky are reported, models first.
    QTemporaryDir empty;
    EXPECT_EQ(reviewWorld(code, empty.path()), (QStringList{noModels, noSky}));

    QTemporaryDir root;
    // One byte below the limit. 50 KB is counted as 50 × 1024 = 51200 bytes, so 51199 fails while
    // the world file at exactly 51200 is large enough. The content is filler, because only the
    // size matters to this check.
    writeProjectFile(root.path(), QStringLiteral("assets/models/hero.glb"), QByteArray(51199, 'x'));
    writeProjectFile(root.path(), QStringLiteral("assets/models/world.glb"), QByteArray(51200, 'x'));
    EXPECT_EQ(reviewWorld(code, root.path()), (QStringList{notReady, noSky}));
    // Replaces the short hero with one of exactly the limit, which clears the model finding.
    writeProjectFile(root.path(), QStringLiteral("assets/models/hero.glb"), QByteArray(51200, 'x'));
    // The sky need not be called sky.hdr: another name with the .exr ending in assets/env/ also
    // satisfies the rule.
    writeProjectFile(root.path(), QStringLiteral("assets/env/studio.exr"), "x");
    EXPECT_EQ(reviewWorld(code, root.path()), QStringList());

    // Seven sprites, more than the message will name. The expected text lists car1 to car4 and
    // uses the first as the path of the finding, so the listing order matters too.
    for (int i = 1; i <= 7; ++i)
        writeProjectFile(root.path(), QStringLiteral("assets/sprites/car%1.png").arg(i), "x");
    // A logo is allowed to be a raster image. It would sort ahead of assets/sprites/, so if it
    // were counted it would show up in the names below.
    writeProjectFile(root.path(), QStringLiteral("assets/logo/icon.png"), "x");
    writeProjectFile(root.path(), QStringLiteral("assets/textures/road.jpg"), "x");
    writeProjectFile(root.path(), QStringLiteral("build/out.png"), "x");
    // Imports PIL just as make_car.py does, yet is not named below: the authoring script is exempt
    // by its path.
    writeProjectFile(root.path(), QStringLiteral("tool/author_glb.py"), "from PIL import Image\nTHEME_ID = 1\n");
    // Reported for the PIL import, whereas gen.py further down is reported for its ImageDraw call
    // without importing anything. Either sign is enough.
    writeProjectFile(root.path(), QStringLiteral("tool/sprites/make_car.py"), "from PIL import Image\n");
    // A Python file without drawing code, to show that being a script outside tool/ is not itself
    // an error.
    writeProjectFile(root.path(), QStringLiteral("scripts/ok.py"), "import os\n");
    writeProjectFile(root.path(), QStringLiteral("gen.py"), "draw = ImageDraw.Draw(im)\n");
    // The models and sky from the earlier steps are still in place, so only the two dimension-lock
    // errors remain, images before scripts. The script error takes its path from the first file it
    // names.
    EXPECT_EQ(reviewWorld(code, root.path()),
              (QStringList{
                  QStringLiteral("error|dimension lock|3D Game playfield cannot be 2D PNG/WebP sprites (assets/sprites/car1.png, "
                                 "assets/sprites/car2.png, assets/sprites/car3.png, assets/sprites/car4.png) — author 3D glTF via "
                                 "tool/author_glb.py instead of orvane_generate_image cars/cities|Delete playfield rasters outside "
                                 "assets/logo/ and assets/textures/. Mutate tool/author_glb.py, run it, loadScene hero.glb + "
                                 "world.glb|assets/sprites/car1.png"),
                  QStringLiteral("error|dimension lock|3D Game must not author cars/heroes as 2D PNG via Python "
                                 "(tool/sprites/make_car.py, gen.py) — that is a side-view sprite, not a SceneView mesh. Only "
                                 "tool/author_glb.py writing glTF is allowed|Delete the PNG writer. Stamp Identity DNA into "
                                 "tool/author_glb.py, run python3 tool/author_glb.py, loadScene hero.glb + "
                                 "world.glb|tool/sprites/make_car.py"),
              }));
}

// Takes the route through reviewProject, which gathers the texts from disk itself instead of being
// handed them. The files are chosen so that a single rule is left to fire.
TEST(AiDesignCraft3dTest, ProjectReviewOfAnAuthoredWorld)
{
    QTemporaryDir root;
    // Carries the calls the 3D rules look for, such as static resources, keyboard binding and a
    // loading state, so that the view adds no findings of its own.
    writeProjectFile(root.path(), QStringLiteral("lib/view/home_view.dart"),
                     "SceneView(); Scene.initializeStaticResources(); loadScene('assets/models/hero.glb'); "
                     "buildAuthoredWorld(); bindKeyboard(); loading\n");
    // Must add nothing to the result, although a Drawer is reported as game chrome when its text
    // is reviewed. It shows that a view file is not picked up just for being in lib/view/.
    writeProjectFile(root.path(), QStringLiteral("lib/view/unread_view.dart"), "Drawer(\n");
    writeProjectFile(root.path(), QStringLiteral("lib/utils/helper/world_loop_helper.dart"),
                     "class WorldLoopHelper { void attach({required Function spawnWorldTile}) {} }\n");
    // The one deliberate shortfall: a floor of 31.6 by 20, just under the limit. That the span
    // finding appears proves that the script was read from disk.
    writeProjectFile(root.path(), QStringLiteral("tool/author_glb.py"),
                     "THEME_ID = 'dune'\ndef build_world():\n    box('floor', (31.6, 0.2, 20))\n");
    writeProjectFile(root.path(), QStringLiteral("assets/models/hero.glb"), QByteArray(51200, 'x'));
    writeProjectFile(root.path(), QStringLiteral("assets/models/world.glb"), QByteArray(51200, 'x'));
    writeProjectFile(root.path(), QStringLiteral("assets/env/sky.hdr"), "x");
    // A single finding means the models, the sky, the view and the loop helper were all accepted.
    EXPECT_EQ(describeFindings(AiDesignCraftHelper::reviewProject(std::nullopt, root.path(), QStringLiteral("flutter_game_3d"))),
              QStringList{spanMessage("32")});

    // Without the loop helper the authored world is a finite slab.
    QFile::remove(root.path() + QStringLiteral("/lib/utils/helper/world_loop_helper.dart"));
    // Same folder, reviewed again after the helper is gone, so the added finding can only come
    // from that removal.
    const QStringList findings =
        describeFindings(AiDesignCraftHelper::reviewProject(std::nullopt, root.path(), QStringLiteral("flutter_game_3d")));
    // ASSERT rather than EXPECT, because the next check reads index 1 and a shorter list would be
    // read out of range.
    ASSERT_EQ(findings.size(), 2);
    // Only the new finding is compared in full. Its path names scene_view_helper.dart, where the
    // attach call belongs, not the helper that was removed.
    EXPECT_EQ(findings[1],
              QStringLiteral("error|3D playfield complete|The playfield must tile via WorldLoopHelper so the camera never "
                             "frames an unfinished edge|Keep WorldLoopHelper.attach(spawnWorldTile: …) after loadScene on the "
                             "authored world — wrap with wrapX / wrapZ. Do not ship a finite slab|lib/utils/helper/scene_view_helper.dart"));
}
