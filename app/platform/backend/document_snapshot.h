#pragma once

#include "app/platform/backend/document_fields.h"

#include <QList>
#include <QString>
#include <QVariantMap>

namespace orvane {

// One document as read: its fields in the QVariant form of StoreValue. A
// snapshot of a document that does not exist has `exists` false and no data.
struct DocumentSnapshot {
    QString path;
    QString id;
    bool exists = false;
    DocumentFields data;
    // The embedded store has no cache: its snapshots are always confirmed.
    bool isFromCache = false;
    bool hasPendingWrites = false;

    QString collectionPath() const { return path.left(path.size() - id.size() - 1); }

    friend bool operator==(const DocumentSnapshot &, const DocumentSnapshot &) = default;
};

} // namespace orvane

// Plain handles (strings, shared fields): a query's lists of thousands grow
// by moving their bytes.
Q_DECLARE_TYPEINFO(orvane::DocumentSnapshot, Q_RELOCATABLE_TYPE);

namespace orvane {

// One change between two results of a live query. Applied in order to the
// previous list of documents, the changes give the new list: `oldIndex` is
// the document's place before its change (-1 for an added one), `newIndex`
// its place after (-1 for a removed one). Removals come first, then
// additions, then modifications, each in query order.
struct DocumentChange {
    enum class Type { Added, Modified, Removed };

    Type type = Type::Added;
    DocumentSnapshot doc;
    int oldIndex = -1;
    int newIndex = -1;

    friend bool operator==(const DocumentChange &, const DocumentChange &) = default;
};

} // namespace orvane

Q_DECLARE_TYPEINFO(orvane::DocumentChange, Q_RELOCATABLE_TYPE);

namespace orvane {

// "added", "modified", "removed".
QString toWire(DocumentChange::Type type);

// The result of a query: its documents in query order and, for a live query,
// what changed since the previous result (the first result lists every
// document as added).
struct QuerySnapshot {
    QList<DocumentSnapshot> docs;
    QList<DocumentChange> changes;
    bool isFromCache = false;

    int size() const { return int(docs.size()); }
    bool isEmpty() const { return docs.isEmpty(); }

    friend bool operator==(const QuerySnapshot &, const QuerySnapshot &) = default;
};

} // namespace orvane
