#pragma once

#include <QString>
#include <QStringList>

namespace orvane {

class GetStorageHelper;

// The files the agent edited in each chat, kept on this machine
// ("ai_chat_edited_files_v1_" and the chat id) so that the chat's list of
// changed files survives a restart. Before the store is open loads give
// nothing and writes are dropped.
class AiConversationEditedFilesStore {
public:
    static inline const QString keyPrefix = QStringLiteral("ai_chat_edited_files_v1_");

    explicit AiConversationEditedFilesStore(GetStorageHelper &storage);
    static AiConversationEditedFilesStore &instance();

    // Trimmed, non-empty, unique paths in order; no path left removes the key.
    void save(const QString &chatId, const QStringList &paths);
    // Empty for an empty id, a missing key or a value that is not a list.
    QStringList load(const QString &chatId) const;
    void clear(const QString &chatId);

private:
    GetStorageHelper &m_storage;
};

} // namespace orvane
