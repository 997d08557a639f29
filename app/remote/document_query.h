#pragma once

#include "app/platform/backend/document_snapshot.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace orvane {

// Filter operators of document queries.
enum class QueryType {
    isEqualTo,
    isNotEqualTo,
    isGreaterThanOrEqualTo,
    isLessThanOrEqualTo,
    whereIn,          // the value is a list
    arrayContainsAny, // the value is a list
};

struct QueryCondition {
    QString field; // a field name or dotted field path
    QVariant value;
    QueryType type = QueryType::isEqualTo;
};

// One ordering of a query.
struct QueryDescending {
    QString orderByField;
    bool isDescending = false;
};

// One page of a query. An empty page is never returned: no document means no page.
struct FirestorePageResult {
    QList<QVariantMap> docs;
    // Passed back as startAfter to read the next page.
    DocumentSnapshot lastDocument;
    // The page is full, so another may follow.
    bool hasMore = false;
};

// One result of a live query.
struct FirestoreSnapshotEvent {
    QList<QVariantMap> docs;
    bool isFromCache = false;
};

// Paged loads that remember their last document between calls.
enum class LoadType { aiChatMessages };

// Ordering and size of a plain query.
struct DocumentsQueryOptions {
    QString orderByField; // empty: unordered
    bool isDescending = false;
    std::optional<int> limit;
};

// A conditions stream orders descending unless told otherwise.
struct ConditionsStreamOptions {
    QString orderByField; // empty: unordered, whatever isDescending says
    bool isDescending = true;
    std::optional<int> limit;
};

struct ConditionsPageOptions {
    // Ordered descending; ignored when orderings are given.
    QString orderByField;
    std::optional<QList<QueryDescending>> orderings;
    std::optional<DocumentSnapshot> startAfter;
};

} // namespace orvane
