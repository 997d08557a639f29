/*
 * Declares the store-backed keeper of chat resume points, which holds back saves that come too
 * fast and hands out the newest one it knows for a chat. A record in m_pending carries the last
 * write time, the parked checkpoint and its timer: save fills it, flushPending empties it and
 * clear removes it.
 */
#pragma once

#include "app/core/clock.h"
#include "app/workspace/ai_cursor_durable_checkpoint.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace orvane {

class GetStorageHelper;

// Per-chat resume points in the local key-value store, written at most once
// a second per chat and run, and forgotten after six hours.
class AiCursorDurableCheckpointHelper {
public:
    // The chat id follows directly. listAll finds records by this prefix, so ones stored under
    // another prefix are not seen.
    static inline const QString keyPrefix = QStringLiteral("ai_cursor_durable_cp_v1_");
    static constexpr qint64 writeIntervalMs = 1000;
    static constexpr qint64 staleAfterMs = 21600000;

    // Without a store, the process-wide local store.
    explicit AiCursorDurableCheckpointHelper(GetStorageHelper *storage = nullptr);
    ~AiCursorDurableCheckpointHelper();
    // A copy would carry timers whose callbacks point at the first object.
    AiCursorDurableCheckpointHelper(const AiCursorDurableCheckpointHelper &) = delete;
    AiCursorDurableCheckpointHelper &operator=(const AiCursorDurableCheckpointHelper &) = delete;

    static AiCursorDurableCheckpointHelper &instance();

    void save(const QString &chatId, const QString &runId, const QString &projectId, qint64 afterSeq,
              const QString &agentId = QString());
    std::optional<AiCursorDurableCheckpoint> load(const QString &chatId);
    void clear(const QString &chatId, AiCursorCheckpointClearReason reason);
    QList<AiCursorDurableCheckpoint> listAll(const QString &projectIdFilter = QString());

    static AiCursorRunLifecycle lifecycleFromProbe(bool finished, const std::optional<QString> &status,
                                                   bool unfinishedLog);

private:
    struct PendingCheckpointWrite {
        QString signature;
        qint64 lastWriteMs = 0;
        // Set while a save is held back, empty otherwise.
        std::optional<AiCursorDurableCheckpoint> pending;
        TimerHandle timer;
    };

    GetStorageHelper *storage() const;
    bool isStale(const AiCursorDurableCheckpoint &checkpoint) const;
    void write(const AiCursorDurableCheckpoint &checkpoint);
    void flushPending(const QString &chatId);

    // Not owned. Null means the process-wide store, looked up on use.
    GetStorageHelper *m_storage;
    QHash<QString, PendingCheckpointWrite> m_pending;
};

} // namespace orvane
