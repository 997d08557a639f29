/*
 * Checks how project paths become a list of screens, how a path is cut down to its
 * project-relative form, and how a loose path finds its screen again. Screens are built from path
 * text alone, so nothing is needed on disk. Each test walks a table, and the expected lists fix
 * the order of the screens as well as their content.
 */
#include "app/design/design_screen_inventory_helper.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

struct ScreenCase {
    const char *name;
    // True applies the web page rules and false the Flutter view rules. The same path can be a
    // screen under one and not the other, as public/index.html is.
    bool web;
    QStringList paths;
    // "path|title|kind" per screen, in list order.
    QStringList expected;
};

// Flattens a screen list to text so that one comparison covers path, title, kind and order.
QStringList describe(const QList<DesignScreenModel> &screens)
{
    QStringList out;
    for (const DesignScreenModel &s : screens)
        out.append(s.path + QLatin1Char('|') + s.title + QLatin1Char('|') + DesignScreenKindX::toString(s.kind));
    return out;
}

} // namespace

TEST(DesignScreenInventoryTest, ScreensFromPaths)
{
    // Kind decides the order before title does: sign_in_view.dart is passed first, yet splash is
    // listed before auth. Within a kind, Alpha UI Page precedes Zeta Page, while Settings comes
    // before both. The main view is left out in either letter case.
    const QList<ScreenCase> cases = {
        {"windows path to a flutter view", false, {"C:\\proj\\lib\\view\\home_view.dart"},
         {"lib/view/home_view.dart|Home|DesignScreenKind.home"}},
        {"first is launch, sign in is auth, sorted by kind", false,
         {"lib/view/sign_in_view.dart", "lib/view/first_view.dart"},
         {"lib/view/first_view.dart|Launch|DesignScreenKind.splash",
          "lib/view/sign_in_view.dart|Sign In|DesignScreenKind.auth"}},
        {"settings keywords win over play ones", false, {"lib/view/player_profile_view.dart"},
         {"lib/view/player_profile_view.dart|Player Profile|DesignScreenKind.settings"}},
        {"non-screens of a flutter project", false,
         {"lib/view/main_view.dart", "lib/view/MAIN_VIEW.DART", "lib/view/widgets/button.dart", "test/view/x_view.dart",
          "public/index.html"},
         {}},
        {"web pages, components and partials skipped", true,
         {"public/index.html", "src/components/nav.html", "partials/footer.html", "lib/view/home_view.dart"},
         {"public/index.html|Home|DesignScreenKind.home"}},
        {"a stem of underscores", false, {"lib/view/____view.dart"}, {"lib/view/____view.dart|Screen|DesignScreenKind.generic"}},
        {"two spellings of one path give one screen", false, {"./lib/view/a_view.dart", "lib\\view\\a_view.dart"},
         {"lib/view/a_view.dart|A|DesignScreenKind.generic"}},
        {"build and tool folders skipped", true,
         {"app/build/index.html", "node_modules/x/index.html", ".next/page.html", "dist/about.html", "loading/a.html",
          "site/pricing.html"},
         {"site/pricing.html|Pricing|DesignScreenKind.page"}},
        {"same kind ordered by lower-cased title, ui upper-cased", true,
         {"web/zeta-page.html", "web/Alpha_ui_page.html", "web/settings.html"},
         {"web/settings.html|Settings|DesignScreenKind.settings",
          "web/Alpha_ui_page.html|Alpha UI Page|DesignScreenKind.page",
          "web/zeta-page.html|Zeta Page|DesignScreenKind.page"}},
    };
    for (const ScreenCase &c : cases) {
        // Adds the row's name to a failure, which would otherwise show just the two lists.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(DesignScreenInventoryHelper::fromPaths(c.web, c.paths)), c.expected);
    }
}

TEST(DesignScreenInventoryTest, ProjectRelativePath)
{
    // What precedes a known folder is cut off: /p/web/lib/a.dart gives lib/a.dart, so lib is
    // chosen although web comes earlier. Backslashes become slashes, and a blank path gives an
    // empty string.
    const QList<std::pair<QString, QString>> cases = {
        {"  ./lib/view/a_view.dart ", "lib/view/a_view.dart"},
        {"///abs/app/lib/x.dart", "lib/x.dart"},
        {"/home/u/site/public/index.html", "public/index.html"},
        {"/p/web/lib/a.dart", "lib/a.dart"},
        {"src\\index.html", "src/index.html"},
        {"   ", ""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(DesignScreenInventoryHelper::projectRelativePath(in), out) << in.toStdString();
}

TEST(DesignScreenInventoryTest, MatchingAScreenToAPath)
{
    const QList<DesignScreenModel> screens = DesignScreenInventoryHelper::fromPaths(
        false, {"lib/view/home_view.dart", "lib/view/game_view.dart", "lib/view/settings_view.dart"});
    // Stops the test here if screens are missing, since front() below must not be called on an
    // empty list.
    ASSERT_EQ(screens.size(), 3);
    struct MatchCase {
        QString path;
        std::optional<QString> expected;
    };
    // Home and game both end in e_view.dart, so that row is ambiguous and list order decides. An
    // empty text is an ending of every path, so the blank rows make sure that such input is
    // refused and does not match the first screen.
    const QList<MatchCase> cases = {
        {"home_view.dart", "lib/view/home_view.dart"},
        {"/Users/a/proj/lib/view/home_view.dart", "lib/view/home_view.dart"},
        // Plain text endings: the first screen in list order whose path ends with it.
        {"e_view.dart", screens.front().path},
        {"x/y/lib/view/game_view.dart.bak", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"lib/view/other_view.dart", std::nullopt},
    };
    for (const MatchCase &c : cases) {
        const std::optional<DesignScreenModel> found = DesignScreenInventoryHelper::matching(screens, c.path);
        // Compares the paths as optionals, so no match equals nullopt without reading an absent
        // screen.
        EXPECT_EQ(found ? std::optional<QString>(found->path) : std::nullopt, c.expected) << c.path.toStdString();
    }
    // The screen's path ending with the given one, and the reverse.
    const QList<DesignScreenModel> web = DesignScreenInventoryHelper::fromPaths(true, {"about.html"});
    // Here the given path is the longer one: site/about.html ends with the screen's about.html.
    const std::optional<DesignScreenModel> longer = DesignScreenInventoryHelper::matching(web, "site/about.html");
    ASSERT_TRUE(longer.has_value());
    EXPECT_EQ(longer->title, QStringLiteral("About"));
}
