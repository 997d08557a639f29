/*
 * Puts reply-lock operations in a queue and runs each one as a store transaction on the ticket
 * document. A public call waits in waitForTurn, then holds a LockTurn whose destructor calls
 * endTurn, and passes the ticket's path to acquireIn, renewIn or releaseIn. Those wrap an attempt
 * coroutine for runTransaction; the attempt reads the ticket, decides, and writes by merge so the
 * other ticket fields stay. The queue is m_busy plus m_waiting with no mutex around them, so calls
 * have to come from one thread.
 */
#include "app/support/support_ticket_lock_helper.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/backend/backend_app.h"
#include "app/platform/backend/document_store.h"
#include "app/platform/backend/field_value.h"
#include "app/platform/backend/transaction.h"
#include "app/remote/crud_firestore.h"
#include "app/support/support_ticket_lock.h"

#include <qcoro/qcorofuture.h>

namespace orvane {

namespace {

const QString kTickets = QStringLiteral("Support/tickets/SupportTickets");

// Clock gives milliseconds and the lock checks take microseconds: 5 ms becomes 5000. The last
// three digits are therefore zero.
qint64 lockNowMicros() { return Clock::instance().nowMs() * 1000; }

SupportTicketLock lockFromSnapshot(const DocumentSnapshot &snapshot)
{
    return snapshot.exists ? SupportTicketLock::fromMap(snapshot.data) : SupportTicketLock{};
}

// Another holder whose lock is still alive.
bool lockedByOther(const SupportTicketLock &lock, const QString &userId)
{
    // The clock is read once, so both checks judge the lock at the same instant.
    const qint64 now = lockNowMicros();
    return !lock.holdsLockFor(userId, now) && lock.hasActiveHolder(now);
}

// Releases the queue whichever way the operation ends.
struct LockTurn {
    std::function<void()> end;
    ~LockTurn() { end(); }
};

} // namespace

SupportTicketLockHelper &SupportTicketLockHelper::instance()
{
    static SupportTicketLockHelper helper;
    return helper;
}

void SupportTicketLockHelper::resetForTest()
{
    m_busy = false;
    m_waiting.clear();
}

// A free queue is taken at once, without suspending. Otherwise the caller parks on a promise until
// endTurn finishes it. With A running and B then C waiting, A's end wakes B, B's end wakes C, and
// C's end finds the list empty and clears m_busy.
QCoro::Task<void> SupportTicketLockHelper::waitForTurn()
{
    if (!m_busy) {
        m_busy = true;
        co_return;
    }
    // Shared because QPromise can't be copied and QList needs copyable elements; the queue and
    // this suspended frame both hold it.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    m_waiting.append(promise);
    co_await promise->future();
}

void SupportTicketLockHelper::endTurn()
{
    if (m_waiting.isEmpty()) {
        m_busy = false;
        return;
    }
    // The turn passes straight to the next caller; busy stays set.
    const auto next = m_waiting.takeFirst();
    // The promise has already left the list, so a later endTurn can't hand the same caller a
    // second turn.
    next->finish();
}

// All three parameters are QStrings, so the compiler won't notice a swapped order; acquireIn takes
// its strings in a different order again. They come by value because the coroutine outlives the
// caller's arguments once it suspends.
QCoro::Task<bool> SupportTicketLockHelper::tryAcquireLock(QString displayName, QString ticketId, QString userId)
{
    co_await waitForTurn();
    // Made after the wait, so endTurn runs for a turn that was really gained. It is destroyed on
    // the normal and the failing path alike, before the awaiting caller resumes.
    LockTurn turn{[this] { endTurn(); }};
    try {
        const QString path = CRUDFirestore::documentPath(kTickets, ticketId);
        const auto store = BackendApp::documentStore();
        // The inner co_await has to stay inside the try: handing back the task itself would let a
        // failed transaction throw past the catch.
        co_return co_await acquireIn(store, path, displayName, userId);
    } catch (...) {
        log(QStringLiteral("SupportTicketLockHelper.tryAcquireLock: ") + errorText(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<bool> SupportTicketLockHelper::renewHeartbeat(QString ticketId, QString userId)
{
    co_await waitForTurn();
    LockTurn turn{[this] { endTurn(); }};
    try {
        const QString path = CRUDFirestore::documentPath(kTickets, ticketId);
        const auto store = BackendApp::documentStore();
        co_return co_await renewIn(store, path, userId);
    } catch (...) {
        log(QStringLiteral("SupportTicketLockHelper.renewHeartbeat: ") + errorText(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<void> SupportTicketLockHelper::releaseLock(QString ticketId, QString userId)
{
    co_await waitForTurn();
    LockTurn turn{[this] { endTurn(); }};
    try {
        const QString path = CRUDFirestore::documentPath(kTickets, ticketId);
        const auto store = BackendApp::documentStore();
        co_await releaseIn(store, path, userId);
    } catch (...) {
        log(QStringLiteral("SupportTicketLockHelper.releaseLock: ") + errorText(std::current_exception()));
    }
}

namespace {

// The transaction bodies take their inputs by value: a coroutine lambda's
// captures would die with the closure while the attempt still runs.
QCoro::Task<bool> lockAcquireAttempt(Transaction &tx, QString path, QString displayName, QString userId)
{
    const DocumentSnapshot snapshot = co_await tx.get(path);
    // Merging into a missing ticket would leave a lock-only document that no
    // ticket reader can read.
    if (!snapshot.exists || lockedByOther(lockFromSnapshot(snapshot), userId))
        co_return false;
    // Reached when the ticket exists and no other live holder is named, so a free, expired or own
    // lock is overwritten in full. The heartbeat is a placeholder that the store fills with its
    // own time.
    tx.set(path,
           {{QStringLiteral("supportLockUid"), userId},
            {QStringLiteral("supportLockDisplayName"), displayName},
            {QStringLiteral("supportLockHeartbeatAt"), QVariant::fromValue(FieldValue::serverTimestamp())}},
           WriteMode::Merge);
    co_return true;
}

QCoro::Task<bool> lockRenewAttempt(Transaction &tx, QString path, QString userId)
{
    const DocumentSnapshot snapshot = co_await tx.get(path);
    if (!snapshot.exists || lockedByOther(lockFromSnapshot(snapshot), userId))
        co_return false;
    tx.set(path, {{QStringLiteral("supportLockHeartbeatAt"), QVariant::fromValue(FieldValue::serverTimestamp())}},
           WriteMode::Merge);
    co_return true;
}

// The holder is compared by uid alone, with no look at the clock. Reading and deleting in one
// transaction keeps a release from wiping a lock that another user took in between.
QCoro::Task<bool> lockReleaseAttempt(Transaction &tx, QString path, QString userId)
{
    const DocumentSnapshot snapshot = co_await tx.get(path);
    if (!snapshot.exists || lockFromSnapshot(snapshot).supportLockUid != userId)
        co_return false;
    const QVariant remove = QVariant::fromValue(FieldValue::deleteField());
    // Merge mode makes the delete markers remove just these three fields and leaves the rest of
    // the ticket in place.
    tx.set(path,
           {{QStringLiteral("supportLockUid"), remove},
            {QStringLiteral("supportLockDisplayName"), remove},
            {QStringLiteral("supportLockHeartbeatAt"), remove}},
           WriteMode::Merge);
    co_return true;
}

using LockBody = std::function<QCoro::Task<bool>(Transaction &)>;

// Bodies are built outside the coroutines, so no closure type lives in a
// coroutine frame.
LockBody lockAcquireBody(QString path, QString displayName, QString userId)
{
    // This lambda is no coroutine itself: it copies its captures into the parameters of the
    // attempt, whose frame then owns them. The transaction goes by reference and must outlive the
    // attempt.
    return [=](Transaction &tx) { return lockAcquireAttempt(tx, path, displayName, userId); };
}

LockBody lockRenewBody(QString path, QString userId)
{
    return [=](Transaction &tx) { return lockRenewAttempt(tx, path, userId); };
}

LockBody lockReleaseBody(QString path, QString userId)
{
    return [=](Transaction &tx) { return lockReleaseAttempt(tx, path, userId); };
}

} // namespace

QCoro::Task<bool> SupportTicketLockHelper::acquireIn(std::shared_ptr<DocumentStore> store, QString path,
                                                     QString displayName, QString userId)
{
    // A named local lives in this frame until the transaction ends, as does the store pointer
    // taken by value.
    const LockBody body = lockAcquireBody(path, displayName, userId);
    co_return co_await store->runTransaction<bool>(body);
}

QCoro::Task<bool> SupportTicketLockHelper::renewIn(std::shared_ptr<DocumentStore> store, QString path,
                                                   QString userId)
{
    const LockBody body = lockRenewBody(path, userId);
    co_return co_await store->runTransaction<bool>(body);
}

QCoro::Task<void> SupportTicketLockHelper::releaseIn(std::shared_ptr<DocumentStore> store, QString path,
                                                     QString userId)
{
    const LockBody body = lockReleaseBody(path, userId);
    // The answer is dropped, so a caller who isn't the holder gets no sign that nothing was
    // deleted.
    co_await store->runTransaction<bool>(body);
}

} // namespace orvane
