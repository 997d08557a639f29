#pragma once

#include "app/remote/message_model.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvane {

class GetStorageHelper;

// A slim copy of each chat's last user message in the local key-value store,
// shown before any transcript of the chat is at hand; survives restarts.
class AiChatFirstPaintStore {
public:
    static constexpr int kMaxContentLength = 2000;
    static inline const QString keyPrefix = QStringLiteral("AiChatFirstPaintStore.");

    explicit AiChatFirstPaintStore(GetStorageHelper &storage) : m_storage(storage) {}
    static AiChatFirstPaintStore &instance();

    // The record is written after the caller's current synchronous work.
    void saveLastUser(const QString &chatId, const QList<MessageModel> &transcript);
    std::optional<MessageModel> loadLastUser(const QString &chatId) const;
    void remove(const QString &chatId);

    static std::optional<MessageModel> slimLastUser(const QList<MessageModel> &transcript);

private:
    GetStorageHelper &m_storage;
};

} // namespace orvane
