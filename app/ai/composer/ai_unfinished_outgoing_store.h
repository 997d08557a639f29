#pragma once

#include "app/remote/chat_pending_attachment_model.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvane {

class GetStorageHelper;

// The user message whose send was interrupted before the server had it.
struct AiUnfinishedOutgoing {
    QString projectId;
    QString chatId;
    QString userMessageId;
    QString prompt;
    bool uploading = false;
    QList<ChatPendingAttachmentModel> attachments;

    friend bool operator==(const AiUnfinishedOutgoing &, const AiUnfinishedOutgoing &) = default;
};

// At most one unfinished message on disk ("ai_unfinished_outgoing_v1"), so
// that a restart can explain it and offer a retry. Before the store is open
// every operation is a silent no-op and peek gives none.
class AiUnfinishedOutgoingStore {
public:
    static inline const QString storageKey = QStringLiteral("ai_unfinished_outgoing_v1");

    explicit AiUnfinishedOutgoingStore(GetStorageHelper &storage);
    static AiUnfinishedOutgoingStore &instance();

    void save(const AiUnfinishedOutgoing &record);
    // None unless "projectId", "chatId" and "userMessageId" are all set.
    std::optional<AiUnfinishedOutgoing> peek() const;
    void clear();

private:
    GetStorageHelper &m_storage;
};

} // namespace orvane
