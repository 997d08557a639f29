/*
 * Checks the Flutter rules of AiDesignCraftHelper for apps and games, by comparing exact flattened
 * findings in order. The tables pass a text, a project type and an entry path to reviewFlutter,
 * and the type decides which rules and which wording apply. Two tests then use temporary folders,
 * for rules that depend on artwork or login setup on disk. The last one holds the hand-written
 * three-card scan to the regular expression whose answers it must give.
 */
#include "app/design/ai_design_craft_helper.h"
#include "tests/design/design_craft_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using orvane::test::describeFindings;
using orvane::test::writeProjectFile;

namespace {

// One table row. The project type is part of the case because the same text can be fine in one
// type and an error in another, or be reported in different words.
struct FlutterCase {
    const char *name;
    const char *typeId;
    QString code;
    QStringList expected;
    // Last and with a default, so most rows can leave it out. It matters in two ways: several
    // findings repeat it as their path, and some rules turn on or off with it, as the
    // custom_colors.dart and pause_menu.dart rows show.
    QString entryPath = QStringLiteral("lib/view/");
};

// Button labels of the seeded sign-in screen. On their own they are not reported; the text must
// also show that the app starts there.
const QString kGateCode = QStringLiteral("'Sign In with Google' 'Continue as Guest'");
// The start-up half of the same rule: a routing method whose body goes to the sign-in view. It is
// kept apart from kGateCode so that the rows can test the labels with and without it, and
// SeedAppProjectReview can put the two in separate files.
const QString kBootCode = QStringLiteral("void _routeByAppState() {\n    goToSignInView();\n  }\n");

} // namespace

