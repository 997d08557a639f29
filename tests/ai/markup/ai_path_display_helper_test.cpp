#include "app/ai/activity/ai_cursor_tool_label_helper.h"
#include "app/ai/activity/ai_cursor_tool_payload_helper.h"
#include "app/ai/markup/ai_path_display_helper.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(AiPathDisplayHelperTest, PathsShortenForTheChat)
{
    struct Case {
        const char *path;
        bool absolute;
        const char *chat;
    };
    const Case cases[] = {
        {"/workspace/code/lib/main.dart", true, "lib/main.dart"},
        {"cloud://p1/lib/a.dart", false, "lib/a.dart"},
        {"C:\\Users\\me\\proj\\lib\\a.dart", true, "lib/a.dart"},
        {"/etc/hosts", true, "etc/hosts"},
        {"lib/a.dart", false, "lib/a.dart"},
        {"~/x/y/z", true, "y/z"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(AiPathDisplayHelper::looksLikeAbsolutePath(c.path), c.absolute) << c.path;
        EXPECT_EQ(AiPathDisplayHelper::forChat(c.path), QString(c.chat)) << c.path;
    }
    for (const char *key : {"path", "FILE_PATH", "targetDirectory", " relative_path "})
        EXPECT_TRUE(AiPathDisplayHelper::looksLikePathKey(key)) << key;
    EXPECT_FALSE(AiPathDisplayHelper::looksLikePathKey("paths"));
}

TEST(AiCursorToolLabelHelperTest, LabelsComeFromTheFirstTellingArgument)
{
    EXPECT_EQ(AiCursorToolLabelHelper::summarizeArgs(Json{{"pattern", "*.dart"}, {"query", "x\ny"}}), "x");
    EXPECT_EQ(AiCursorToolLabelHelper::summarizeArgs(Json{{"other", 1}}), "");
    EXPECT_EQ(AiCursorToolLabelHelper::mcpFriendlyDetail(Json{{"server", "github_tools"}, {"toolName", "list-issues"}}),
              QString("Github tools · List issues"));
    EXPECT_EQ(AiCursorToolLabelHelper::mcpFriendlyDetail(Json{{"toolName", "x"}}), "");
    EXPECT_TRUE(AiCursorToolLabelHelper::looksLikeSchemaKeyDump("path, content, encoding, mode"));
    EXPECT_FALSE(AiCursorToolLabelHelper::looksLikeSchemaKeyDump("path, content, encoding"));
    EXPECT_FALSE(AiCursorToolLabelHelper::looksLikeSchemaKeyDump("a b, c, d, e"));

    EXPECT_EQ(AiCursorToolPayloadHelper::readToolName(Json{{"tool_call", {{"type", "shell"}}}, {"tool_type", "t"}}),
              "shell");
    EXPECT_EQ(AiCursorToolPayloadHelper::readToolName(Json{{"tool_type", "t"}}), "t");
}
