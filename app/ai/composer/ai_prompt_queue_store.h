#pragma once

#include "app/ai/composer/ai_prompt_queue_item.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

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
    // Beside a project's queues: the ids of queued prompts its project
    // machine holds from the last publish it accepted (ids only).
    static inline const QString machineHeldIdsKeyPrefix = QStringLiteral("ai_prompt_queue_machine_ids_v1_");

    explicit AiPromptQueueStore(GetStorageHelper &storage);
    static AiPromptQueueStore &instance();

    void save(const QString &scope, const Queues &queues);
    // Items whose attachments' files are gone lose them; an item left with
    // neither text nor attachments is dropped.
    Queues load(const QString &scope) const;

    // An empty set removes the key.
    void saveMachineHeldIds(const QString &scope, const QSet<QString> &ids);
    QSet<QString> loadMachineHeldIds(const QString &scope) const;
    // Waits until what was written is on disk; true when it is (or nothing
    // is bound).
    QCoro::Task<bool> flush();

private:
    class Backend;
    std::optional<Backend> backend() const;
    // One key of a project; an invalid value reads as absent and, written,
    // removes the key.
    QVariant readScoped(const QString &prefix, const QString &scope) const;
    void writeScoped(const QString &prefix, const QString &scope, const QVariant &value);

    GetStorageHelper &m_storage;
};

} // namespace orvane
