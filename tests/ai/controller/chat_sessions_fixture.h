/*
 * Builds chat documents for tests of the assistant's chat list and tabs, files them in the store
 * under a project's chats path, and binds a controller to the open project. The stored form and
 * the model form come from one builder, so the two agree. A test stores its chats first, then
 * binds, and reads the list or local storage once deliveries and frames have run.
 */
#pragma once

#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/platform/app_constant.h"
#include "app/platform/get_storage_helper.h"
#include "app/remote/chat_session_model.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/store_fixture.h"

#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace orvane::test {

// Chats of project P in the store and in the controllers' local store, and a
// controller bound to P the way the project controller binds it.
class ChatSessionsFixture : public AssistantFixture {
public:
    static QVariantMap chatDoc(const QString &id, qint64 updatedMs, std::optional<qint64> lastMessageMs = {},
                               qint64 budget = 0)
    {
        ChatSessionModel chat;
        chat.uid = id;
        chat.projectId = kProjectId;
        chat.title = QStringLiteral("Chat ") + id;
        chat.contextTokenBudget = budget;
        // Times come in milliseconds and the constructor takes microseconds, so 3000 becomes
        // 3,000,000.
        chat.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(updatedMs * 1000);
        chat.updatedAt = chat.createdAt;
        if (lastMessageMs)
            chat.lastMessageAt = PreciseDateTime::fromMicrosecondsSinceEpoch(*lastMessageMs * 1000);
        return chat.toMap(false);
    }
    static ChatSessionModel chatModel(const QString &id, qint64 updatedMs, std::optional<qint64> lastMessageMs = {},
                                      qint64 budget = 0)
    {
        // Goes through the map form and back, so a field the map does not carry is missing here
        // too.
        return ChatSessionModel::fromMap(chatDoc(id, updatedMs, lastMessageMs, budget), false);
    }
    static QString chatsPathOf(const QString &projectId)
    {
        return AppConstant::projectDocumentPath(projectId) + QStringLiteral("/") + AppConstant::chatsSubcollection;
    }
    void putChat(const QString &id, qint64 updatedMs, std::optional<qint64> lastMessageMs = {},
                 const QString &projectId = kProjectId)
    {
        store.put(chatsPathOf(projectId) + QStringLiteral("/") + id, chatDoc(id, updatedMs, lastMessageMs));
    }
    AiAssistantChat &chats() { return assistant().chat(); }
    // The chat as the open project's list holds it, or none.
    std::optional<ChatSessionModel> listedChat(const QString &id)
    {
        // Gives a copy, so the result stays valid when the list is replaced later.
        for (const ChatSessionModel &chat : chats().chats()) {
            if (chat.uid == id)
                return chat;
        }
        return std::nullopt;
    }

    // Binds the open project as a fresh state and lets the first snapshot in.
    void bindFresh(ControllerAiAssistant &controller)
    {
        // The reset has to come before the load, which would otherwise find the id of the earlier
        // binding still in place.
        controller.chat()._projectId.reset();
        controller.loadForProject();
        settle();
    }
    void settle()
    {
        // Several rounds, since a frame can start store work whose result needs a further
        // delivery.
        for (int i = 0; i < 3; ++i) {
            StoreFixture::deliver();
            pumpFrames();
        }
    }
    QVariant stored(const QString &key) { return localStorage.getByKey(key); }
    static QStringList ids(const QList<ChatSessionModel> &chats)
    {
        // Keeps the input's order, so a comparison checks order as well as membership.
        QStringList out;
        for (const ChatSessionModel &chat : chats)
            out.append(chat.uid);
        return out;
    }
};

} // namespace orvane::test
