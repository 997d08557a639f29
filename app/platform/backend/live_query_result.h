#pragma once

#include "app/platform/backend/document_snapshot.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <vector>

namespace orvane {

// The last result a live query delivered, and how a new result differs from
// it. Entries are kept in query order by their sort keys (one per ordering,
// compared as bytes, the last one the document id), and a document's stored
// bytes stand for its data: equal bytes, equal document.
class LiveQueryResult {
public:
    struct Entry {
        QString id;
        QByteArray data;
        std::vector<QByteArray> sortKeys;
    };

    struct Change {
        DocumentChange::Type type;
        Entry entry;
        int oldIndex;
        int newIndex;
    };

    // `descending` holds the direction of each sort key.
    explicit LiveQueryResult(std::vector<bool> descending) : m_descending(std::move(descending)) {}

    const std::vector<Entry> &entries() const { return m_entries; }

    // Takes `next` (in query order) as the new result and returns what
    // changed: removals, then additions, then modifications, each in query
    // order, with indexes as if applied one after another.
    std::vector<Change> replace(std::vector<Entry> next);

    // Like replace(), for a result without a limit: only the documents in
    // `touched` may have changed, and `matching` are those of them that match
    // the query now.
    std::vector<Change> update(const QSet<QString> &touched, std::vector<Entry> matching);

    bool lessThan(const Entry &a, const Entry &b) const;

private:
    std::vector<bool> m_descending;
    std::vector<Entry> m_entries;
};

} // namespace orvane
