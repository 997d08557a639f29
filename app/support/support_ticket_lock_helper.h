#pragma once

#include <QFuture>
#include <QList>
#include <QPromise>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace orvane {

class DocumentStore;

// Reads and writes the reply-lock fields of ticket documents, one operation
// at a time across the process (in call order, whether earlier ones
// succeeded or not). Acquire, renew and release each run in a store
// transaction, so a renew can never refresh a lock someone else took over.
// None of them throws: failures are logged and answer false or nothing.
class SupportTicketLockHelper {
public:
    static SupportTicketLockHelper &instance();

    // True when the caller now holds the lock (taken, taken over from an
    // expired holder, or renewed). A missing ticket is not locked: false,
    // nothing written.
    QCoro::Task<bool> tryAcquireLock(QString displayName, QString ticketId, QString userId);
    // True when the heartbeat was written for the caller's own lock.
    QCoro::Task<bool> renewHeartbeat(QString ticketId, QString userId);
    // Deletes the three lock fields when the caller is the named holder,
    // expired or not; otherwise writes nothing.
    QCoro::Task<void> releaseLock(QString ticketId, QString userId);

    // Tests: forget a queue left by an earlier test's store.
    void resetForTest();

private:
    QCoro::Task<void> waitForTurn();
    void endTurn();

    static QCoro::Task<bool> acquireIn(std::shared_ptr<DocumentStore> store, QString path, QString displayName,
                                       QString userId);
    static QCoro::Task<bool> renewIn(std::shared_ptr<DocumentStore> store, QString path, QString userId);
    static QCoro::Task<void> releaseIn(std::shared_ptr<DocumentStore> store, QString path, QString userId);

    bool m_busy = false;
    QList<std::shared_ptr<QPromise<void>>> m_waiting;
};

} // namespace orvane
