#pragma once

#include "app/ai/composer/ai_prompt_queue_item.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace orvane {

class GetStorageHelper;

// The prompt queues of one project on disk ("ai_prompt_queues_v1_" and the
// project id), so that queued follow-ups survive a restart. Only non-empty
// queues are written; without any, the key is removed. Before the store is
// open every operation is a silent no-op and load gives nothing.
class AiPromptQueueStore {
public:
    using Queues = QMap<QString, QList<AiPromptQueueItem>>;
    static inline const QString keyPrefix = QStringLiteral("ai_prompt_queues_v1_");

    explicit AiPromptQueueStore(GetStorageHelper &storage);
    static AiPromptQueueStore &instance();

    void save(const QString &scope, const Queues &queues);
    // Items whose attachments' files are gone lose them; an item left with
    // neither text nor attachments is dropped.
    Queues load(const QString &scope) const;

private:
    class Backend;
    std::optional<Backend> backend() const;

    GetStorageHelper &m_storage;
};

} // namespace orvane