// Rules for ordinary apps, mostly as pairs around a limit or an exemption. With no project folder
// given, the rules that need files have nothing to report.
TEST(AiDesignCraftFlutterTest, AppRules)
{
    // Two Colors names and one Color(0x…) literal. Both kinds count towards the same total: these
    // three are reported, while the two in the row before pass.
    const QString colours3 = QStringLiteral("Colors.red; Colors.blue; Color(0xFF112233);");
    // Points that are easy to break: three colours pass when the entry path is the colour class
    // itself. The text "MediaQuery.of(c);" has 17 characters, so 783 blanks make exactly 800,
    // which passes, and the extra x makes 801, which is reported. A colorScheme clears the bare
    // black theme. Three cards count only inside one bracket, so [Card(a), Card(b)], [Card(c)] is
    // no row of three. The theme row expects two findings, in that order. Gate labels are reported
    // only together with kBootCode.
    const QList<FlutterCase> cases = {
        {"blank", "flutter_app", QStringLiteral(" \n "), {}},
        {"two colours", "flutter_app", QStringLiteral("Colors.red; Color(0xff112233 );"), {}},
        {"three colours", "flutter_app", colours3,
         {QStringLiteral("warning|hardcoded colors|Hardcoded Color(0x…) / Colors.* in widgets — map into "
                         "CustomColors|Add semantic CustomColors and ThemeHelper tokens|lib/view/")}},
        {"three colours in the colour class", "flutter_app", colours3, {}, QStringLiteral("lib/utils/custom_colors.dart")},
        {"theme folder", "flutter_app", QStringLiteral("import 'lib/theme/x.dart';"),
         {QStringLiteral("error|lib/theme forbidden|Do not add lib/theme/ — use CustomColors + ThemeHelper||lib/view/")}},
        {"literal font size", "flutter_app", QStringLiteral("fontSize: 14"),
         {QStringLiteral("warning|typography|Literal fontSize in widgets — use CustomTextSize / ThemeHelper||")}},
        {"font size through the size class", "flutter_app", QStringLiteral("fontSize: 14 * CustomTextSize.x"), {}},
        {"odd insets", "flutter_app", QStringLiteral("EdgeInsets.all( 17 )"),
         {QStringLiteral("warning|spacing|One-off EdgeInsets (13/17/19/23) — use theme spacing||")}},
        {"theme context with one literal colour", "flutter_app", QStringLiteral("ThemeData(primaryColor: Colors.red)"),
         {QStringLiteral("warning|ThemeHelper|Theme/scaffold edits should use ThemeHelper().darkTheme||lib/view/"),
          QStringLiteral("warning|design-system|Brand colors belong in CustomColors, not widget literals||")}},
        {"landing copy in an app", "flutter_app", QStringLiteral("Text('welcome to your day')"),
         {QStringLiteral("warning|app chrome|App chrome looks like a marketing landing — use product UI||lib/view/")}},
        {"icon button without labels", "flutter_app", QStringLiteral("IconButton (onPressed: f)"),
         {QStringLiteral("warning|accessibility|Icon-only controls should wrap Semantics or tooltip labels||")}},
        {"icon button with semantics", "flutter_app", QStringLiteral("Semantics(child: IconButton(onPressed: f))"), {}},
        {"adaptive layout over 800 characters", "flutter_app",
         QStringLiteral("MediaQuery.of(c);") + QString(783, QLatin1Char(' ')) + QLatin1Char('x'),
         {QStringLiteral("warning|responsive|Adaptive UI should use LayoutRezerer / breakpoints from ux_ui.md||")}},
        {"adaptive layout at 800 characters", "flutter_app", QStringLiteral("MediaQuery.of(c);") + QString(783, QLatin1Char(' ')), {}},
        {"slop palette is a warning here", "flutter_app", QStringLiteral("// cream and terracotta"),
         {QStringLiteral("warning|uniqueness|Generic AI-slop palette (purple mesh / terracotta / indigo primary) — invent a "
                         "unique system||")}},
        {"seed scheme", "flutter_app", QStringLiteral("ColorScheme.fromSeed"),
         {QStringLiteral("warning|fromSeed|ColorScheme.fromSeed as the theme — map CustomColors into ColorScheme instead||")}},
        {"bare black theme", "flutter_app",
         QStringLiteral("ThemeHelper CustomColors ThemeData(\n  scaffoldBackgroundColor: Colors.black)"),
         {QStringLiteral("warning|bare ThemeHelper|ThemeHelper is still a bare black ThemeData — ship colorScheme, input, "
                         "card, and orvane*Style()||lib/utils/helper/theme_helper.dart")}},
        {"bare black theme with a scheme", "flutter_app",
         QStringLiteral("ThemeHelper CustomColors ThemeData(colorScheme: s, scaffoldBackgroundColor: Colors.black)"), {}},
        {"three-card home", "flutter_app", QStringLiteral("class HomeView { children: [\nCard(a),\nCard(b),\nCard(c)] }"),
         {QStringLiteral("warning|three-card home|Home is three equal Cards — use a product layout, not a marketing feature row||")}},
        {"cards in separate rows", "flutter_app", QStringLiteral("class HomeView { children: [Card(a), Card(b)], [Card(c)] }"), {}},
        {"stock title", "flutter_app", QStringLiteral("const appTitle = \"My App\";"),
         {QStringLiteral("warning|scaffold leftover|appTitle is still \"My App\" — that is the seed, not a designed product. "
                         "Name this app and restyle Sign In / Home before finishing|Lock Identity DNA, replace CustomColors, "
                         "and never leave the stock Google / Apple / Guest gate as the live screen|lib/utils/app_constant.dart")}},
        {"stock gate alone is not reported", "flutter_app", kGateCode, {}},
        {"stock gate with a boot to sign-in and no folder", "flutter_app", kGateCode + kBootCode,
         {QStringLiteral("warning|scaffold leftover|Sign In is still the leftover Google / Apple / Guest seed — redesign it to "
                         "this product before finishing|Restyle SignInView from Identity DNA after orvane_configure_login. "
                         "Leftover teal Google / Guest is unfinished chrome, not a forbidden feature|lib/view/sign_in_view.dart")}},
    };
    // Rows share no state, so a new one can go anywhere in the table; the label is what identifies
    // it when it fails.
    for (const FlutterCase &c : cases) {
        // The same text serves as the combined text and as the Dart text. The empty root switches
        // off the file checks, which is why the gate row expects no login finding here, while
        // SeedAppProjectReview gets one for the same labels.
        EXPECT_EQ(describeFindings(AiDesignCraftHelper::reviewFlutter(c.code, c.code, QString(), QLatin1String(c.typeId),
                                                                      c.entryPath)),
                  c.expected)
            << c.name;
    }
    // Blank Dart texts fall back to the combined text.
    EXPECT_EQ(AiDesignCraftHelper::reviewFlutter(QStringLiteral("fontSize: 3"), QStringLiteral("  "), QString(),
                                                 QStringLiteral("flutter_app"), QStringLiteral("lib/view/"))
                  .size(),
              1);
}

