// The demo's scripted agent turn is what a person sees first: its reply must
// carry a diagram, a question card and a report card, and its question must
// answer the way the panel sends answers.

#include "app/ai/markup/ai_ask_bridge_helper.h"
#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/ai/model/ai_chat_timeline_item.h"
#include "app/core/ordered_json.h"

#include <QFile>
#include <QHash>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

QList<Json> demoTurnEvents()
{
    QFile file(QStringLiteral(ORVANE_SOURCE_DIR "/scripts/demo/login_screen_turn.jsonl"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<Json> events;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        events.append(Json::parse(line.toStdString(), nullptr, false));
    }
    return events;
}

} // namespace

TEST(DemoTurnReplyTest, TheScriptedTurnShowsADiagramAQuestionAndAReport)
{
    const QList<Json> events = demoTurnEvents();
    ASSERT_FALSE(events.isEmpty());
    QString reply;
    std::optional<AiQuestionPrompt> question;
    int askCalls = 0;
    for (const Json &event : events) {
        ASSERT_TRUE(event.is_object());
        const Json &payload = event.value("payload", Json::object());
        const std::string type = payload.value("type", std::string());
        if (type == "assistant") {
            for (const Json &part : payload["message"]["content"])
                reply += QString::fromStdString(part.value("text", std::string()));
        } else if (type == "tool_call" && AiAskBridgeHelper::isAskTool(QString::fromStdString(payload.value("name", "")))) {
            ++askCalls;
            if (payload.value("status", std::string()) == "completed")
                question = AiAskBridgeHelper::promptFromJson(payload["args"]);
        }
    }
    EXPECT_EQ(askCalls, 2);
    ASSERT_TRUE(question.has_value());
    EXPECT_EQ(question->id, QStringLiteral("sign_in_methods"));
    ASSERT_EQ(question->options.size(), 3);

    const ParsedAiChatDisplay display = AiChatDisplayHelper::parse(reply);
    // A diagram is drawn in the timeline, or below it when the timeline has no place for it.
    QStringList diagrams = display.mermaidDiagrams;
    for (const auto &item : display.timeline) {
        if (const auto *diagram = item->as<AiChatTimelineMermaid>())
            diagrams.append(diagram->source);
    }
    ASSERT_EQ(diagrams.size(), 1);
    EXPECT_TRUE(diagrams.first().startsWith(QStringLiteral("graph TD")));
    ASSERT_TRUE(display.hasReport());
    EXPECT_EQ(display.report->title, QStringLiteral("Login screen review"));
    EXPECT_EQ(display.report->scoreRows.size(), 2);

    // Picking the recommended option sends the answer in the panel's form.
    const QHash<QString, QString> answers{{question->id, question->options.first().label}};
    EXPECT_EQ(AiAskBridgeHelper::combinedUserAnswerPrompt(answers, {*question}),
              QStringLiteral("[Answer] Which ways to sign in should the form offer?\n\u2192 E-mail and password"));
}
