/*
 * Judges whether a Flutter 3D game has authored models, a sky and working controls, by searching
 * source text for patterns and looking at files under the project root. Control enters at
 * reviewFlutter3dWorld, which derives booleans from the code and the disk, turns them into
 * findings, and passes the same output list on to the mesh, playfield and vehicle checks. Two
 * texts run through it: the Dart code, and `script`, the Python generator source taken from that
 * code and from tool/author_glb.py. The script is matched as text and not run, so a size the
 * patterns can't read stays unknown. A blank root turns off the disk checks while the text checks
 * still run.
 */
#include "app/design/ai_design_craft_helper.h"

#include "app/core/utf8_text_file.h"
#include "app/design/ai_design_craft_open_names.h"
#include "app/design/ai_design_craft_patterns.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <functional>

namespace orvane {
namespace {

using P = AiDesignCraftPatterns;

// 50 × 1024 = 51200 bytes, the 50 KB that the finding texts quote. The comparison is inclusive: a
// file of 51200 bytes is ready, one of 51199 is not.
constexpr qint64 kReadyModelBytes = 51200;
constexpr double kThinPartLimit = 0.12;
// Least acceptable value for the larger side of the authored world, in the script's own units.
// reviewAuthoredPlayfieldComplete asks about prop coverage only once this is met.
constexpr double kMinWorldSpan = 32;
// Project trees are the user's; a deeper tree is not a real project layout.
constexpr int kMaxTreeDepth = 64;

// Relative to the project root, with a forward slash. list3dSpritePython compares it for exact
// equality with paths built by walk3dTree, so both must keep the same spelling and separator.
const QString kAuthorScriptPath = QStringLiteral("tool/author_glb.py");

// Severity comes first here but third in the struct, after area and message. The struct is filled
// by position, and as its text members are built from QStrings a swap would still compile, so keep
// the two orders in mind when adding a field.
AiDesignCraftFinding worldFinding(const char *severity, const char *area, const QString &message,
                                  const QString &fix = QString(), const QString &path = QString())
{
    return AiDesignCraftFinding{QLatin1String(area), message, QLatin1String(severity), fix, path};
}

// Depth-first, by name, links neither listed nor followed; each sub-folder
// is entered where its parent lists it. `relative` is "" for `root` itself.
void walk3dTree(const QString &root, const QString &relative, const QStringList &skipped,
                const std::function<void(const QString &)> &onFile, int depth = 0)
{
    // The starting folder is depth 0, so folders at depths 0 to 64 are listed and one at depth 65
    // is dropped with everything below it. The caller gets a shorter list and no error.
    if (depth > kMaxTreeDepth)
        return;
    const QString folder = relative.isEmpty() ? root : root + QLatin1Char('/') + relative;
    // Hidden entries are requested, so dot folders are walked unless the caller skips them by
    // name. Leaving out links also stops a link to a parent folder from turning the recursion into
    // a cycle. Sorting by name keeps the path that a finding quotes as "first" stable between
    // runs.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString path = relative.isEmpty() ? entry.fileName() : relative + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            // The bare folder name is compared, not the path, so a skipped name is skipped at
            // every depth: with "build" in the list, "lib/build" is left out as well.
            if (!skipped.contains(entry.fileName()))
                walk3dTree(root, path, skipped, onFile, depth + 1);
        } else {
            onFile(path);
        }
    }
}

// Case-sensitive. Callers that want ".PNG" to match ".png" lower the text before passing it in.
bool endsWithAny(const QString &text, std::initializer_list<const char *> endings)
{
    for (const char *ending : endings) {
        if (text.endsWith(QLatin1String(ending)))
            return true;
    }
    return false;
}

// An empty root has to fail here, otherwise the joined path would start with "/" and probe the
// file system root. A folder of that name also counts as existing.
bool fileUnder(const QString &root, const QString &relative)
{
    return !root.isEmpty() && QFileInfo::exists(root + QLatin1Char('/') + relative);
}