// Rules for the two game types. 2D and 3D games exclude each other's technology, so the
// dimension-lock rows are read with their type: a .glb is an error in flutter_game, a CustomPaint
// in flutter_game_3d.
TEST(AiDesignCraftFlutterTest, GameRules)
{
    // "Get started today" appears twice to show that the type alone changes the message. An AppBar
    // is reported only when the entry path is a title or menu view, here pause_menu.dart; under
    // the default path it passes. "Score" needs a sign of a loading or error state, and isLoading
    // is enough. An image under assets/logo/ is allowed in a 3D game, while two other images give
    // one finding, not two. Several rows include words such as loading or
    // initializeStaticResources, which other rules ask for, to leave just the finding under test.
    const QList<FlutterCase> cases = {
        {"landing copy in a game", "flutter_game", QStringLiteral("Get started today"),
         {QStringLiteral("warning|game shell|Game shell looks like a marketing landing — keep HUD / playfield||lib/view/")}},
        {"landing copy in a 3D game", "flutter_game_3d", QStringLiteral("Get started today"),
         {QStringLiteral("warning|game shell|3D shell looks like a marketing landing — keep SceneView + HUD overlay||lib/view/")}},
        {"tabbed navigation", "flutter_game", QStringLiteral("BottomNavigationBar(items: x)"),
         {QStringLiteral("error|game chrome|NavigationBar / BottomNavigationBar is Flutter App chrome — games use a title/HUD "
                         "over the live playfield, not tabbed product navigation|Replace tabs with a game menu: PLAY over the "
                         "world, pause as a theme sheet (arcade bezel, parchment, garage) from Identity DNA|")}},
        {"drawer", "flutter_game", QStringLiteral("drawer: Drawer(child: x)"),
         {QStringLiteral("error|game chrome|Drawer navigation is mobile-app chrome — game menus are overlay screens in the "
                         "title motif, not a hamburger app|Use a pause/title overlay that matches the playfield theme|")}},
        {"app bar on the title screen", "flutter_game", QStringLiteral("AppBar(title: t)"),
         {QStringLiteral("error|game chrome|Home/title looks like a Flutter App (AppBar / ListTile) — the first screen must read "
                         "as this game's world, not Settings|Title art + PLAY over the live board/scene; settings live in a "
                         "pause sheet using the Identity DNA chrome|")},
         QStringLiteral("lib/view/pause_menu.dart")},
        {"app bar elsewhere", "flutter_game", QStringLiteral("AppBar(title: t)"), {}},
        {"score without states", "flutter_game", QStringLiteral("Text('Score')"),
         {QStringLiteral("warning|game states|Game UI should show empty → loading → error, never a blank field||")}},
        {"score with a loading state", "flutter_game", QStringLiteral("Text('Score'); isLoading"), {}},
        {"2D game with a glTF", "flutter_game", QStringLiteral("load('world.glb')"),
         {QStringLiteral("error|dimension lock|2D Game projects stay canvas/Flame — do not add SceneView, glTF, or HDRI||")}},
        {"stub playfield", "flutter_game", QStringLiteral("GameView(); Text('Coming soon'); error"),
         {QStringLiteral("error|2D playfield complete|2D playfield is still a stub — never ship a coming-soon board, truncated "
                         "map, or placeholder world|Author the full tiles / sprites / board in assets/ this turn and draw the "
                         "complete playfield (puzzle, arena, side-scroll, iso — any 2D genre)|")}},
        {"scene without static resources", "flutter_game_3d", QStringLiteral("SceneView(); loading"),
         {QStringLiteral("error|Flutter Scene|Call Scene.initializeStaticResources before adding meshes or loading models||")}},
        {"flame in a 3D game", "flutter_game_3d", QStringLiteral("import 'package:flame/game.dart'; SceneView initializeStaticResources loading"),
         {QStringLiteral("error|dimension lock|3D Game projects must stay SceneView/glTF — do not add Flame as the playfield||")}},
        {"canvas in a 3D game", "flutter_game_3d", QStringLiteral("CustomPaint(p)"),
         {QStringLiteral("error|dimension lock|3D Game projects must stay SceneView/glTF — do not ship a 2D canvas or grid playfield||")}},
        {"logo image in a 3D game", "flutter_game_3d", QStringLiteral("Image.asset('assets/logo/icon.png')"), {}},
        {"image playfield in a 3D game", "flutter_game_3d", QStringLiteral("Image.asset('assets/bg.png') AssetImage('x.png')"),
         {QStringLiteral("error|dimension lock|3D Game projects use package:flutter_scene only — never Flame, and never 2D images "
                         "as the playfield. orvane_generate_image is only assets/logo/|Mutate tool/author_glb.py, run python3, "
                         "loadScene hero.glb + world.glb|")}},
        {"stock title of a game", "flutter_game", QStringLiteral("appTitle = 'My App'"),
         {QStringLiteral("warning|scaffold leftover|appTitle is still \"My App\" — that is the seed, not a designed product. "
                         "Name this game and restyle Sign In / Home before finishing|Lock Identity DNA, replace CustomColors, "
                         "and never leave the stock Google / Apple / Guest gate as the live screen|lib/utils/app_constant.dart")}},
    };
    // An empty expected list here guards against false alarms, for example the logo image and the
    // app bar under the default path. Dropping such rows would let a rule grow too broad
    // unnoticed.
    for (const FlutterCase &c : cases) {
        // The type is converted from a plain C string, so ids in the table must stay Latin-1. As
        // in AppRules, no folder is given and only the text, the type and the entry path decide
        // the result.
        EXPECT_EQ(describeFindings(AiDesignCraftHelper::reviewFlutter(c.code, c.code, QString(), QLatin1String(c.typeId),
                                                                      c.entryPath)),
                  c.expected)
            << c.name;
    }
}

