#pragma once

#include "app/platform/backend/document_snapshot.h"
#include "app/platform/backend/write_batch.h"

#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

namespace orvane {

class DocumentStore;

struct TransactionOptions {
    // Attempts in all, the first included.
    int maxAttempts = 5;
    // Time limit of the whole run (all attempts), on the project's clock.
    qint64 timeoutMs = 30000;
};

// The view a transaction body has of the store: reads, then writes. The
// writes are buffered and committed together when the body has finished, and
// only if no document the body read has changed since; otherwise the store
// runs the body again. A read after a write is refused ("invalid-argument").
class Transaction {
public:
    virtual ~Transaction() = default;

    virtual QCoro::Task<DocumentSnapshot> get(QString documentPath) = 0;

    Transaction &set(const QString &documentPath, const QVariantMap &data, WriteMode mode = WriteMode::Replace);
    Transaction &update(const QString &documentPath, const QVariantMap &fields);
    Transaction &remove(const QString &documentPath);

    const WriteBatch &writes() const { return m_writes; }

protected:
    // Commits the buffered writes; fails with "aborted" when a document that
    // was read has changed.
    virtual QCoro::Task<void> commit() = 0;
    // Implementations of get() call this first.
    void checkReadAllowed() const;

    WriteBatch m_writes;

private:
    friend class DocumentStore;
};

} // namespace orvane
