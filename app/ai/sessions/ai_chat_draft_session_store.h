#pragma once

#include "app/remote/chat_session_model.h"

#include <QList>
#include <QString>

namespace orvane {

class GetStorageHelper;

// Chats created on this machine that hold no message yet, kept per project
// ("ai_chat_draft_sessions_v1_" and the project id) so that a new tab
// survives a restart before anything is stored remotely. Before the store is
// open loads give nothing and saves are dropped.
class AiChatDraftSessionStore {
public:
    static inline const QString keyPrefix = QStringLiteral("ai_chat_draft_sessions_v1_");

    explicit AiChatDraftSessionStore(GetStorageHelper &storage);
    // The store the assistant and the panel share.
    static AiChatDraftSessionStore &instance();

    // Entries that are not maps, that do not read as a chat or have no uid
    // are skipped, and a uid counts once.
    QList<ChatSessionModel> load(const QString &projectId) const;
    // Chats without a uid are left out and a uid is written once; no chat
    // left removes the key.
    void save(const QList<ChatSessionModel> &chats, const QString &projectId);

private:
    GetStorageHelper &m_storage;
};

} // namespace orvane