std::optional<double> plainNumber(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

// The result keeps the order in which the checks run. `combined` is read only when `dart` is
// blank, so Python or Markdown that sits in `combined` alone goes unseen when Dart text is given.
// The checks don't exclude each other, and one project can collect several findings about the same
// missing models.
QList<AiDesignCraftFinding> AiDesignCraftHelper::reviewFlutter3dWorld(const QString &combined, const QString &dart,
                                                                      const QString &rawRoot, const QString &entryPath)
{
    static const QRegularExpression authoredLoadPattern(QStringLiteral(R"(loadScene|fromGlbAsset|\.glb|\.gltf|\.fscene)"));
    static const QRegularExpression primitivePattern(QStringLiteral(
        R"(CuboidGeometry|SphereGeometry|CylinderGeometry|name:\s*'(gravel_|road_|asphalt_|car_|hull|barn_|pine_|field_floor))"));
    static const QRegularExpression toyKitPattern =
        P::caseless(QStringLiteral(R"(\b)") + QLatin1String(AiDesignCraftOpenNames::toyKit) + QStringLiteral(R"(\b)"));
    static const QRegularExpression wheelNodes = P::caseless(QStringLiteral(R"(getChildByName\([^)]*(wheel|tire|tyre|rim))"));
    static const QRegularExpression steering = P::caseless(QStringLiteral("steer(ing|Angle|Yaw|Input|Dir)?"));
    // Looks for a wheel word, then an axisAngle call within 160 characters, then a negative
    // literal starting with 0 within 90 more and before any semicolon. `wheel.rotation =
    // Quaternion.axisAngle(up, -0.4)` matches; an angle taken from a variable does not.
    static const QRegularExpression constantWheelYaw =
        P::caseless(QStringLiteral(R"((wheel|tire|tyre).{0,160}axisAngle\([^;]{0,90}-\s*0\.\d)"));
    static const QRegularExpression fixedCamera(QStringLiteral(R"(SceneView\s*\([^)]*camera\s*:)"));

    Findings out;
    const QString root = rawRoot.trimmed();
    const QString code = dart.trimmed().isEmpty() ? combined : dart;
    const bool authoredLoad = P::matches(authoredLoadPattern, code);
    const bool primitive = P::matches(primitivePattern, code);
    const bool toyKit = P::matches(toyKitPattern, code);
    // A named mesh helper or buildHull( is enough by itself. The cylinder and cuboid pair counts
    // only while no authored model is loaded, so a scene that loads a glTF may still use both
    // shapes for small parts.
    const bool loftedHero = code.contains(QLatin1String("CarMeshHelper")) || code.contains(QLatin1String("RaceCarMeshHelper")) ||
                            code.contains(QLatin1String("buildHull(")) || code.contains(QLatin1String("CityMeshHelper")) ||
                            (code.contains(QLatin1String("CylinderGeometry")) && code.contains(QLatin1String("CuboidGeometry")) &&
                             !authoredLoad);
    // RibbonGeometry needs the word asphalt beside it and no loadScene, while RaceWorldHelper
    // alone decides the matter. This flag ignores the other load calls that authoredLoadPattern
    // accepts.
    const bool proceduralTrack =
        code.contains(QLatin1String("RaceWorldHelper")) ||
        (code.contains(QLatin1String("buildTrack(")) && code.contains(QLatin1String("CuboidGeometry"))) ||
        (code.contains(QLatin1String("RibbonGeometry")) && code.contains(QLatin1String("asphalt")) &&
         !code.contains(QLatin1String("loadScene")));
    // Markers of Python generator text inside the reviewed code. They decide whether that code is
    // itself searched as a script.
    const bool codeAuthors = code.contains(QLatin1String("def build_world")) || code.contains(QLatin1String("box('")) ||
                             code.contains(QLatin1String("box(\""));
    // The script on disk is appended to the one in the code, not put in its place. The later
    // script checks therefore see both, and a marker found in either one satisfies them.
    QString script = codeAuthors ? code : QString();
    if (fileUnder(root, kAuthorScriptPath)) {
        if (const std::optional<QString> text = readUtf8TextFile(root + QLatin1Char('/') + kAuthorScriptPath))
            script += QLatin1Char('\n') + *text;
    }
    // Requires a regular file of at least kReadyModelBytes, so a tiny placeholder .glb doesn't
    // pass. With no root the answer is false, which makes modelsReady false for every review that
    // has only text to go on.
    const auto readyModel = [&](const char *path) {
        if (root.isEmpty())
            return false;
        const QFileInfo info(root + QLatin1Char('/') + QLatin1String(path));
        return info.isFile() && info.size() >= kReadyModelBytes;
    };
    const bool modelsReady = readyModel("assets/models/hero.glb") && readyModel("assets/models/world.glb");
    const QStringList assets = root.isEmpty() ? QStringList() : list3dAssets(root);
    bool hasModelAsset = false;
    bool hasSkyAsset = false;
    for (const QString &asset : assets) {
        hasModelAsset = hasModelAsset || endsWithAny(asset, {".glb", ".gltf", ".fscene"});
        hasSkyAsset = hasSkyAsset || endsWithAny(asset, {".hdr", ".exr"});
    }
    // Broad on purpose of scope: any single sign of 3D work, in code or on disk, turns on the sky,
    // menu, kit and camera checks. A project with none of these signs isn't asked for them.
    const bool worldWork = proceduralTrack || authoredLoad || modelsReady || hasModelAsset || primitive || loftedHero;
    // The same three markers as codeAuthors, but searched in the joined script, so a generator
    // that exists only on disk counts too.
    const bool authoredWorld = script.contains(QLatin1String("def build_world")) || script.contains(QLatin1String("box('")) ||
                               script.contains(QLatin1String("box(\""));

    // Primitives are accepted only when the code loads an authored model and both model files are
    // ready. A load call that points at missing or undersized files still ends in this finding.
    if (primitive && (!authoredLoad || !modelsReady)) {
        out.append(worldFinding(
            "error", "3D world",
            QStringLiteral("Do not ship a PS1 primitive playfield — 3D Game needs authored glTF hero+world (loadScene / fromGlbAsset)"),
            QStringLiteral("Author hero.glb + world.glb into assets/models/ and sky.hdr into assets/env/ (mutate "
                           "tool/author_glb.py, run python3, then loadScene / buildAuthoredWorld)"),
            entryPath));
    }
    if (loftedHero) {
        out.append(worldFinding("error", "3D world",
                                QStringLiteral("Lofted CarMeshHelper / RaceCarMeshHelper / box-car hulls cannot be the 3D hero — "
                                               "loadScene assets/models/hero.glb (original authored mesh)")));
    }
    if (proceduralTrack) {
        out.append(worldFinding("error", "3D world",
                                QStringLiteral("Procedural CuboidGeometry tracks fail the visual bar — load an authored world glTF as world.glb")));
    }
    if (toyKit && authoredLoad) {
        out.append(worldFinding("error", "3D kit",
                                QLatin1String(AiDesignCraftOpenNames::toyKit) +
                                    QStringLiteral("-toy meshes fail the visual bar — use mid-poly PBR heroes")));
    }
    // The presence of DESIGN.md is what makes unfinished models an error here, even when the code
    // shows no sign of 3D work at all.
    if (fileUnder(root, QStringLiteral("DESIGN.md")) && !modelsReady) {
        out.append(worldFinding(
            "error", "3D playfield complete",
            QStringLiteral("This turn asked for a real 3D game — do not leave the stock Sign In / empty SceneView. Author "
                           "hero.glb + world.glb (each ≥50 KB), loadScene, and replace leftover scaffold chrome"),
            QStringLiteral("Mutate tool/author_glb.py, run python3 tool/author_glb.py from THIS project root (never "
                           "cursor_sidecar), then wire HomeView"),
            QStringLiteral("assets/models/")));
    }
    if (code.contains(QLatin1String("GradientSkySource")) && worldWork) {
        out.append(worldFinding("error", "3D sky",
                                QStringLiteral("Product sky must be an HDRI (scene.loadEnvironment) — GradientSkySource is only "
                                               "the pre-genre placeholder, not an arcade-racer sky")));
    }
    if (worldWork && code.contains(QLatin1String("ListTile"))) {
        out.append(worldFinding(
            "warning", "3D menus",
            QStringLiteral("ListTile is mobile-app chrome — hub/garage/career menus must be game screens over the live scene "
                           "(turntable + carousel + angular buttons), not settings lists"),
            QStringLiteral("Rebuild the menu as a game screen: keep SceneView alive, swap rides with a horizontal carousel, "
                           "stats as animated bars")));
    }
    if (!root.isEmpty()) {
        // The paths come back relative to the root. The message names up to four of them and the
        // finding points at the first, so a project with ten rasters still gets one finding.
        const QStringList rasters = list3dPlayfieldSpriteRasters(root);
        if (!rasters.isEmpty()) {
            out.append(worldFinding(
                "error", "dimension lock",
                QStringLiteral("3D Game playfield cannot be 2D PNG/WebP sprites (") + rasters.mid(0, 4).join(QStringLiteral(", ")) +
                    QStringLiteral(") — author 3D glTF via tool/author_glb.py instead of orvane_generate_image cars/cities"),
                QStringLiteral("Delete playfield rasters outside assets/logo/ and assets/textures/. Mutate tool/author_glb.py, "
                               "run it, loadScene hero.glb + world.glb"),
                rasters.first()));
        }
        const QStringList sprites = list3dSpritePython(root);
        if (!sprites.isEmpty()) {
            out.append(worldFinding(
                "error", "dimension lock",
                QStringLiteral("3D Game must not author cars/heroes as 2D PNG via Python (") +
                    sprites.mid(0, 3).join(QStringLiteral(", ")) +
                    QStringLiteral(") — that is a side-view sprite, not a SceneView mesh. Only tool/author_glb.py writing glTF is allowed"),
                QStringLiteral("Delete the PNG writer. Stamp Identity DNA into tool/author_glb.py, run python3 "
                               "tool/author_glb.py, loadScene hero.glb + world.glb"),
                sprites.first()));
        }
        if (worldWork) {
            if (!modelsReady) {
                const bool anyModel = fileUnder(root, QStringLiteral("assets/models/hero.glb")) ||
                                      fileUnder(root, QStringLiteral("assets/models/world.glb"));
                // The first text is for a project with no model file whatsoever. The second covers
                // partial work, for example a hero.glb of 10 KB, which exists and so sets anyModel
                // but fails the size test behind modelsReady.
                out.append(
                    !anyModel && !hasModelAsset
                        ? worldFinding("error", "3D kit",
                                       QStringLiteral("Author original glTF under assets/models/ (hero.glb + world.glb — a "
                                                      "generator script you write is fine, a downloaded kit is not) — a box "
                                                      "hero on an empty plane is not a finished 3D game"),
                                       QString(), QStringLiteral("assets/models/"))
                        : worldFinding("error", "3D kit",
                                       QStringLiteral("First design turn must author original glTF under assets/models/ "
                                                      "(hero.glb + world.glb, each ≥50 KB) then loadScene — do not ship "
                                                      "RaceCarMeshHelper"),
                                       QString(), QStringLiteral("assets/models/")));
            }
            // The named sky.hdr is the expected file, yet another .hdr or .exr found among the
            // assets is accepted in its place.
            if (!fileUnder(root, QStringLiteral("assets/env/sky.hdr")) && !hasSkyAsset) {
                out.append(worldFinding("error", "3D sky", QStringLiteral("Missing assets/env/sky.hdr — product look needs an HDRI"),
                                        QString(), QStringLiteral("assets/env/sky.hdr")));
            }
        }
    }
    // Looking up a wheel node is taken as a sign that the wheels are animated. The word "steer"
    // anywhere in the code satisfies the check, since the suffixes in that pattern are optional.
    if (P::matches(wheelNodes, code) && !P::matches(steering, code)) {
        out.append(worldFinding("error", "3D wheels",
                                QStringLiteral("Wheel nodes must yaw from signed steer every frame (left AND right; 0 = "
                                               "straight) — do not bake a constant left turn"),
                                QStringLiteral("Copy vehicle_rig_helper.dart; tick rest × yaw(steer) × roll(speed)")));
    }
    if (P::matches(constantWheelYaw, code) && !code.contains(QLatin1String("VehicleRigHelper"))) {
        out.append(worldFinding("error", "3D wheels",
                                QStringLiteral("Wheels use a constant left yaw — vehicle play requires signed steer from the "
                                               "same input that turns the car")));
    }
    // The two groups reduce to this: onKeyEvent triggers the check alone, while LogicalKeyboardKey
    // needs a SceneView beside it. Either HardwareKeyboard or bindKeyboard in the code then
    // silences it.
    if ((code.contains(QLatin1String("onKeyEvent")) || code.contains(QLatin1String("LogicalKeyboardKey"))) &&
        (code.contains(QLatin1String("SceneView")) || code.contains(QLatin1String("onKeyEvent"))) &&
        !code.contains(QLatin1String("HardwareKeyboard")) && !code.contains(QLatin1String("bindKeyboard"))) {
        out.append(worldFinding("error", "3D play input",
                                QStringLiteral("Design WebView keys never reach Focus.onKeyEvent — 3D play must use "
                                               "HardwareKeyboard.addHandler so arrows / WASD / actions work in the in-app preview"),
                                QStringLiteral("Keep bindKeyboard / unbindKeyboard; do not listen only via Focus(onKeyEvent:)")));
    }
    // Called without a condition because both callees return early by themselves: the first when
    // the script defines none of the known functions, the second when there is neither world work
    // nor an authored world.
    review3dMeshIntegrity(script, out);
    reviewAuthoredPlayfieldComplete(code, script, root, worldWork, authoredWorld, out);
    // fixedCamera wants a `camera:` argument before the first closing parenthesis after
    // SceneView(. Passing a camera is accepted as soon as cameraRezerer appears in the code.
    if (worldWork && code.contains(QLatin1String("SceneView")) && P::matches(fixedCamera, code) &&
        !code.contains(QLatin1String("cameraRezerer"))) {
        out.append(worldFinding("warning", "3D camera",
                                QStringLiteral("Play camera must update every frame via cameraRezerer — a frozen "
                                               "PerspectiveCamera is a showroom, not a playfield")));
    }
    reviewVehicleDrive(code, out);
    return out;
}

// Reads the generator as text and reports at most one finding for each of three problems: uncapped
// cylinders, thin named boxes and a missing THEME_ID. A script with no build_hero, build_world or
// cylinder definition is taken to be something else and is left alone.
void AiDesignCraftHelper::review3dMeshIntegrity(const QString &script, Findings &out)
{
    static const QRegularExpression cap = P::caseless(QStringLiteral(R"(\bcap\b)"));
    static const QRegularExpression sizedBox(QStringLiteral(
        R"(box\(\s*['"]([^'"]+)['"]\s*,\s*\(\s*([0-9.]+)\s*,\s*([0-9.]+)\s*,\s*([0-9.]+))"));
    const QString path = kAuthorScriptPath;
    if (!script.contains(QLatin1String("def build_hero")) && !script.contains(QLatin1String("def build_world")) &&
        !script.contains(QLatin1String("def cylinder")))
        return;
    // The optional is tested first, so a script without a cylinder function gives no finding. The
    // whole word is wanted: `cap` matches, but `caps` and `end_cap` do not, as letters and
    // underscores continue the word.
    if (const std::optional<QString> body = pythonFunctionBody(script); body && !P::matches(cap, *body)) {
        out.append(worldFinding("error", "3D mesh integrity",
                                QStringLiteral("Cylinders are open tubes — wheels read as floating C-shaped arcs. Close every "
                                               "cylinder with end caps"),
                                QStringLiteral("Keep the capped cylinder() in tool/author_glb.py. Do not replace wheels with "
                                               "open arcs or paper rings"),
                                path));
    }
    static const char *const thinParts[] = {"window", "glass", "sign", "stripe", "decal", "panel"};
    // sizedBox matches boxes whose three sizes are written as plain numbers, so boxes sized by
    // variables pass by unjudged. For box('shop_window', (1.2, 0.9, 0.02)) the name contains
    // "window" and 0.02 is under 0.12, which gives the finding. A solid part such as 'wall' is not
    // measured.
    QRegularExpressionMatchIterator boxes = sizedBox.globalMatch(script);
    while (boxes.hasNext()) {
        const QRegularExpressionMatch box = boxes.next();
        const QString name = box.captured(1).toLower();
        bool thinName = false;
        for (const char *part : thinParts)
            thinName = thinName || name.contains(QLatin1String(part));
        if (!thinName)
            continue;
        bool thin = false;
        // Groups 2 to 4 are the three sizes. Text that matches the digits-and-dots pattern but
        // isn't a number falls back to 1, which counts as thick.
        for (int group = 2; group <= 4; ++group)
            thin = thin || plainNumber(box.captured(group)).value_or(1) < kThinPartLimit;
        if (!thin)
            continue;
        out.append(worldFinding("error", "3D mesh integrity",
                                QLatin1Char('`') + name +
                                    QStringLiteral("` is a paper-thin quad — it z-fights and reads as a floating plane. "
                                                   "Minimum thickness is 0.16, and windows sit proud of the wall by a gap"),
                                QStringLiteral("Use the recessed/proud window helper in tool/author_glb.py. Do not paste a "
                                               "0.02 slab onto a coplanar face"),
                                path));
        // One example is enough for the report; without the break a script with many windows would
        // repeat the same advice for each one.
        break;
    }
    if ((script.contains(QLatin1String("def build_hero")) || script.contains(QLatin1String("def build_world"))) &&
        !script.contains(QLatin1String("THEME_ID"))) {
        out.append(worldFinding("error", "3D mesh integrity",
                                QStringLiteral("author_glb.py has no THEME_ID — every title will share the same hero, world, "
                                               "and sky. Stamp Identity DNA (HERO_KIND, WORLD_KIND, SKY_ZENITH, THEME_ID) for "
                                               "this project id"),
                                QStringLiteral("Keep the Identity DNA block. Do not delete HERO_KIND / WORLD_KIND / THEME_ID "
                                               "and rebuild a generic brown box kit"),
                                path));
    }
}

// Finds `def cylinder(` and no other function, whatever the general name suggests. Returns nullopt
// when it isn't there, which the caller must keep apart from a body that lacks caps.
std::optional<QString> AiDesignCraftHelper::pythonFunctionBody(const QString &script)
{
    static const QRegularExpression cylinderStart(QStringLiteral(R"(def cylinder\()"));
    const QRegularExpressionMatch start = cylinderStart.match(script);
    if (!start.hasMatch())
        return std::nullopt;
    // The body ends at the next `def` that starts a line. Indented inner functions therefore stay
    // inside it, and when no later definition exists the length of -1 takes everything to the end
    // of the script.
    const qsizetype next = script.indexOf(QLatin1String("\ndef "), start.capturedEnd());
    return script.mid(start.capturedStart(), next < 0 ? -1 : next - start.capturedStart());
}

// Works in two halves. The first measures the script and needs an authored world; the second looks
// for the tiling helper in the Dart text and also runs when there is only world work.
void AiDesignCraftHelper::reviewAuthoredPlayfieldComplete(const QString &code, const QString &script,
                                                          const QString &root, bool worldWork, bool authoredWorld,
                                                          Findings &out)
{
    if (!worldWork && !authoredWorld)
        return;
    const QString path = kAuthorScriptPath;
    if (authoredWorld) {
        if (!authorGlbHasFloor(script)) {
            out.append(worldFinding("error", "3D playfield complete",
                                    QStringLiteral("Authored world has no floor — the hero is floating on sky. Keep a "
                                                   "continuous ground / floor under the hero"),
                                    QStringLiteral("Add a floor box in tool/author_glb.py build_world and keep "
                                                   "WorldLoopHelper.attach so the camera never frames void"),
                                    path));
        }
        // A missing span means that no size could be read, and that is not reported as a small
        // world. Otherwise the larger side decides: 24 by 40 passes the limit of 32 and goes on to
        // the prop check, while 24 by 30 is reported as too small.
        if (const std::optional<std::pair<double, double>> span = authorGlbWorldSpan(script)) {
            const double largest = std::max(span->first, span->second);
            if (largest < kMinWorldSpan) {
                out.append(worldFinding("error", "3D playfield complete",
                                        QStringLiteral("Playfield span is ") + QString::number(largest, 'f', 0) +
                                            QStringLiteral(" units — too small for WorldLoopHelper to tile, so the camera "
                                                           "frames an unfinished slab"),
                                        QStringLiteral("Scale the authored floor in tool/author_glb.py (≥32) and keep "
                                                       "WorldLoopHelper.attach"),
                                        path));
            } else if (!authorGlbDecorCoversPeriod(script, largest)) {
                out.append(worldFinding("error", "3D playfield complete",
                                        QStringLiteral("World props stop before the playfield does — the camera sees an "
                                                       "unfinished strip then void"),
                                        QStringLiteral("Loop props across the full world period in tool/author_glb.py"),
                                        path));
            }
        }
    }
    const QString sceneHelper = QStringLiteral("lib/utils/helper/scene_view_helper.dart");
    const QString loopHelper = QStringLiteral("lib/utils/helper/world_loop_helper.dart");
    QString loopText = code;
    // Helper files from the project are added to the reviewed code, so the two names searched for
    // below may come from different files. With an empty root fileUnder fails for both and the
    // code stands alone.
    for (const QString &helper : {sceneHelper, loopHelper}) {
        if (!fileUnder(root, helper))
            continue;
        if (const std::optional<QString> text = readUtf8TextFile(root + QLatin1Char('/') + helper))
            loopText = *text + QLatin1Char('\n') + loopText;
    }
    // Tiling is demanded only of projects that show the scaffold for it: either the code calls
    // buildAuthoredWorld, or at least one helper file exists. Other 3D projects leave here without
    // a finding.
    if (!code.contains(QLatin1String("buildAuthoredWorld")) &&
        (root.isEmpty() || (!fileUnder(root, sceneHelper) && !fileUnder(root, loopHelper))))
        return;
    if (loopText.contains(QLatin1String("WorldLoopHelper")) && loopText.contains(QLatin1String("spawnWorldTile")))
        return;
    out.append(worldFinding("error", "3D playfield complete",
                            QStringLiteral("The playfield must tile via WorldLoopHelper so the camera never frames an "
                                           "unfinished edge"),
                            QStringLiteral("Keep WorldLoopHelper.attach(spawnWorldTile: …) after loadScene on the authored "
                                           "world — wrap with wrapX / wrapZ. Do not ship a finite slab"),
                            sceneHelper));
}

// Takes the largest first and third sizes over all matching boxes, so x and z may come from
// different boxes. With SPAN = 64 and box('floor', (SPAN, 0.4, 48)) the result is 64 and 48. The
// middle size is height and is not used.
std::optional<std::pair<double, double>> AiDesignCraftHelper::authorGlbWorldSpan(const QString &script)
{
    static const QRegularExpression spanBox(QStringLiteral(R"(box\(['"][^'"]+['"]\s*,\s*\(\s*([^,]+)\s*,\s*([^,]+)\s*,\s*([^)]+))"));
    double x = 0;
    double z = 0;
    QRegularExpressionMatchIterator it = spanBox.globalMatch(script);
    while (it.hasNext()) {
        const QRegularExpressionMatch box = it.next();
        // A size that can't be resolved counts as 0 and so can't raise the maximum. If that holds
        // for both axes in every box, the result below is nullopt and not a world of size zero.
        x = std::max(x, authorGlbNamedFloat(script, box.captured(1)).value_or(0));
        z = std::max(z, authorGlbNamedFloat(script, box.captured(3)).value_or(0));
    }
    if (x == 0 && z == 0)
        return std::nullopt;
    return std::make_pair(x, z);
}

// Resolves a size token: a literal is returned directly, and a name is looked up through the first
// place where it is followed by `=` and an unsigned number. Anything else gives nullopt.
std::optional<double> AiDesignCraftHelper::authorGlbNamedFloat(const QString &script, const QString &token)
{
    const QString trimmed = token.trimmed();
    if (const std::optional<double> value = plainNumber(trimmed))
        return value;
    if (trimmed.isEmpty())
        return std::nullopt;
    // The token is raw script text and may hold characters such as * or (, so it is escaped to be
    // matched literally and not read as part of the pattern.
    const QRegularExpression assignment(QRegularExpression::escape(trimmed) +
                                        QStringLiteral(R"(\s*=\s*([0-9]+(?:\.[0-9]+)?))"));
    const QRegularExpressionMatch match = assignment.match(script);
    if (!match.hasMatch())
        return std::nullopt;
    return plainNumber(match.captured(1));
}

// Compares the bounds written in range(a, b) loops with the world's half-width, allowing a 20
// percent shortfall. For a period of 64 the needed reach is 64 / 2 × 0.8 = 25.6, so range(-24, 25)
// fails with 25 and range(-26, 27) passes with 27. The bounds are used as written, without any
// factor from the loop body.
bool AiDesignCraftHelper::authorGlbDecorCoversPeriod(const QString &script, double period)
{
    static const QRegularExpression rangeLoop(QStringLiteral(R"(for\s+\w+\s+in\s+range\(\s*(-?\d+)\s*,\s*(-?\d+))"));
    if (period <= 0)
        return true;
    QRegularExpressionMatchIterator it = rangeLoop.globalMatch(script);
    // No loop with two literal bounds means there is nothing to measure, and that counts as
    // covered. This must be asked before the iterator is advanced.
    if (!it.hasNext())
        return true;
    double reach = 0;
    while (it.hasNext()) {
        const QRegularExpressionMatch loop = it.next();
        for (int group = 1; group <= 2; ++group)
            reach = std::max(reach, std::abs(plainNumber(loop.captured(group)).value_or(0)));
    }
    return reach >= period / 2 * 0.8;
}

// The closing quote is part of the search, so the name must match in full: box('floor') is found
// for "floor" but box('floor_tile') is not. Both Python quote styles are tried.
bool AiDesignCraftHelper::authorGlbBoxCall(const QString &script, const QString &name)
{
    return script.contains(QStringLiteral("box('") + name + QLatin1Char('\'')) ||
           script.contains(QStringLiteral("box(\"") + name + QLatin1Char('"'));
}

// One box with any of these names is enough. The names are compared in lower case as they stand,
// so a new kind of ground has to be added to this list before it is recognised.
bool AiDesignCraftHelper::authorGlbHasFloor(const QString &script)
{
    static const char *const floors[] = {"ground", "floor", "arena", "ring",  "terrain", "platform", "cover",
                                         "road",   "dirt",  "pad",   "deck",  "hangar",  "water"};
    for (const char *name : floors) {
        if (authorGlbBoxCall(script, QLatin1String(name)))
            return true;
    }
    return false;
}

// Needs `_yaw` together with RaceArcade or math.cos before it judges anything, which keeps it away
// from code that merely has a yaw. Direction and steer rate are checked separately, so both
// findings can appear.
void AiDesignCraftHelper::reviewVehicleDrive(const QString &code, Findings &out)
{
    static const QRegularExpression backward(
        QStringLiteral(R"(-\s*math\.cos\(\s*_yaw\s*\)|math\.cos\(\s*_yaw\s*\)\s*\*\s*-|-\s*math\.sin\(\s*_yaw\s*\))"));
    // The word boundary after pi matters: `_yaw + math.pi` is a half-turn, while `_yaw + pitch`
    // must not match.
    static const QRegularExpression halfTurn(QStringLiteral(R"(_yaw\s*\+\s*(?:math\.pi|pi)\b)"));
    static const QRegularExpression steerRate(QStringLiteral(R"(steer\s*\*\s*(\d+(?:\.\d+)?))"));
    if (!code.contains(QLatin1String("_yaw")) ||
        (!code.contains(QLatin1String("RaceArcade")) && !code.contains(QLatin1String("math.cos"))))
        return;
    const QString path = QStringLiteral("lib/utils/helper/race_arcade_helper.dart");
    if (P::matches(backward, code) || P::matches(halfTurn, code)) {
        out.append(worldFinding("error", "3D vehicle drive",
                                QStringLiteral("The car integrates backward or adds a half-turn on top of chassisFacingYaw — "
                                               "the hood must lead +velocity"),
                                QStringLiteral("Copy RaceArcadeHelper: +sin / +cos and `_yaw + chassisFacingYaw` only. Do not "
                                               "negate forward and do not add math.pi"),
                                path));
    }
    // Looks at each number that multiplies steer and stops at the first of 1.0 or more. `steer *
    // 2.4` is reported, `steer * 0.9` passes, and `steer * rate` isn't matched because the factor
    // is no literal.
    QRegularExpressionMatchIterator it = steerRate.globalMatch(code);
    while (it.hasNext()) {
        if (plainNumber(it.next().captured(1)).value_or(0) >= 1.0) {
            out.append(worldFinding("error", "3D vehicle drive",
                                    QStringLiteral("Steer rate is too high — the car snaps instead of turning"),
                                    QStringLiteral("Keep RaceArcadeHelper turnRate (under 1 rad/s) and gas from rest"), path));
            break;
        }
    }
}

// Returns root-relative paths in their original case, or an empty list when the root is no folder.
// The skipped names are build output, tooling and platform folders, whose images are not playfield
// art.
QStringList AiDesignCraftHelper::list3dPlayfieldSpriteRasters(const QString &root)
{
    QStringList out;
    if (!QFileInfo(root).isDir())
        return out;
    static const QStringList skipped = {QStringLiteral("node_modules"), QStringLiteral(".git"),  QStringLiteral(".dart_tool"),
                                        QStringLiteral("build"),        QStringLiteral("ios"),   QStringLiteral("android"),
                                        QStringLiteral("macos"),        QStringLiteral("windows"), QStringLiteral("linux")};
    walk3dTree(root, QString(), skipped, [&](const QString &path) {
        const QString lower = path.toLower();
        // The prefix tests depend on walk3dTree giving paths relative to the root without a
        // leading slash. Matching is done on the lowered copy, so "Assets/Logo/A.PNG" is excluded
        // like its lower-case form.
        if (endsWithAny(lower, {".png", ".webp", ".jpg", ".jpeg"}) && !lower.startsWith(QLatin1String("assets/logo/")) &&
            !lower.startsWith(QLatin1String("assets/textures/")))
            out.append(path);
    });
    return out;
}

// Works in two passes: first it gathers Python files by name, then it reads each one and keeps
// those that match an image-writing pattern. The three script folders are walked in full.
QStringList AiDesignCraftHelper::list3dSpritePython(const QString &root)
{
    static const QRegularExpression spritePython = P::caseless(QStringLiteral(
        R"(from\s+PIL|import\s+PIL|import\s+pillow|ImageDraw|Image\.save\s*\(|matplotlib|cv2\.imwrite|\.save\s*\([^)]*\.png)"));
    QStringList candidates;
    const auto collect = [&](const QString &path) {
        if (path.toLower().endsWith(QLatin1String(".py")))
            candidates.append(path);
    };
    for (const char *folder : {"tool", "scripts", "python"}) {
        if (QFileInfo(root + QLatin1Char('/') + QLatin1String(folder)).isDir())
            walk3dTree(root, QLatin1String(folder), {}, collect);
    }
    // Files directly in the root are listed without descending, so a script in some other folder
    // isn't considered and none from the three folders above is collected twice.
    for (const QFileInfo &entry : QDir(root).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name))
        collect(entry.fileName());
    QStringList out;
    for (const QString &path : candidates) {
        // The model generator is the one script allowed to build art, so it is exempt whatever it
        // imports.
        if (path == kAuthorScriptPath)
            continue;
        const std::optional<QString> text = readUtf8TextFile(root + QLatin1Char('/') + path);
        if (text && P::matches(spritePython, *text))
            out.append(path);
    }
    return out;
}

// Returns full paths, unlike the two listings above. The "assets" walk covers the first two
// folders again, so a file in assets/models appears twice; the list suits questions of presence,
// not counting.
QStringList AiDesignCraftHelper::list3dAssets(const QString &root)
{
    QStringList out;
    for (const char *folder : {"assets/models", "assets/env", "assets"}) {
        const QString base = root + QLatin1Char('/') + QLatin1String(folder);
        if (!QFileInfo(base).isDir())
            continue;
        walk3dTree(base, QString(), {}, [&](const QString &path) {
            const QString full = base + QLatin1Char('/') + path;
            if (endsWithAny(full.toLower(), {".glb", ".gltf", ".fscene", ".hdr", ".exr"}))
                out.append(full);
        });
    }
    return out;
}

} // namespace orvane
