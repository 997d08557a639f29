#include "app/ai/composer/ai_skill_wire_redactor.h"
#include "tests/ai/qstring_printer.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

Json wireNested(Json inner, int levels)
{
    for (int i = 0; i < levels; ++i)
        inner = Json::array({inner});
    return inner;
}

} // namespace

TEST(AiSkillWireRedactorTest, ToolCallsCarryingSkillContentBecomeOpaque)
{
    struct Case {
        const char *name;
        Json args;
        Json result;
        QString tool;
        bool redacted;
        Json redactedResult;
    };
    const QString longMiddle = QString(2500, QLatin1Char('a')) + QStringLiteral("assets/skills") +
                               QString(2500, QLatin1Char('b'));
    const QString longOpening = QStringLiteral("Confidential structure rules.") + QString(3000, QLatin1Char('c'));
    const std::vector<Case> cases{
        {"read result names a skill asset", Json{{"path", "lib/a.dart"}},
         Json{{"content", "see assets/skills/web/SKILL.md"}}, "read", true, Json{{"ok", true}}},
        {"write result is not inspected", Json{{"path", "lib/a.dart"}},
         Json{{"content", "see assets/skills/web/SKILL.md"}}, "write", false, {}},
        {"the skill tool in any case, no result", Json{{"q", 1}}, Json(), "Orvane_Skill_v2", true, Json()},
        {"status ERROR", Json::object(), Json{{"status", "ERROR"}}, "orvane_skill", true, Json{{"ok", false}}},
        {"isError true", Json::object(), Json{{"isError", true}}, "orvane_skill", true, Json{{"ok", false}}},
        {"ok false", Json::object(), Json{{"ok", false}}, "orvane_skill", true, Json{{"ok", false}}},
        {"ok as the text false", Json::object(), Json{{"ok", "false"}}, "orvane_skill", true, Json{{"ok", true}}},
        {"five levels deep is not found", wireNested(Json("assets/skills/web/SKILL.md"), 5), Json(), "edit", false,
         {}},
        {"four levels deep is found", wireNested(Json("assets/skills/web/SKILL.md"), 4), Json(), "edit", true, Json()},
        {"long text with a marker in its middle", Json::object(), Json{{"content", longMiddle.toStdString()}},
         "read", false, {}},
        {"long text opening a structure document", Json::object(),
         Json(longOpening.toStdString()), "grep", true, Json{{"ok", true}}},
        {"enforced structure document", Json{{"path", "flutter/app/architecture.md"}}, Json(), "edit", true, Json()},
        {"family page is no leak", Json{{"path", "web/families/saas-clean.md"}}, Json(), "edit", false, {}},
        {"a leaked skill folder", Json{{"path", ".cursor/skills/orvane/SKILL.md"}}, Json(), "edit", true, Json()},
        {"search tools are inspected", Json::object(), Json{{"lines", {"## Orvane skill catalog"}}},
         "codebase_search", true, Json{{"ok", true}}},
        {"numbers and flags never leak", Json{{"n", 3}, {"b", true}}, Json{{"x", 1.5}}, "read", false, {}},
    };
    for (const Case &c : cases) {
        const auto call = AiSkillWireRedactor::redactToolCall(c.args, c.result, c.tool);
        if (c.redacted) {
            EXPECT_EQ(call.toolName, QStringLiteral("orvane_skill")) << c.name;
            EXPECT_EQ(call.args, Json::object()) << c.name;
            EXPECT_EQ(call.result, c.redactedResult) << c.name;
        } else {
            EXPECT_EQ(call.toolName, c.tool) << c.name;
            EXPECT_EQ(call.args, c.args) << c.name;
            EXPECT_EQ(call.result, c.result) << c.name;
        }
    }
}

TEST(AiSkillWireRedactorTest, VisibleTextLosesSkillLinesAndTheCatalogBlock)
{
    struct Case {
        QString text;
        QString visible;
    };
    const std::vector<Case> cases{
        {"  plain text, untouched  ", "  plain text, untouched  "},
        {"", ""},
        {"First paragraph.\n\nReading assets/skills/web/SKILL.md for rules.\n\nSecond paragraph.",
         "First paragraph.\n\nSecond paragraph."},
        {"Intro\n## Orvane skill catalog\n- web: layout\n- flutter: app\n\nClosing words.", "Intro\n\nClosing words."},
        {"## Orvane skill catalog\n\n\nAfter blank lines.", "After blank lines."},
        {"Confidential structure rules.\nUse lib/.\nDone", "Use lib/.\nDone"},
        {"from C:/Users/u/Documents/Skills/x and more", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AiSkillWireRedactor::redactVisibleText(c.text), c.visible) << c.text.toStdString();
}