// Shows which files count as playfield art for a 2D game whose design document names a genre. The
// folder is reviewed twice, and a single file is added in between.
TEST(AiDesignCraftFlutterTest, TwoDimensionalArtOnDisk)
{
    // Mentions Flame and a loading state, so the text itself causes no finding and whatever is
    // reported comes from the folder.
    const QString code = QStringLiteral("FlameGame loading");
    // Its path is the assets/ folder and not a file, since the finding is about something that is
    // absent.
    const QString missingArt = QStringLiteral(
        "error|2D playfield complete|DESIGN.md names a genre but assets/ has no playfield art — a grey Scaffold is not a "
        "finished 2D world|Generate or place tiles / sprites / board art under assets/ (not only assets/logo/) so the "
        "playfield fills the view|assets/");
    QTemporaryDir root;
    // The finding depends on this line: its message refers to a genre named in DESIGN.md.
    writeProjectFile(root.path(), QStringLiteral("DESIGN.md"), "Genre: match-three board");
    // Near misses: a logo is an image but not playfield art, and the JSON file in the next line
    // lies under assets/fonts/. With both present the art still has to be reported as missing.
    writeProjectFile(root.path(), QStringLiteral("assets/logo/icon.png"), "x");
    writeProjectFile(root.path(), QStringLiteral("assets/fonts/a.json"), "x");
    // Captures root by reference and reads the folder anew on each call, so the same expression
    // can be checked before and after a file is added.
    const auto review = [&] {
        return describeFindings(
            AiDesignCraftHelper::reviewFlutter(code, code, root.path(), QStringLiteral("flutter_game"), QStringLiteral("lib/view/")));
    };
    EXPECT_EQ(review(), QStringList{missingArt});
    // One vector tile outside the logo folder is enough to clear the finding, so SVG counts as
    // art. It has to be written after the first check, or that check would find nothing to report.
    writeProjectFile(root.path(), QStringLiteral("assets/tiles/grass.svg"), "<svg/>");
    EXPECT_EQ(review(), QStringList());
}

