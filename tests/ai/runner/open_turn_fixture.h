#pragma once

#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/ai/runner/ai_assistant_cursor_stream.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "tests/fixtures/assistant_fixture.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <memory>

namespace orvane::test {

// The messages of the run starts a gateway received, in order.
inline QStringList gatewayRunStartMessages(const FakeHttpServer &server)
{
    QStringList messages;
    for (const FakeRequest &request : server.requests()) {
        if (request.headers.value("x-orvane-workspace-path") == "/v1/turns")
            messages << QJsonDocument::fromJson(request.body).object().value(QStringLiteral("message")).toString();
    }
    return messages;
}

// A run's log as the gateway serves it: the reply "Done.", then the end.
inline QList<QByteArray> gatewayTextDoneEvents(const QString &runId)
{
    return {
        R"({"seq":1,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":"Done."}]}}})",
        QByteArray(R"({"seq":2,"event":"done","payload":{"status":"finished","runId":")") + runId.toUtf8() + "\"}}",
    };
}

// Chat A has a turn of project P and an open user message "u-A" in its
// cached transcript; chat B is on screen, so whatever the runner does for A
// has to find A itself.
class OpenTurnFixture : public AssistantFixture {
public:
    OpenTurnFixture()
    {
        useAppStorage();
        user = chatMessage(QStringLiteral("u-A"), MessageRole::user, QStringLiteral("Add a login screen"),
                           QStringLiteral("A"));
        user.assistantDeliveryStatus = MessageAssistantDeliveryStatus::pending;
        AiChatMessageSnapshotCache::instance().put(QStringLiteral("A"), {user});
        assistant().core().ensureTurnSession(QStringLiteral("B"));
        selectChat(assistant(), QStringLiteral("B"));
        turn = assistant().core().ensureTurnSession(QStringLiteral("A"));
        turn->pinProjectId(kProjectId);
    }

    AiAssistantCursorStream &runner() { return dynamic_cast<AiAssistantCursorStream &>(assistant().turnRunner()); }

    // Chat A's user message as its cached transcript holds it now.
    MessageModel storedUser() const
    {
        for (const MessageModel &message :
             AiChatMessageSnapshotCache::instance().peek(QStringLiteral("A")).value_or(QList<MessageModel>())) {
            if (message.uid == user.uid)
                return message;
        }
        return {};
    }

    QStringList runStartMessages() const { return gatewayRunStartMessages(server); }

    MessageModel user;
    std::shared_ptr<TurnSession> turn;
};

} // namespace orvane::test
