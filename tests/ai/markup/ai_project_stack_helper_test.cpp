#include "app/ai/markup/ai_project_stack_helper.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(AiProjectStackHelperTest, PathsFollowTheStackOfTheType)
{
    const struct {
        const char *type;
        const char *path;
        bool allowed;
    } cases[] = {
        {"flutter_app", "lib/main.dart", true},
        {"flutter_app", "Lib/Main.DART", true},
        {"flutter_app", "assets/logo.png", true},
        {"flutter_app", "functions/index.js", true},
        {"flutter_app", "pubspec.yaml", true},
        {"flutter_app", "\\web\\index.html", false},
        {"flutter_app", "lib\\view\\home.dart", true},
        {"flutter_app", "index.html", false},
        {"flutter_app", "src/app.js", false},
        {"flutter_app", "package.json", false},
        {"flutter_app", "README.md", false},
        {"unknown_type", "lib/main.dart", true},
        {"unknown_type", "index.html", false},
        {"", "package.json", false},
        {"web_premium", "app/page.tsx", true},
        {"web_premium", "components/Hero.jsx", true},
        {"web_premium", "public/og.webp", true},
        {"web_premium", "src/lib/util.ts", true},
        {"web_premium", "robots.txt", true},
        {"web_premium", "Index.HTML", true},
        {"web_premium", "lib/motion.ts", false},
        {"web_premium", "main.dart", false},
        {"web_premium", "vite.config.ts", false},
        {"web_premium", "tools/Webpack.Config.js", false},
        {"web_premium", "pages/index.vue", false},
        {"web_premium", "README.md", false},
        {"web_premium", "Dockerfile", false},
        {"web_basic", "   ", false},
        {"flutter_game", " \t ", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.path);
        EXPECT_EQ(AiProjectStackHelper::isPathAllowedForStack(QString::fromUtf8(c.path), QString::fromUtf8(c.type)),
                  c.allowed);
    }
}

TEST(AiProjectStackHelperTest, StacksResolveThroughTheCatalogue)
{
    for (const char *flutter : {"flutter_app", "flutter_game", "flutter_game_3d", "", "web_unknown", "WEB_BASIC"}) {
        SCOPED_TRACE(flutter);
        EXPECT_TRUE(AiProjectStackHelper::isFlutterStack(QString::fromUtf8(flutter)));
        EXPECT_FALSE(AiProjectStackHelper::isWebStack(QString::fromUtf8(flutter)));
    }
    for (const char *web : {"web_basic", "web_premium", "web_scroll"})
        EXPECT_TRUE(AiProjectStackHelper::isWebStack(QString::fromUtf8(web))) << web;
}

TEST(AiProjectStackHelperTest, CodeLinesDependOnTheStack)
{
    const struct {
        const char *type;
        const char *line;
        bool code;
    } cases[] = {
        {"flutter_app", "return Scaffold(", true},
        {"flutter_app", "Widget build(BuildContext context) {", true},
        {"flutter_app", "Returns the list of users.", false},
        {"flutter_app", "class HomeView extends StatelessWidget", true},
        {"flutter_app", "classy looks", false},
        {"flutter_app", "@override", true},
        {"flutter_app", "}", true},
        {"flutter_app", "};", true},
        {"flutter_app", "The map {a: 1} is fine", false},
        {"flutter_app", "", false},
        {"web_premium", "The map {a: 1} is fine", true},
        {"web_premium", "<div class=\"hero\">", true},
        {"web_premium", ":root", true},
        {"web_premium", "Returns the list of users.", false},
        {"web_premium", "return x;", false},
        {"web_premium", "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.line);
        EXPECT_EQ(AiProjectStackHelper::looksLikeCodeLine(QString::fromUtf8(c.line), QString::fromUtf8(c.type)),
                  c.code);
    }
}
