/*
 * Keeps one resume point per chat in the key-value store and limits how often it is written. save
 * writes at once or parks the newest checkpoint in m_pending until a timer runs flushPending; load
 * looks at the parked one first, then at the store. clear drops both copies, and load and listAll
 * call it for stored records that have grown stale. m_pending has no lock, so calls and timer
 * callbacks have to share one thread.
 */
#include "app/workspace/ai_cursor_durable_checkpoint_helper.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/get_storage_helper.h"
#include "app/workspace/ai_cursor_transport_metrics_helper.h"

namespace orvane {

AiCursorDurableCheckpointHelper::AiCursorDurableCheckpointHelper(GetStorageHelper *storage) : m_storage(storage) {}

// The timer callbacks capture this, so none may fire once the object is gone.
AiCursorDurableCheckpointHelper::~AiCursorDurableCheckpointHelper()
{
    for (auto &record : m_pending)
        record.timer.cancel();
}

AiCursorDurableCheckpointHelper &AiCursorDurableCheckpointHelper::instance()
{
    static AiCursorDurableCheckpointHelper helper;
    return helper;
}

GetStorageHelper *AiCursorDurableCheckpointHelper::storage() const
{
    // Asked anew every time: the store may be bound after this helper.
    GetStorageHelper *store = m_storage ? m_storage : &GetStorageHelper::instance();
    return store->isReady() ? store : nullptr;
}

bool AiCursorDurableCheckpointHelper::isStale(const AiCursorDurableCheckpoint &checkpoint) const
{
    // A time stamp that was missing or unreadable comes in as 0 and counts as stale. The
    // comparison is strict: a record aged exactly 21600000 ms is still good, one millisecond more
    // is not.
    return checkpoint.updatedAtMs <= 0 || Clock::instance().nowMs() - checkpoint.updatedAtMs > staleAfterMs;
}

void AiCursorDurableCheckpointHelper::write(const AiCursorDurableCheckpoint &checkpoint)
{
    if (GetStorageHelper *store = storage())
        store->setByKey(keyPrefix + checkpoint.chatId, checkpoint.toJson());
}

void AiCursorDurableCheckpointHelper::save(const QString &chatId, const QString &runId, const QString &projectId,
                                           qint64 afterSeq, const QString &agentId)
{
    AiCursorDurableCheckpoint checkpoint;
    checkpoint.chatId = chatId.trimmed();
    checkpoint.runId = runId.trimmed();
    if (checkpoint.chatId.isEmpty() || checkpoint.runId.isEmpty())
        return;
    checkpoint.projectId = projectId.trimmed();
    checkpoint.afterSeq = std::max<qint64>(afterSeq, 0);
    checkpoint.updatedAtMs = Clock::instance().nowMs();
    if (!agentId.trimmed().isEmpty())
        checkpoint.agentId = agentId.trimmed();
    // Made of the run and the agent alone. A new afterSeq or project id under the same run is
    // throttled, while a new run or agent is written at once.
    const QString signature = checkpoint.runId + QLatin1Char('|') + checkpoint.agentId.value_or(QString());

    const qint64 now = Clock::instance().nowMs();
    auto it = m_pending.find(checkpoint.chatId);
    if (it != m_pending.end() && it->signature == signature && now < it->lastWriteMs + writeIntervalMs) {
        it->pending = checkpoint;
        // The timer is armed once and not pushed back by later saves, so a steady stream still
        // gets written. With a write at 10000, a save at 10300 sets a 700 ms timer, one at 10800
        // just replaces the parked checkpoint, and at 11000 that last one is written.
        if (!it->timer.isActive()) {
            // The callback looks the record up again by id, since a hash iterator may be invalid
            // by the time it fires.
            const QString id = checkpoint.chatId;
            it->timer = Clock::instance().singleShot(it->lastWriteMs + writeIntervalMs - now,
                                                     [this, id] { flushPending(id); });
        }
        return;
    }
    // The whole record is replaced, which also drops a checkpoint parked for an earlier run, so
    // its timer has to go first.
    if (it != m_pending.end())
        it->timer.cancel();
    m_pending.insert(checkpoint.chatId, PendingCheckpointWrite{signature, now, std::nullopt, TimerHandle()});
    write(checkpoint);
}

void AiCursorDurableCheckpointHelper::flushPending(const QString &chatId)
{
    auto it = m_pending.find(chatId);
    if (it == m_pending.end() || !it->pending)
        return;
    const AiCursorDurableCheckpoint checkpoint = *it->pending;
    it->pending.reset();
    it->timer = TimerHandle();
    // Counts as a write: the next save for this run waits a full interval from here.
    it->lastWriteMs = Clock::instance().nowMs();
    write(checkpoint);
}

std::optional<AiCursorDurableCheckpoint> AiCursorDurableCheckpointHelper::load(const QString &chatId)
{
    const QString id = chatId.trimmed();
    GetStorageHelper *store = storage();
    if (id.isEmpty() || !store)
        return std::nullopt;
    // A save held back by the write interval is the newest resume point: a
    // replay asked for within a second of the runner's save must not read
    // the older stored one.
    if (const auto it = m_pending.constFind(id); it != m_pending.constEnd() && it->pending)
        return it->pending;
    const QVariant stored = store->getByKey(keyPrefix + id);
    if (stored.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const auto checkpoint = AiCursorDurableCheckpoint::fromJson(id, stored.toMap());
    if (!checkpoint)
        return std::nullopt;
    if (isStale(*checkpoint)) {
        clear(id, AiCursorCheckpointClearReason::staleAge);
        return std::nullopt;
    }
    return checkpoint;
}

void AiCursorDurableCheckpointHelper::clear(const QString &chatId, AiCursorCheckpointClearReason reason)
{
    const QString id = chatId.trimmed();
    if (id.isEmpty())
        return;
    // Comes before the removal and does not depend on a ready store: a parked write left behind
    // would put the key back when its timer fires.
    auto it = m_pending.find(id);
    if (it != m_pending.end()) {
        it->timer.cancel();
        m_pending.erase(it);
    }
    GetStorageHelper *store = storage();
    if (!store || !store->getStorage().hasData(keyPrefix + id))
        return;
    store->getStorage().remove(keyPrefix + id);
    AiCursorTransportMetricsHelper::logCheckpointClear(id, toWire(reason));
}

QList<AiCursorDurableCheckpoint> AiCursorDurableCheckpointHelper::listAll(const QString &projectIdFilter)
{
    QList<AiCursorDurableCheckpoint> found;
    GetStorageHelper *store = storage();
    if (!store)
        return found;
    QStringList keys;
    try {
        keys = store->getStorage().getKeys();
    } catch (...) {
        log(QStringLiteral("AiCursorDurableCheckpointHelper keys: ") + errorText(std::current_exception()));
        return found;
    }
    const QString filter = projectIdFilter.trimmed();
    for (const QString &key : keys) {
        if (!key.startsWith(keyPrefix) || key.size() == keyPrefix.size())
            continue;
        const QString chatId = key.mid(keyPrefix.size());
        const QVariant stored = store->getByKey(key);
        if (stored.typeId() != QMetaType::QVariantMap)
            continue;
        const auto checkpoint = AiCursorDurableCheckpoint::fromJson(chatId, stored.toMap());
        if (!checkpoint)
            continue;
        // Runs before the project filter, so stale records of other projects are removed too. The
        // loop walks its own list of keys, which the removal does not disturb.
        if (isStale(*checkpoint)) {
            clear(chatId, AiCursorCheckpointClearReason::staleAge);
            continue;
        }
        if (filter.isEmpty() || checkpoint->projectId == filter)
            found.append(*checkpoint);
    }
    return found;
}

AiCursorRunLifecycle AiCursorDurableCheckpointHelper::lifecycleFromProbe(bool finished,
                                                                         const std::optional<QString> &status,
                                                                         bool unfinishedLog)
{
    // Checks go from strongest to weakest: the finished flag, an ending status, a live status,
    // then an unfinished log. So "error" or "expired" counts as finished even with an unfinished
    // log, and "queued" is recoverable with such a log and unknown without one.
    const QString s = status.value_or(QString()).trimmed().toLower();
    if (finished)
        return AiCursorRunLifecycle::finished;
    for (const char *done : {"finished", "done", "completed", "error", "cancelled", "expired"}) {
        if (s == QLatin1String(done))
            return AiCursorRunLifecycle::finished;
    }
    if (s == QLatin1String("running") || s == QLatin1String("active"))
        return AiCursorRunLifecycle::running;
    if (unfinishedLog || s == QLatin1String("recoverable"))
        return AiCursorRunLifecycle::recoverable;
    return AiCursorRunLifecycle::unknown;
}

} // namespace orvane
