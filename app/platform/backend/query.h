#pragma once

#include "app/platform/backend/document_snapshot.h"
#include "app/platform/backend/field_path.h"
#include "app/platform/backend/store_value.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>
#include <vector>

namespace orvane {

enum class QueryOperator {
    Equal,
    NotEqual,
    LessThan,
    LessThanOrEqual,
    GreaterThan,
    GreaterThanOrEqual,
    In,
    NotIn,
    ArrayContains,
    ArrayContainsAny,
};

// "==", "!=", "<", "<=", ">", ">=", "in", "not-in", "array-contains", "array-contains-any".
QString toWire(QueryOperator op);

struct QueryFilter {
    FieldPath field;
    QueryOperator op = QueryOperator::Equal;
    StoreValue value; // a list for in, not-in and array-contains-any
};

struct QueryOrder {
    FieldPath field;
    bool descending = false;
};

// A start or end position: values of the orderings in order (fewer values
// than orderings compare only the leading ones), or a document whose values
// are taken when the query runs.
struct QueryBound {
    std::vector<StoreValue> values;
    std::optional<DocumentSnapshot> document;
    bool inclusive = true; // startAt/endAt; false for startAfter/endBefore
};

// A query over one collection, built by chaining (each call returns a new
// query). Rules are those of the hosted store and are checked as the query is
// built, so a bad query fails with "invalid-argument" before it runs:
// - in and array-contains-any take 1 to 30 values, not-in 1 to 10;
// - null and NaN compare only with == and !=;
// - a document id (FieldPath::documentId()) is compared with plain ids only;
// - array-contains and array-contains-any at most once, not-in not together
//   with in, array-contains-any, != or another not-in.
// Semantics: a filter or ordering on a field leaves out documents without
// that field; <, <=, >, >= match only values of the compared value's type
// (numbers of either kind together); != and not-in need the field (not-in
// leaves out null). Results are ordered by the orderings given, then by every
// field with an inequality not yet ordered, then by document id, the implicit
// ones in the direction of the last ordering given.
class Query {
public:
    static constexpr int kMaxInValues = 30;
    static constexpr int kMaxNotInValues = 10;

    explicit Query(const QString &collectionPath);

    Query where(const QString &field, QueryOperator op, const QVariant &value) const;
    Query where(const FieldPath &field, QueryOperator op, const QVariant &value) const;
    Query orderBy(const QString &field, bool descending = false) const;
    Query orderBy(const FieldPath &field, bool descending = false) const;
    Query limit(int count) const;

    Query startAt(const QVariantList &values) const;
    Query startAfter(const QVariantList &values) const;
    Query endAt(const QVariantList &values) const;
    Query endBefore(const QVariantList &values) const;
    Query startAtDocument(const DocumentSnapshot &document) const;
    Query startAfterDocument(const DocumentSnapshot &document) const;
    Query endAtDocument(const DocumentSnapshot &document) const;
    Query endBeforeDocument(const DocumentSnapshot &document) const;

    const QString &collectionPath() const { return m_collectionPath; }
    const std::vector<QueryFilter> &filters() const { return m_filters; }
    const std::vector<QueryOrder> &orders() const { return m_orders; }
    std::optional<int> limitCount() const { return m_limit; }
    const std::optional<QueryBound> &startBound() const { return m_start; }
    const std::optional<QueryBound> &endBound() const { return m_end; }

    // The full ordering, implicit parts included; always ends with the document id.
    std::vector<QueryOrder> effectiveOrders() const;
    // The values of a bound against effectiveOrders(). Throws "invalid-argument"
    // for a bound document that does not exist or lacks an ordered field, and
    // for more values than orderings.
    std::vector<StoreValue> boundValues(const QueryBound &bound) const;

private:
    Query withBound(bool start, QueryBound bound) const;

    QString m_collectionPath;
    std::vector<QueryFilter> m_filters;
    std::vector<QueryOrder> m_orders;
    std::optional<int> m_limit;
    std::optional<QueryBound> m_start;
    std::optional<QueryBound> m_end;
};

// The value at a field path of a document's fields, if there is one.
const StoreValue *lookupField(const StoreValue::Map &fields, const FieldPath &path);

} // namespace orvane
