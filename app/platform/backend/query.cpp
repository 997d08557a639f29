/*
 * Builds and validates queries as immutable values, then works out the parts a store needs to run
 * them. Each chaining call checks its own argument, copies the query and changes the copy, so a
 * half-built query can be reused for several others. Cursors are kept as given, because orderings
 * may still be added after them. effectiveOrders() settles the final ordering and boundValues()
 * matches a cursor to it, so a cursor that does not fit fails there and not in the call that set
 * it.
 */
#include "app/platform/backend/query.h"

#include "app/platform/backend/store_error.h"
#include "app/platform/backend/store_path.h"

#include <set>

namespace orvane {
namespace {

[[noreturn]] void throwBadQuery(const QString &why)
{
    throw StoreError(StoreCode::InvalidArgument, QStringLiteral("Invalid query: %1").arg(why));
}

// Decides which filters make effectiveOrders() add an implicit ordering. NotEqual and NotIn count
// as inequalities; In and the array operators do not.
bool isInequalityOperator(QueryOperator op)
{
    switch (op) {
    case QueryOperator::NotEqual:
    case QueryOperator::LessThan:
    case QueryOperator::LessThanOrEqual:
    case QueryOperator::GreaterThan:
    case QueryOperator::GreaterThanOrEqual:
    case QueryOperator::NotIn:
        return true;
    default:
        return false;
    }
}

bool takesValueList(QueryOperator op)
{
    return op == QueryOperator::In || op == QueryOperator::NotIn || op == QueryOperator::ArrayContainsAny;
}

// Operators the hosted store refuses to combine in one query.
std::vector<QueryOperator> conflictingOperators(QueryOperator op)
{
    using Op = QueryOperator;
    // An operator that lists itself may appear once per query, so a second != is refused. Each
    // pair has to be listed from both sides, because where() looks up only the operator being
    // added and compares it with the filters already there.
    switch (op) {
    case Op::ArrayContains: return {Op::ArrayContains, Op::ArrayContainsAny};
    case Op::ArrayContainsAny: return {Op::ArrayContains, Op::ArrayContainsAny, Op::NotIn};
    case Op::In: return {Op::NotIn};
    case Op::NotIn: return {Op::ArrayContainsAny, Op::In, Op::NotIn, Op::NotEqual};
    case Op::NotEqual: return {Op::NotEqual, Op::NotIn};
    default: return {};
    }
}

// Ids are compared as plain text within one collection, so a path such as "users/7" is refused
// where "7" is accepted.
void checkDocumentIdValue(const StoreValue &value)
{
    if (value.type() != StoreValue::Type::String || value.stringValue().isEmpty())
        throwBadQuery(QStringLiteral("a document id is compared with a non-empty text id"));
    if (value.stringValue().contains(QLatin1Char('/'))) {
        throwBadQuery(QStringLiteral("a document id is compared with plain ids, but '%1' contains a '/'")
                          .arg(value.stringValue()));
    }
}

} // namespace

QString toWire(QueryOperator op)
{
    switch (op) {
    case QueryOperator::Equal: return QStringLiteral("==");
    case QueryOperator::NotEqual: return QStringLiteral("!=");
    case QueryOperator::LessThan: return QStringLiteral("<");
    case QueryOperator::LessThanOrEqual: return QStringLiteral("<=");
    case QueryOperator::GreaterThan: return QStringLiteral(">");
    case QueryOperator::GreaterThanOrEqual: return QStringLiteral(">=");
    case QueryOperator::In: return QStringLiteral("in");
    case QueryOperator::NotIn: return QStringLiteral("not-in");
    case QueryOperator::ArrayContains: return QStringLiteral("array-contains");
    case QueryOperator::ArrayContainsAny: return QStringLiteral("array-contains-any");
    }
    // Reached only by a value outside the enum.
    return QString();
}

Query::Query(const QString &collectionPath) : m_collectionPath(StorePath::collection(collectionPath).path()) {}

Query Query::where(const QString &field, QueryOperator op, const QVariant &value) const
{
    return where(FieldPath::parse(field), op, value);
}

// Checks run from the general to the specific, and the query is copied only after all of them
// pass. A refused filter therefore leaves nothing half added.
Query Query::where(const FieldPath &field, QueryOperator op, const QVariant &value) const
{
    const QString opName = toWire(op);
    if (field.isEmpty())
        throwBadQuery(QStringLiteral("a filter needs a field"));
    StoreValue converted = StoreValue::fromVariant(value, field.canonical());
    if (converted.containsSentinel())
        throwBadQuery(QStringLiteral("a write sentinel cannot be compared"));

    if (takesValueList(op)) {
        if (converted.type() != StoreValue::Type::List)
            throwBadQuery(QStringLiteral("'%1' needs a list of values").arg(opName));
        const int count = int(converted.listValue().size());
        // Eleven values are too many for not-in but fit in and array-contains-any, which stop at
        // 30.
        const int max = op == QueryOperator::NotIn ? kMaxNotInValues : kMaxInValues;
        if (count == 0)
            throwBadQuery(QStringLiteral("'%1' needs at least one value").arg(opName));
        if (count > max)
            throwBadQuery(QStringLiteral("'%1' takes at most %2 values, got %3").arg(opName).arg(max).arg(count));
    } else if (op != QueryOperator::Equal && op != QueryOperator::NotEqual &&
               (converted.isNull() || converted.isNaN())) {
        // This branch also covers array-contains, so looking for null or NaN in an array is
        // refused. Elements inside a value list are not checked here: a null within an in list
        // passes.
        throwBadQuery(QStringLiteral("%1 can only be compared with '==' and '!='")
                          .arg(converted.isNull() ? QStringLiteral("null") : QStringLiteral("NaN")));
    }

    if (field.isDocumentId()) {
        if (op == QueryOperator::ArrayContains || op == QueryOperator::ArrayContainsAny)
            throwBadQuery(QStringLiteral("'%1' cannot be used with the document id").arg(opName));
        if (takesValueList(op)) {
            for (const auto &element : converted.listValue())
                checkDocumentIdValue(element);
        } else {
            // The null that == lets through above is stopped here, since an id has to be non-empty
            // text.
            checkDocumentIdValue(converted);
        }
    }

    // The fields play no part in this check: not-in on one field conflicts with != on another.
    for (const QueryOperator other : conflictingOperators(op)) {
        for (const auto &existing : m_filters) {
            if (existing.op == other) {
                throwBadQuery(QStringLiteral("'%1' cannot be combined with '%2' in one query")
                                  .arg(opName, toWire(other)));
            }
        }
    }

    Query next = *this;
    next.m_filters.push_back(QueryFilter{field, op, std::move(converted)});
    return next;
}

Query Query::orderBy(const QString &field, bool descending) const
{
    return orderBy(FieldPath::parse(field), descending);
}

// Ordering twice by one field is accepted here; effectiveOrders() keeps the first of the two.
Query Query::orderBy(const FieldPath &field, bool descending) const
{
    if (field.isEmpty())
        throwBadQuery(QStringLiteral("an ordering needs a field"));
    Query next = *this;
    next.m_orders.push_back(QueryOrder{field, descending});
    return next;
}

// A later limit replaces an earlier one.
Query Query::limit(int count) const
{
    if (count <= 0)
        throwBadQuery(QStringLiteral("the limit must be positive, got %1").arg(count));
    Query next = *this;
    next.m_limit = count;
    return next;
}

// The query holds one bound per side, so startAfter() called after startAt() replaces it,
// inclusiveness included.
Query Query::withBound(bool start, QueryBound bound) const
{
    Query next = *this;
    (start ? next.m_start : next.m_end) = std::move(bound);
    return next;
}

namespace {
// The values are converted and checked for sentinels now, but their number and any document ids
// among them are checked in boundValues(), once the orderings are known. The label cursor[0],
// cursor[1] and so on gives the position of the value being converted.
QueryBound boundFromQueryValues(const QVariantList &values, bool inclusive)
{
    QueryBound bound;
    bound.inclusive = inclusive;
    int i = 0;
    for (const QVariant &value : values) {
        StoreValue converted = StoreValue::fromVariant(value, QStringLiteral("cursor[%1]").arg(i++));
        if (converted.containsSentinel())
            throwBadQuery(QStringLiteral("a write sentinel cannot be a cursor value"));
        bound.values.push_back(std::move(converted));
    }
    return bound;
}

// Keeps the whole snapshot instead of picking values from it, because which fields are needed
// depends on orderings that may be added later.
QueryBound boundFromQueryDocument(const DocumentSnapshot &document, bool inclusive)
{
    QueryBound bound;
    bound.document = document;
    bound.inclusive = inclusive;
    return bound;
}
} // namespace

// The first argument of withBound() picks the side (true for start), the last one of the helper
// says whether the position itself belongs to the result.
Query Query::startAt(const QVariantList &values) const { return withBound(true, boundFromQueryValues(values, true)); }
Query Query::startAfter(const QVariantList &values) const { return withBound(true, boundFromQueryValues(values, false)); }
Query Query::endAt(const QVariantList &values) const { return withBound(false, boundFromQueryValues(values, true)); }
Query Query::endBefore(const QVariantList &values) const { return withBound(false, boundFromQueryValues(values, false)); }

Query Query::startAtDocument(const DocumentSnapshot &document) const
{
    return withBound(true, boundFromQueryDocument(document, true));
}

Query Query::startAfterDocument(const DocumentSnapshot &document) const
{
    return withBound(true, boundFromQueryDocument(document, false));
}

Query Query::endAtDocument(const DocumentSnapshot &document) const
{
    return withBound(false, boundFromQueryDocument(document, true));
}

Query Query::endBeforeDocument(const DocumentSnapshot &document) const
{
    return withBound(false, boundFromQueryDocument(document, false));
}

// For a filter age > 18 and an ordering by name descending, the result is name, age, document id,
// all descending. With no ordering given, the implicit ones are ascending. Ending on the unique id
// gives documents with equal field values a fixed order.
std::vector<QueryOrder> Query::effectiveOrders() const
{
    std::vector<QueryOrder> orders;
    std::set<FieldPath> seen;
    for (const auto &order : m_orders) {
        if (seen.insert(order.field).second)
            orders.push_back(order);
    }
    const bool descending = m_orders.empty() ? false : m_orders.back().descending;
    // The set removes repeats, so age > 18 with age < 65 adds one ordering. Several fields come
    // out in FieldPath's sort order, whatever the order of the filters.
    std::set<FieldPath> inequalities;
    for (const auto &filter : m_filters) {
        if (isInequalityOperator(filter.op) && !seen.count(filter.field))
            inequalities.insert(filter.field);
    }
    for (const auto &field : inequalities) {
        orders.push_back(QueryOrder{field, descending});
        // Needed for an inequality on the document id itself, which would otherwise be added a
        // second time below.
        seen.insert(field);
    }
    if (!seen.count(FieldPath::documentId()))
        orders.push_back(QueryOrder{FieldPath::documentId(), descending});
    return orders;
}

// A cursor given as values may yield fewer values than there are orderings; a document yields
// exactly one for each.
std::vector<StoreValue> Query::boundValues(const QueryBound &bound) const
{
    const std::vector<QueryOrder> orders = effectiveOrders();
    if (!bound.document) {
        if (bound.values.size() > orders.size()) {
            throwBadQuery(QStringLiteral("a cursor has %1 values but the query has only %2 orderings")
                              .arg(bound.values.size())
                              .arg(orders.size()));
        }
        // Only a value that lines up with the id ordering has to be a plain id. The size check
        // above keeps orders[i] in range.
        for (size_t i = 0; i < bound.values.size(); ++i) {
            if (orders[i].field.isDocumentId())
                checkDocumentIdValue(bound.values[i]);
        }
        return bound.values;
    }
    const DocumentSnapshot &doc = *bound.document;
    if (!doc.exists)
        throwBadQuery(QStringLiteral("a cursor document must exist ('%1' does not)").arg(doc.path));
    const StoreValue::Map fields = StoreValue::mapFromVariant(doc.data);
    std::vector<StoreValue> values;
    for (const auto &order : orders) {
        if (order.field.isDocumentId()) {
            values.push_back(StoreValue::string(doc.id));
            continue;
        }
        const StoreValue *value = lookupField(fields, order.field);
        // A field that holds null is found and used; only a missing one is an error.
        if (!value) {
            throwBadQuery(QStringLiteral("the cursor document '%1' has no field '%2' to order by")
                              .arg(doc.path, order.field.canonical()));
        }
        values.push_back(*value);
    }
    return values;
}

// The result points into `fields` and is valid only as long as that map is. An empty path gives
// null.
const StoreValue *lookupField(const StoreValue::Map &fields, const FieldPath &path)
{
    const StoreValue::Map *level = &fields;
    const StoreValue *found = nullptr;
    for (const QString &segment : path.segments()) {
        if (!level)
            return nullptr;
        auto it = level->find(segment);
        if (it == level->end())
            return nullptr;
        found = &it->second;
        // A value that is not a map ends the descent: for the path a.b in {a: 5}, `a` is found,
        // but the next segment finds no level and the result is null.
        level = found->type() == StoreValue::Type::Map ? &found->mapValue() : nullptr;
    }
    return found;
}

} // namespace orvane
