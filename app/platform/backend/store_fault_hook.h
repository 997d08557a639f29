#pragma once

#include "app/platform/backend/store_error.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvane {

// Operations a planned failure can hit.
enum class StoreOperation {
    Get,    // a document read (transactions included); path: the document
    Query,  // a query read; path: the collection
    Set,    // a set of the document, alone, in a batch or in a transaction
    Update, // an update of the document
    Delete, // a delete of the document
    Commit, // any commit that writes the document
    Listen, // starting a listener; path: the document or the collection
};

// "get", "query", "set", "update", "delete", "commit", "listen".
QString toWire(StoreOperation operation);

// Planned failures, so that tests can take every failure path: the next
// `times` operations of a kind on a path fail with the given code. A fault
// path matches the operation's path and everything below it; an empty fault
// path matches every path.
class StoreFaultHook {
public:
    void failNext(StoreOperation operation, const QString &path, StoreCode code, int times = 1,
                  const QString &message = QString());
    void clear();
    int pendingCount() const;

    // Consumes one planned failure matching the operation, if any, and
    // returns the error to throw.
    std::optional<StoreError> take(StoreOperation operation, const QString &path);

private:
    struct Fault {
        StoreOperation operation;
        QString path;
        StoreCode code;
        int remaining;
        QString message;
    };
    std::vector<Fault> m_faults;
};

} // namespace orvane
