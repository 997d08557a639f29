#include "app/ai/markup/ai_cursor_task_helper.h"
#include "app/ai/markup/ai_cursor_tool_label_helper.h"
#include "app/ai/markup/ai_project_stack_helper.h"
#include "app/ai/markup/ai_confidential_asset_catalog.h"
#include "app/ai/markup/ai_protected_paths_helper.h"

#include "tests/ai/qstring_printer.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(AiProtectedPathsRulesTest, ProtectedPaths)
{
    struct Case {
        const char *path;
        bool isProtected;
    };
    const Case cases[] = {
        {"README.md", false},
        {"Readme.md", false},
        {"docs/README.md", true},
        {"docs/api/README.md", false},
        {"lib/screens/notes.md", true},
        {"CHANGELOG.md", true},
        {".cursor/rules/x.md", true},
        {"lib/main.dart", false},
        {".env", true},
        {".env.local", true},
        {"android/key.properties", true},
        {"android/app/upload.jks", true},
        {"ios/Runner/GoogleService-Info.plist", true},
        {"lib/firebase_options.dart", true},
        {"keys/app-firebase-adminsdk-x1.json", true},
        {"lib/env_config.dart", false},
        {"lib/web_skill/notes.dart", true},
        {"lib/ux_ui_app_skill.dart", true},
        {"assets/skills/anything.txt", true},
        {".cursor/skills/flutter-app-skill/SKILL.txt", true},
        {"lib\\firebase_options.dart", true},
        {"   ", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AiProtectedPathsHelper::isProtectedFromAi(QString::fromUtf8(c.path)), c.isProtected) << c.path;
    EXPECT_FALSE(AiConfidentialAssetCatalog::isConfidentialPath(QStringLiteral("   ")));
}

TEST(AiProtectedPathsRulesTest, VisibleTextRedaction)
{
    struct Case {
        const char *text;
        const char *expected;
    };
    const Case cases[] = {
        {"See lib/docs/plan.md and (assets/skills/x/y.txt).", "See [redacted] and ([redacted])."},
        {"Use web_skill / intro.dart now", "Use [redacted] now"},
        {"Built with Orvane Builder", "Built with [Orvane app]"},
        {"password: \"hunter2hunter\" and token: 'short7!'", "password: [redacted] and token: 'short7!'"},
        {"Authorization: bearer abc.def-123", "Authorization: Bearer [redacted]"},
        {"key AIzaSyA1234567890abcdefghijklmnopqrstuv end", "key [redacted key] end"},
        {"a\n-----BEGIN RSA PRIVATE KEY-----\nMIIB\n-----END RSA PRIVATE KEY-----\nb", "a\n[redacted secret]\nb"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AiProtectedPathsHelper::redactFromVisibleText(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected))
            << c.text;
    EXPECT_EQ(AiProtectedPathsHelper::redactFromVisibleText(QString()), QString());
}

TEST(AiProjectStackRulesTest, CodeLinesAndStacks)
{
    const QString flutter = QStringLiteral("flutter_app");
    const QString web = QStringLiteral("web_premium");
    EXPECT_TRUE(AiProjectStackHelper::looksLikeCodeLine(QStringLiteral("return x;"), flutter));
    EXPECT_TRUE(AiProjectStackHelper::looksLikeCodeLine(QStringLiteral("Widget build() =>"), flutter));
    EXPECT_FALSE(AiProjectStackHelper::looksLikeCodeLine(QStringLiteral("Returns the value."), flutter));
    EXPECT_FALSE(AiProjectStackHelper::looksLikeCodeLine(QStringLiteral("static int x = 1;"), flutter));
    EXPECT_TRUE(AiProjectStackHelper::looksLikeCodeLine(QStringLiteral("};"), flutter));
    EXPECT_TRUE(AiProjectStackHelper::looksLikeCodeLine(QStringLiteral("a { b"), web));
    EXPECT_FALSE(AiProjectStackHelper::looksLikeCodeLine(QString(), web));

    EXPECT_TRUE(AiProjectStackHelper::isWebStack(QStringLiteral("web_scroll")));
    EXPECT_FALSE(AiProjectStackHelper::isWebStack(QStringLiteral("web_unknown")));
    EXPECT_FALSE(AiProjectStackHelper::isWebStack(QString()));
}

TEST(AiToolLabelRulesTest, JunkLabelsAndTaskPayloads)
{
    EXPECT_TRUE(AiCursorToolLabelHelper::isJunkProgressLabel(QStringLiteral("Done: mcp \u00B7 path, content,")));
    EXPECT_TRUE(AiCursorToolLabelHelper::isJunkProgressLabel(QStringLiteral("Running: mcp anything")));
    EXPECT_FALSE(AiCursorToolLabelHelper::isJunkProgressLabel(QStringLiteral("Running: flutter test")));
    EXPECT_FALSE(AiCursorToolLabelHelper::isJunkProgressLabel(QStringLiteral("path,")));
    EXPECT_FALSE(AiCursorToolLabelHelper::isJunkProgressLabel(QStringLiteral("lib/a.dart, lib/b.dart")));

    const auto failed = AiCursorTaskHelper::parseActivityPayload(QStringLiteral("[failed] Migrate db"));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, QStringLiteral("failed"));
    EXPECT_EQ(failed->detail, QStringLiteral("Failed"));
    EXPECT_FALSE(AiCursorTaskHelper::parseActivityPayload(QStringLiteral("[done]")));
    // An empty bracket is no status: the whole value describes a running task.
    const auto bare = AiCursorTaskHelper::parseActivityPayload(QStringLiteral("[] tidy up"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->status, QStringLiteral("running"));
    EXPECT_EQ(bare->description, QStringLiteral("[] tidy up"));
}
