#include "app/remote/message_firestore_persistence_helper.h"
#include "app/workspace/cursor_agent_service.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/gateway_fixture.h"

#include <QJsonDocument>

using namespace orvane;
using namespace orvane::test;

namespace {

class SkillConfidentialityTest : public GatewayFixture {
public:
    SkillConfidentialityTest()
    {
        service.host().selectedProject = []() -> std::optional<CursorAgentHost::SelectedProject> {
            return CursorAgentHost::SelectedProject{QString("p1"), QString("flutter_app")};
        };
    }
    CursorAgentService service{client};
};

} // namespace

// What the agent's events carry of a built-in skill or a credential never
// reaches a log line or the stored chat.
TEST_F(SkillConfidentialityTest, SkillTextPathsAndSecretsNeverReachLogsOrTheStoredChat)
{
    const QString googleKey = QStringLiteral("AIza") + QString(35, QLatin1Char('Q'));
    const QString keyBlock = QStringLiteral("-----BEGIN EC PRIVATE KEY-----\nMHcCAQEEIKEYBODY\n-----END EC PRIVATE KEY-----");
    const QString bearer = QStringLiteral("Bearer c2VjcmV0+dG9rZW4/x==");
    const Json events = Json::array({
        Json{{"seq", 1},
             {"event", "message"},
             {"payload",
              {{"type", "tool_call"},
               {"name", "read"},
               {"call_id", "c1"},
               {"status", "completed"},
               {"args", {{"path", "lib/main.dart"}}},
               {"result", {{"content", "Confidential structure rules.\nOnly controller/ and view/ under lib/."}}}}}},
        Json{{"seq", 2},
             {"event", "message"},
             {"payload",
              {{"type", "thinking"},
               {"text", "Plan the screen.\n\nOpening assets/skills/flutter/app/architecture.md next.\n\nThen edit."}}}},
        Json{{"seq", 3},
             {"event", "message"},
             {"payload",
              {{"type", "assistant"},
               {"message",
                {{"content",
                  Json::array({Json{{"type", "text"},
                                    {"text", ("Found " + keyBlock + " and " + googleKey).toStdString()}}})}}}}}},
        Json{{"seq", 4},
             {"event", "message"},
             {"payload",
              {{"type", "shell_output_delta"},
               {"stream", "stdout"},
               {"text", ("curl -H 'Authorization: " + bearer + "'\n").toStdString()}}}},
    });
    server.enqueue(json(200, QByteArray::fromStdString(Json{{"events", events}, {"status", "finished"}}.dump())));

    LogCapture logs;
    StoreFixture store;
    QList<CursorStreamEvent> received;
    bool ended = false;
    CursorEventStream stream = service.fetchRunEventsSince(0, "r1", "p1");
    Subscription subscription =
        stream.listen([&](const CursorStreamEvent &e) { received << e; }, [&](std::exception_ptr) { ended = true; },
                      [&] { ended = true; });
    ASSERT_TRUE(pumpUntil([&] { return ended; }));
    ASSERT_GE(received.size(), 4);

    const CursorStreamEvent &call = received[0];
    EXPECT_EQ(call.toolName, QString("orvane_skill"));
    EXPECT_EQ(call.toolArgs, Json::object());
    EXPECT_EQ(call.toolResult, (Json{{"ok", true}}));
    EXPECT_EQ(received[1].text, QString("Plan the screen.\n\nThen edit."));

    // The reply as the chat stores it: every text and tool call of the turn.
    QString content;
    for (const CursorStreamEvent &e : received) {
        content += e.text.value_or(QString()) + QLatin1Char('\n');
        if (e.toolName)
            content += *e.toolName + QLatin1Char(' ') + QString::fromStdString(e.toolArgs.value_or(Json()).dump()) +
                       QString::fromStdString(e.toolResult.value_or(Json()).dump()) + QLatin1Char('\n');
    }
    MessageModel message;
    message.uid = QStringLiteral("m1");
    message.projectId = QStringLiteral("p1");
    message.chatId = QStringLiteral("c1");
    message.role = MessageRole::assistant;
    message.content = content;
    const auto saved = runTask(
        MessageFirestorePersistenceHelper::saveMessage(QStringLiteral("Projects/p1/Chats/c1/Messages"), message));
    ASSERT_TRUE(saved.ok);
    const QString stored = QString::fromUtf8(
        QJsonDocument::fromVariant(store.read(QStringLiteral("Projects/p1/Chats/c1/Messages/m1")).value_or(QVariantMap()))
            .toJson());
    EXPECT_TRUE(stored.contains("[redacted secret]"));
    EXPECT_TRUE(stored.contains("[redacted key]"));
    EXPECT_TRUE(stored.contains("Bearer [redacted]"));

    const QStringList forbidden{"Confidential structure rules", "Only controller/", "assets/skills", "architecture.md",
                                "MHcCAQEEIKEYBODY", googleKey, "c2VjcmV0", "dG9rZW4"};
    const QString logText = logs.lines().join(QLatin1Char('\n'));
    for (const QString &secret : forbidden) {
        EXPECT_FALSE(stored.contains(secret)) << secret.toStdString();
        EXPECT_FALSE(logText.contains(secret)) << secret.toStdString();
    }
}
