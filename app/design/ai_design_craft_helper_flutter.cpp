/*
 * Reviews Flutter source for design problems by matching patterns in the text, with a few looks at
 * project files. reviewFlutter is the entry: it picks the text to read, runs the leftover-scaffold
 * check, then the general rules, then the rules for games, which split into 3D and 2D. The
 * sub-checks append to the same list, so the order of the calls is the order of the findings. Most
 * rules are a trigger pattern paired with a second pattern that excuses it, and both are searched
 * over the whole text, not near each other.
 */
#include "app/design/ai_design_craft_helper.h"

#include "app/ai/composer/ai_live_sign_in_boot_helper.h"
#include "app/core/utf8_text_file.h"
#include "app/design/ai_design_craft_patterns.h"
#include "app/firebase/connect/firebase_local_setup_status_helper.h"

#include <QDirIterator>
#include <QFileInfo>

namespace orvane {
namespace {

using P = AiDesignCraftPatterns;

// Severity is the first argument but the third member of the struct, which is filled by position.
// The area is a QString here because one caller chooses it at run time.
AiDesignCraftFinding flutterFinding(const char *severity, const QString &area, const QString &message,
                                    const QString &fix = QString(), const QString &path = QString())
{
    return AiDesignCraftFinding{area, message, QLatin1String(severity), fix, path};
}

// Covers both game types, so a 3D project is also a game. Code that must tell the two apart has to
// test for 3D first.
bool isFlutterGameId(const QString &typeId)
{
    return typeId == QLatin1String("flutter_game") || typeId == QLatin1String("flutter_game_3d");
}

// Counts image, vector and JSON files below assets/, leaving out logo and font folders, since a
// project with nothing but its logo has no playfield art. A missing assets folder gives 0, the
// same as an empty one.
qsizetype countPlayfieldArt(const QString &root)
{
    const QString assets = root + QStringLiteral("/assets");
    if (!QFileInfo(assets).isDir())
        return 0;
    static const char *const endings[] = {".png", ".webp", ".jpg", ".jpeg", ".svg", ".json"};
    qsizetype n = 0;
    QDirIterator it(assets, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString lower = it.next().toLower();
        if (lower.contains(QLatin1String("/logo/")) || lower.contains(QLatin1String("/fonts/")))
            continue;
        for (const char *ending : endings) {
            if (lower.endsWith(QLatin1String(ending))) {
                ++n;
                break;
            }
        }
    }
    return n;
}

} // namespace

bool AiDesignCraftHelper::hasThreeCardRow(const QString &code)
{
    // Same answer as children\s*:\s*\[[^\]]{0,800}Card\s*\( three times over,
    // without the backtracking that lets a match limit turn into a miss. The
    // earliest "Card(" within reach always leaves the most room for the next.
    static const QRegularExpression anchor(QStringLiteral(R"(children\s*:\s*\[)"));
    // Longest run of characters allowed between the opening bracket or the previous "Card(" and
    // the next "Card". A gap of exactly 800 is still accepted.
    constexpr qsizetype kMaxGap = 800;
    // Space, plus the range from tab to carriage return, which takes in line feed, vertical tab
    // and form feed. This is the ASCII set that \s stands for, so the hand-written scan agrees
    // with the pattern it replaces.
    const auto isPatternSpace = [](QChar c) {
        return c == QLatin1Char(' ') || (c >= QLatin1Char('\t') && c <= QLatin1Char('\r'));
    };
    // The first "]" at or after the last anchor; no gap may cross it.
    qsizetype close = -1;
    QRegularExpressionMatchIterator anchors = anchor.globalMatch(code);
    while (anchors.hasNext()) {
        qsizetype from = anchors.next().capturedEnd();
        // The bracket position is kept between anchors and searched again only when the scan has
        // moved past it, so text with many anchors isn't rescanned for each. When no bracket is
        // left, the end of the text takes its place and later searches are avoided too.
        if (close < from) {
            close = code.indexOf(QLatin1Char(']'), from);
            if (close < 0)
                close = code.size();
        }
        // The count restarts at each anchor, so cards from two different lists are not added
        // together. In `children: [Card(a), Card(b), Card(c)]` the three hits come before the
        // bracket and the answer is true. A nested list that closes after the first card ends the
        // search for that anchor.
        int found = 0;
        while (found < 3) {
            // The extra 4 is the length of "Card", so that a word starting right at the 800 limit
            // is still fully visible. `from` never passes `close`, because a hit is accepted only
            // when its parenthesis lies before the bracket, and so the length can't go negative.
            const QStringView reach = QStringView(code).mid(from, std::min(close - from, kMaxGap + 4));
            qsizetype end = -1;
            for (qsizetype at = reach.indexOf(QLatin1String("Card")); at >= 0 && at <= kMaxGap;
                 at = reach.indexOf(QLatin1String("Card"), at + 1)) {
                // Spaces and the parenthesis are read from the full text, not from the limited
                // view, since the gap limit applies only to what stands before "Card". A word such
                // as CardTheme( fails here and the loop tries the next occurrence.
                qsizetype q = from + at + 4;
                while (q < close && isPatternSpace(code.at(q)))
                    ++q;
                if (q < close && code.at(q) == QLatin1Char('(')) {
                    end = q + 1;
                    break;
                }
            }
            if (end < 0)
                break;
            ++found;
            from = end;
        }
        if (found == 3)
            return true;
    }
    return false;
}

// `combined` stands in when `dart` is blank, and with no text at all the result is empty, even if
// the root has files that could be checked. `entryPath` serves both to choose rules, by the file
// name it contains, and as the place that several findings point to.
QList<AiDesignCraftFinding> AiDesignCraftHelper::reviewFlutter(const QString &combined, const QString &dart,
                                                               const QString &root, const QString &projectTypeId,
                                                               const QString &entryPath)
{
    static const QRegularExpression hardcodedColor(QStringLiteral(R"(Color\s*\(\s*0x[0-9a-fA-F]{8}\s*\)|Colors\.\w+)"));
    static const QRegularExpression fontSizeLiteral(QStringLiteral(R"(fontSize\s*:\s*\d+)"));
    static const QRegularExpression oddInsets(QStringLiteral(R"(EdgeInsets\.all\s*\(\s*(?:13|17|19|23)\s*\))"));
    static const QRegularExpression themeHelper(QStringLiteral("ThemeHelper"));
    static const QRegularExpression customColors(QStringLiteral("CustomColors"));
    static const QRegularExpression marketingLanding = P::caseless(QStringLiteral(
        R"(Get started today|Welcome to your|Unlock your potential|Transform your (?:life|business)|A polished Next)"));
    static const QRegularExpression semantics(QStringLiteral(R"(Semantics\s*\()"));
    static const QRegularExpression layoutRezerer(QStringLiteral(R"(LayoutRezerer\s*\()"));
    static const QRegularExpression fromSeed(QStringLiteral(R"(ColorScheme\.fromSeed)"));
    static const QRegularExpression bareBlackScaffold(
        QStringLiteral(R"(ThemeData\s*\([^)]*scaffoldBackgroundColor\s*:\s*Colors\.black)"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression iconButton(QStringLiteral(R"(IconButton\s*\()"));
    static const QRegularExpression navigationBar(QStringLiteral(R"(NavigationBar\s*\(|BottomNavigationBar\s*\(|NavigationRail\s*\()"));
    static const QRegularExpression drawer(QStringLiteral(R"(\bDrawer\s*\()"));
    static const QRegularExpression appBar(QStringLiteral(R"(AppBar\s*\()"));
    static const QRegularExpression gameUi = P::caseless(QStringLiteral("HUD|hud|playfield|GameView|score|SceneView"));
    static const QRegularExpression gameStates = P::caseless(QStringLiteral("empty|loading|error|CircularProgress"));
    static const QRegularExpression flame = P::caseless(QStringLiteral(R"(\bflame\b)"));
    static const QRegularExpression canvasOrGrid(QStringLiteral("CustomPaint|GridView"));
    // The negative lookahead lets logo images through: Image.asset('assets/logo/a.png') is no hit,
    // while Image.asset('assets/car.png') is. assetImage below follows the same rule.
    static const QRegularExpression imageAsset(QStringLiteral(R"(Image\.asset\(\s*['"](?!assets/logo/))"));
    static const QRegularExpression assetImage(QStringLiteral(R"(AssetImage\(\s*['"](?!assets/logo/))"));
    static const QRegularExpression sceneFiles = P::caseless(QStringLiteral(R"(\.(gltf|glb|hdr)\b)"));
    static const QRegularExpression adaptive(QStringLiteral(R"(MediaQuery|double\.infinity)"));
    static const QRegularExpression homeView = P::caseless(QStringLiteral(R"(HomeView|home_view|class Home\b)"));

    Findings out;
    const QString code = dart.trimmed().isEmpty() ? combined : dart;
    if (code.trimmed().isEmpty())
        return out;
    const bool game = isFlutterGameId(projectTypeId);
    const bool game3d = projectTypeId == QLatin1String("flutter_game_3d");

    reviewLeftoverFlutterScaffold(code, root, projectTypeId, entryPath, out);
    // Searches `combined` and not `code`, so a mention of the folder in text other than Dart is
    // seen as well.
    if (combined.contains(QLatin1String("lib/theme/"))) {
        out.append(flutterFinding("error", QStringLiteral("lib/theme forbidden"),
                                  QStringLiteral("Do not add lib/theme/ — use CustomColors + ThemeHelper"), QString(),
                                  entryPath));
    }
    // The count runs over the whole text and is used twice: more than two hits are needed for the
    // general warning, but a single one is enough in a theme context further down.
    const qsizetype colours = P::count(hardcodedColor, code);
    const bool themed = entryPath.contains(QLatin1String("custom_colors")) || entryPath.contains(QLatin1String("theme_helper"));
    if (colours > 2 && !themed) {
        out.append(flutterFinding("warning", QStringLiteral("hardcoded colors"),
                                  QStringLiteral("Hardcoded Color(0x…) / Colors.* in widgets — map into CustomColors"),
                                  QStringLiteral("Add semantic CustomColors and ThemeHelper tokens"), entryPath));
    }
    if (P::matches(fontSizeLiteral, code) && !code.contains(QLatin1String("CustomTextSize"))) {
        out.append(flutterFinding("warning", QStringLiteral("typography"),
                                  QStringLiteral("Literal fontSize in widgets — use CustomTextSize / ThemeHelper")));
    }
    if (P::matches(oddInsets, code))
        out.append(flutterFinding("warning", QStringLiteral("spacing"), QStringLiteral("One-off EdgeInsets (13/17/19/23) — use theme spacing")));
    // Theme rules apply where a theme is being built, judged by ThemeData in the code or by the
    // entry file's name. An ordinary widget file isn't expected to mention ThemeHelper.
    const bool themeContext = code.contains(QLatin1String("ThemeData")) || entryPath.contains(QLatin1String("main.dart")) ||
                              entryPath.contains(QLatin1String("theme_helper"));
    if (themeContext && !P::matches(themeHelper, code)) {
        out.append(flutterFinding("warning", QStringLiteral("ThemeHelper"),
                                  QStringLiteral("Theme/scaffold edits should use ThemeHelper().darkTheme"), QString(), entryPath));
    }
    if (themeContext && !P::matches(customColors, code) && colours > 0) {
        out.append(flutterFinding("warning", QStringLiteral("design-system"),
                                  QStringLiteral("Brand colors belong in CustomColors, not widget literals")));
    }
    if (P::matches(marketingLanding, code)) {
        // The 3D case must be tested first, because `game` is true for 3D projects as well and
        // would otherwise choose the 2D wording.
        const QString message = game3d ? QStringLiteral("3D shell looks like a marketing landing — keep SceneView + HUD overlay")
                                : game ? QStringLiteral("Game shell looks like a marketing landing — keep HUD / playfield")
                                       : QStringLiteral("App chrome looks like a marketing landing — use product UI");
        out.append(flutterFinding("warning", game ? QStringLiteral("game shell") : QStringLiteral("app chrome"), message,
                                  QString(), entryPath));
    }
    if (P::matches(iconButton, code) && !P::matches(semantics, code)) {
        out.append(flutterFinding("warning", QStringLiteral("accessibility"),
                                  QStringLiteral("Icon-only controls should wrap Semantics or tooltip labels")));
    }
    if (game) {
        if (P::matches(navigationBar, code)) {
            out.append(flutterFinding(
                "error", QStringLiteral("game chrome"),
                QStringLiteral("NavigationBar / BottomNavigationBar is Flutter App chrome — games use a title/HUD over the live "
                               "playfield, not tabbed product navigation"),
                QStringLiteral("Replace tabs with a game menu: PLAY over the world, pause as a theme sheet (arcade bezel, "
                               "parchment, garage) from Identity DNA")));
        }
        if (P::matches(drawer, code)) {
            out.append(flutterFinding(
                "error", QStringLiteral("game chrome"),
                QStringLiteral("Drawer navigation is mobile-app chrome — game menus are overlay screens in the title motif, "
                               "not a hamburger app"),
                QStringLiteral("Use a pause/title overlay that matches the playfield theme")));
        }
        // Fragments of file names that mark a title or menu screen. They are searched anywhere in
        // the entry path, and in such a file a ListTile or AppBar is an error; in other game files
        // this rule says nothing.
        static const char *const titleScreens[] = {"home_view", "main_view", "title", "garage", "pause", "hub", "career", "menu"};
        bool titleEntry = false;
        for (const char *name : titleScreens)
            titleEntry = titleEntry || entryPath.contains(QLatin1String(name));
        if (titleEntry && (code.contains(QLatin1String("ListTile")) || P::matches(appBar, code))) {
            out.append(flutterFinding(
                "error", QStringLiteral("game chrome"),
                QStringLiteral("Home/title looks like a Flutter App (AppBar / ListTile) — the first screen must read as this "
                               "game's world, not Settings"),
                QStringLiteral("Title art + PLAY over the live board/scene; settings live in a pause sheet using the Identity "
                               "DNA chrome")));
        }
        // One mention of an empty, loading or error state is enough to satisfy this. The check
        // asks whether states were considered, not whether all three exist.
        if (P::matches(gameUi, code) && !P::matches(gameStates, code)) {
            out.append(flutterFinding("warning", QStringLiteral("game states"),
                                      QStringLiteral("Game UI should show empty → loading → error, never a blank field")));
        }
    }
    if (game3d) {
        const bool sceneView = code.contains(QLatin1String("SceneView"));
        // Static resources must be initialised before meshes or models are used, so code that
        // shows a SceneView without that call is an error and not a matter of taste.
        if (sceneView && !code.contains(QLatin1String("initializeStaticResources"))) {
            out.append(flutterFinding("error", QStringLiteral("Flutter Scene"),
                                      QStringLiteral("Call Scene.initializeStaticResources before adding meshes or loading models")));
        }
        // The import decides: the word flame alone, for example in a comment or an effect name, is
        // not reported.
        if (P::matches(flame, code) && code.contains(QLatin1String("package:flame/"))) {
            out.append(flutterFinding("error", QStringLiteral("dimension lock"),
                                      QStringLiteral("3D Game projects must stay SceneView/glTF — do not add Flame as the playfield")));
        }
        // A canvas or grid is a fault only when no SceneView is present, so a HUD painted over a
        // live scene passes.
        if (!sceneView && P::matches(canvasOrGrid, code)) {
            out.append(flutterFinding("error", QStringLiteral("dimension lock"),
                                      QStringLiteral("3D Game projects must stay SceneView/glTF — do not ship a 2D canvas or grid playfield")));
        }
        if (P::matches(imageAsset, code) || P::matches(assetImage, code)) {
            out.append(flutterFinding(
                "error", QStringLiteral("dimension lock"),
                QStringLiteral("3D Game projects use package:flutter_scene only — never Flame, and never 2D images as the "
                               "playfield. orvane_generate_image is only assets/logo/"),
                QStringLiteral("Mutate tool/author_glb.py, run python3, loadScene hero.glb + world.glb")));
        }
    } else if (game) {
        if (code.contains(QLatin1String("SceneView")) || code.contains(QLatin1String("package:flutter_scene")) ||
            P::matches(sceneFiles, code)) {
            out.append(flutterFinding("error", QStringLiteral("dimension lock"),
                                      QStringLiteral("2D Game projects stay canvas/Flame — do not add SceneView, glTF, or HDRI")));
        }
        review2dPlayfieldComplete(code, combined, root, out);
    }
    // Texts of 800 characters or fewer are let off, so a short widget that reads MediaQuery once
    // isn't told to adopt breakpoints.
    if (!P::matches(layoutRezerer, code) && P::matches(adaptive, code) && code.size() > 800) {
        out.append(flutterFinding("warning", QStringLiteral("responsive"),
                                  QStringLiteral("Adaptive UI should use LayoutRezerer / breakpoints from ux_ui.md")));
    }
    if (P::matches(P::slop(), code)) {
        out.append(flutterFinding("warning", QStringLiteral("uniqueness"),
                                  QStringLiteral("Generic AI-slop palette (purple mesh / terracotta / indigo primary) — invent a unique system")));
    }
    if (P::matches(fromSeed, code)) {
        out.append(flutterFinding("warning", QStringLiteral("fromSeed"),
                                  QStringLiteral("ColorScheme.fromSeed as the theme — map CustomColors into ColorScheme instead")));
    }
    // A colorScheme anywhere in the code excuses the black background. The finding points at the
    // entry file when that is the theme helper, and otherwise at the helper's usual path.
    if (P::matches(bareBlackScaffold, code) && !code.contains(QLatin1String("colorScheme:"))) {
        out.append(flutterFinding("warning", QStringLiteral("bare ThemeHelper"),
                                  QStringLiteral("ThemeHelper is still a bare black ThemeData — ship colorScheme, input, card, and orvane*Style()"),
                                  QString(),
                                  entryPath.contains(QLatin1String("theme_helper"))
                                      ? entryPath
                                      : QStringLiteral("lib/utils/helper/theme_helper.dart")));
    }
    // The name test comes first, so the card scan runs only for code that concerns a home screen.
    if (P::matches(homeView, code) && hasThreeCardRow(code)) {
        out.append(flutterFinding("warning", QStringLiteral("three-card home"),
                                  QStringLiteral("Home is three equal Cards — use a product layout, not a marketing feature row")));
    }
    return out;
}

// Looks for two kinds of seed content: the default app title, and a start-up that still leads to
// Sign In. The title is reported by itself, while the login findings need the boot route, because
// a sign-in view that isn't the first screen is not the live one.
void AiDesignCraftHelper::reviewLeftoverFlutterScaffold(const QString &code, const QString &root,
                                                        const QString &projectTypeId, const QString &entryPath,
                                                        Findings &out)
{
    const bool stockTitle = code.contains(QLatin1String("appTitle")) &&
                            (code.contains(QLatin1String("\"My App\"")) || code.contains(QLatin1String("'My App'")));
    // Both a Google button and a guest button text are needed, so a sign-in screen with only one
    // of them isn't taken for the seed.
    const bool stockGate = code.contains(QLatin1String("Sign In with Google")) &&
                           (code.contains(QLatin1String("Play as Guest")) || code.contains(QLatin1String("Continue as Guest")));
    // Read straight from the folder: the critic runs on the check's worker,
    // where the application's project-files service is not to be reached.
    const std::optional<QString> initHelper =
        root.trimmed().isEmpty()
            ? std::nullopt
            : readUtf8TextFile(root.trimmed() + QLatin1Char('/') + AiLiveSignInBootHelper::kInitAppHelperPath);
    // The file on disk wins over the reviewed code. The code is the fallback when the root is
    // blank or the file gives no text, so the boot question is still asked on whatever is known.
    const bool bootsToSignIn = AiLiveSignInBootHelper::liveBootRoutesToSignIn(initHelper.value_or(code));
    if (!stockTitle && !bootsToSignIn)
        return;
    if (stockTitle) {
        out.append(flutterFinding(
            "warning", QStringLiteral("scaffold leftover"),
            QStringLiteral("appTitle is still \"My App\" — that is the seed, not a designed product. Name this ") +
                (isFlutterGameId(projectTypeId) ? QStringLiteral("game") : QStringLiteral("app")) +
                QStringLiteral(" and restyle Sign In / Home before finishing"),
            QStringLiteral("Lock Identity DNA, replace CustomColors, and never leave the stock Google / Apple / Guest gate as the live screen"),
            entryPath.contains(QLatin1String("app_constant")) ? entryPath : QStringLiteral("lib/utils/app_constant.dart")));
    }
    if (!bootsToSignIn)
        return;
    // Skipped without a root, because the Firebase set-up can't be inspected then and an unknown
    // state shouldn't be reported as missing.
    if (!root.trimmed().isEmpty() && !FirebaseLocalSetupStatusHelper::inspect(root).authConfigured) {
        out.append(flutterFinding(
            "warning", QStringLiteral("login not configured"),
            QStringLiteral("Live Sign In is not connected to Firebase — leftover Google / Apple / Guest buttons will not work"),
            QStringLiteral("Connect Firebase and orvane_configure_login in this turn, then restyle SignInView. Skills never "
                           "forbid Sign In — configure it the company way"),
            QStringLiteral("lib/view/sign_in_view.dart")));
    }
    if (stockGate) {
        out.append(flutterFinding(
            "warning", QStringLiteral("scaffold leftover"),
            QStringLiteral("Sign In is still the leftover Google / Apple / Guest seed — redesign it to this product before finishing"),
            QStringLiteral("Restyle SignInView from Identity DNA after orvane_configure_login. Leftover teal Google / Guest is "
                           "unfinished chrome, not a forbidden feature"),
            QStringLiteral("lib/view/sign_in_view.dart")));
    }
}

// Two separate questions: does the text admit to being a stub, and does a project with a stated
// genre have any art. Both need a sign of a playfield in the text, and the second also needs the
// project folder.
void AiDesignCraftHelper::review2dPlayfieldComplete(const QString &code, const QString &combined, const QString &root,
                                                    Findings &out)
{
    static const QRegularExpression playfieldPattern = P::caseless(QStringLiteral("HomeView|playfield|GameView|FlameGame|CustomPaint"));
    static const QRegularExpression stub = P::caseless(
        QStringLiteral(R"(coming soon|not implemented|TODO playfield|placeholder (board|level|map|world)|lorem ipsum)"));
    static const QRegularExpression genre = P::caseless(QStringLiteral("genre|playfield|board|arena"));
    // The two texts are joined so that a stub phrase counts wherever it stands. When `code` is
    // itself the fallback copy of `combined` the text is simply doubled, which doesn't change a
    // yes-or-no match.
    const QString text = code + QLatin1Char('\n') + combined;
    const bool playfield = P::matches(playfieldPattern, text);
    if (playfield && P::matches(stub, text)) {
        out.append(flutterFinding(
            "error", QStringLiteral("2D playfield complete"),
            QStringLiteral("2D playfield is still a stub — never ship a coming-soon board, truncated map, or placeholder world"),
            QStringLiteral("Author the full tiles / sprites / board in assets/ this turn and draw the complete playfield "
                           "(puzzle, arena, side-scroll, iso — any 2D genre)")));
    }
    const QString folder = root.trimmed();
    if (folder.isEmpty() || !playfield)
        return;
    const std::optional<QString> design = readUtf8TextFile(folder + QStringLiteral("/DESIGN.md"));
    // Without a readable DESIGN.md that mentions a genre, playfield, board or arena, there is no
    // stated intent to hold the assets against, and the check ends quietly.
    if (!design || !P::matches(genre, *design))
        return;
    // Zero is the only count that matters: with assets/logo/icon.png alone the count is 0 and the
    // finding appears, while one tile image outside the logo and font folders is enough to avoid
    // it.
    if (countPlayfieldArt(folder) == 0) {
        out.append(flutterFinding(
            "error", QStringLiteral("2D playfield complete"),
            QStringLiteral("DESIGN.md names a genre but assets/ has no playfield art — a grey Scaffold is not a finished 2D world"),
            QStringLiteral("Generate or place tiles / sprites / board art under assets/ (not only assets/logo/) so the "
                           "playfield fills the view"),
            QStringLiteral("assets/")));
    }
}

} // namespace orvane