// Reviews a project as it looks when freshly seeded: stock title, start-up straight to sign-in,
// and the stock gate. Unlike the tables, it relies on reviewProject to find these pieces in
// separate files.
TEST(AiDesignCraftFlutterTest, SeedAppProjectReview)
{
    QTemporaryDir root;
    writeProjectFile(root.path(), QStringLiteral("lib/utils/app_constant.dart"), "const appTitle = \"My App\";\n");
    // The routing half of the gate rule, in a different file from the labels. The third finding
    // appears only if the review puts the two together.
    writeProjectFile(root.path(), QStringLiteral("lib/utils/helper/init_app_helper.dart"), kBootCode.toUtf8());
    writeProjectFile(root.path(), QStringLiteral("lib/view/sign_in_view.dart"), kGateCode.toUtf8());
    // A Firebase configuration with hosting alone. The login is still expected to be reported as
    // not configured, so the mere presence of firebase.json must not count as a connected sign-in.
    writeProjectFile(root.path(), QStringLiteral("firebase.json"), "{\"hosting\": {\"public\": \"build/web\"}}");
    // The order is part of the check: title, then login, then gate. The last two share a path but
    // are separate findings, one about a missing connection and the other about stock design.
    EXPECT_EQ(describeFindings(AiDesignCraftHelper::reviewProject(std::nullopt, root.path(), QStringLiteral("flutter_app"))),
              (QStringList{
                  QStringLiteral("warning|scaffold leftover|appTitle is still \"My App\" — that is the seed, not a designed "
                                 "product. Name this app and restyle Sign In / Home before finishing|Lock Identity DNA, "
                                 "replace CustomColors, and never leave the stock Google / Apple / Guest gate as the live "
                                 "screen|lib/utils/app_constant.dart"),
                  QStringLiteral("warning|login not configured|Live Sign In is not connected to Firebase — leftover Google / "
                                 "Apple / Guest buttons will not work|Connect Firebase and orvane_configure_login in this "
                                 "turn, then restyle SignInView. Skills never forbid Sign In — configure it the company "
                                 "way|lib/view/sign_in_view.dart"),
                  QStringLiteral("warning|scaffold leftover|Sign In is still the leftover Google / Apple / Guest seed — "
                                 "redesign it to this product before finishing|Restyle SignInView from Identity DNA after "
                                 "orvane_configure_login. Leftover teal Google / Guest is unfinished chrome, not a forbidden "
                                 "feature|lib/view/sign_in_view.dart"),
              }));
}

// Compares hasThreeCardRow with the regular expression that defines its answers. The expected
// value is computed, not written down, so the texts need no labels, and a change of the rule has
// to be made in both the pattern and the scan.
TEST(AiDesignCraftFlutterTest, ThreeCardScanAnswersLikeThePattern)
{
    // Three cards after "children: [", each reached within 800 characters that are not a closing
    // bracket. Blanks, including line breaks, may stand before the colon, the bracket and the
    // parentheses. The final parenthesis belongs to the raw string's end marker, not to the
    // pattern.
    const QRegularExpression pattern(
        QStringLiteral(R"(children\s*:\s*\[[^\]]{0,800}Card\s*\([^\]]{0,800}Card\s*\([^\]]{0,800}Card\s*\()"),
        QRegularExpression::DotMatchesEverythingOption);
    // The longest gap the pattern bridges. One text uses it before all three cards and must still
    // match, which catches a scan that is off by one.
    const QString gap800(800, QLatin1Char(' '));
    // One character too long. It is placed before the first, the second and the third card in
    // turn, as each gap has its own limit.
    const QString gap801(801, QLatin1Char(' '));
    // Half of these match and half do not, so a scan with a constant answer fails. The closing
    // bracket in the third text ends the row after two cards. The sixth fails at its first
    // "children" because of the long gap but matches at the second, so a scan must go on after a
    // failed start. "CardCard(" and "xCard(" each count as a card, because the pattern asks for no
    // word boundary. The ninth has no colon after "children", and the last has only two cards.
    const QStringList texts = {
        QStringLiteral("children: [Card(Card(Card("),
        QStringLiteral("children:[ Card (a) Card( b) Card\n(c)"),
        QStringLiteral("children: [Card(a), Card(b)] Card(c)"),
        QStringLiteral("children: [") + gap800 + QStringLiteral("Card(") + gap800 + QStringLiteral("Card(") + gap800 +
            QStringLiteral("Card("),
        QStringLiteral("children: [") + gap801 + QStringLiteral("Card(Card(Card("),
        QStringLiteral("children: [Card(") + gap801 + QStringLiteral("Card(Card(children: [Card(Card(Card("),
        QStringLiteral("children: [Card(Card(") + gap801 + QStringLiteral("Card( Card(Card("),
        QStringLiteral("children: [CardCard(Card(xCard(") ,
        QStringLiteral("Card(Card(Card( children [ Card("),
        QStringLiteral("children: [Card(Card("),
    };
    // The label is cut to 60 characters because some texts hold hundreds of blanks. Texts that
    // differ only after a long gap can therefore look alike in the output.
    for (const QString &text : texts)
        EXPECT_EQ(AiDesignCraftHelper::hasThreeCardRow(text), pattern.match(text).hasMatch()) << text.left(60).toStdString();
}
