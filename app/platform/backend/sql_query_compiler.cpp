/*
 * Translates a Query into one SQL SELECT with its bindings. Documents come from the table
 * documents; filters and orderings on fields go through the table fields, where values are
 * compared by their encoded keys, while document ids are compared as text. compile() settles the
 * sort columns first, since the select list, the joins, the cursors and ORDER BY all use them.
 * Each placeholder is written together with its binding, so clauses have to be added in the order
 * in which they stand in the text.
 */
#include "app/platform/backend/sql_query_compiler.h"

#include "app/platform/backend/value_order_key.h"

namespace orvane {
namespace {

// Tells a row for a field's own value from a row for one element of its array. The numbers are
// compared with the stored column `kind`, so they must stay the same as in the rows already
// written.
enum FieldRowKind : qint64 { FieldRowValue = 0, FieldRowElement = 1 };

class SqlQueryBuilder {
public:
    QByteArray text;
    std::vector<CompiledQuery::Binding> bindings;

    SqlQueryBuilder &add(const char *sql)
    {
        text += sql;
        return *this;
    }

    // The only place that writes a '?', which keeps the number and order of the bindings equal to
    // those of the placeholders.
    SqlQueryBuilder &param(CompiledQuery::Binding value)
    {
        text += '?';
        bindings.push_back(std::move(value));
        return *this;
    }

    // An empty list becomes "()", which SQLite accepts after IN and which matches nothing.
    SqlQueryBuilder &paramList(const std::vector<CompiledQuery::Binding> &values)
    {
        text += '(';
        for (size_t i = 0; i < values.size(); ++i) {
            if (i > 0)
                text += ", ";
            param(values[i]);
        }
        text += ')';
        return *this;
    }
};

// Field values must be encoded exactly as the stored keys were, or comparisons in SQL would
// neither match nor sort correctly.
QByteArray indexKeyOf(const StoreValue &value) { return ValueOrderKey::encodeForIndex(value); }

std::vector<CompiledQuery::Binding> keyBindings(const StoreValue::List &values)
{
    std::vector<CompiledQuery::Binding> out;
    for (const auto &value : values)
        out.emplace_back(indexKeyOf(value));
    return out;
}

// Relies on Query::where() having let only text ids into the list.
std::vector<CompiledQuery::Binding> idBindings(const StoreValue::List &values)
{
    std::vector<CompiledQuery::Binding> out;
    for (const auto &value : values)
        out.emplace_back(value.stringValue());
    return out;
}

void addDocumentIdFilter(SqlQueryBuilder &sql, const QueryFilter &filter)
{
    using Op = QueryOperator;
    switch (filter.op) {
    case Op::Equal: sql.add(" AND d.name = ").param(filter.value.stringValue()); break;
    case Op::NotEqual: sql.add(" AND d.name <> ").param(filter.value.stringValue()); break;
    case Op::LessThan: sql.add(" AND d.name < ").param(filter.value.stringValue()); break;
    case Op::LessThanOrEqual: sql.add(" AND d.name <= ").param(filter.value.stringValue()); break;
    case Op::GreaterThan: sql.add(" AND d.name > ").param(filter.value.stringValue()); break;
    case Op::GreaterThanOrEqual: sql.add(" AND d.name >= ").param(filter.value.stringValue()); break;
    case Op::In: sql.add(" AND d.name IN ").paramList(idBindings(filter.value.listValue())); break;
    case Op::NotIn: sql.add(" AND d.name NOT IN ").paramList(idBindings(filter.value.listValue())); break;
    case Op::ArrayContains:
    case Op::ArrayContainsAny: sql.add(" AND 0"); break; // refused when the query was built
    }
}

// A subselect with IN yields a document once even if several of its array elements match, where a
// join would repeat it. A document without the field has no row to select, so it is left out even
// for != and not-in.
void addFieldFilter(SqlQueryBuilder &sql, const QueryFilter &filter, qint64 collectionId, qint64 pathId)
{
    using Op = QueryOperator;
    const bool element = filter.op == Op::ArrayContains || filter.op == Op::ArrayContainsAny;
    // A null in the list makes the whole filter match nothing. This is settled before the
    // subselect is opened, so the early return leaves no open parenthesis.
    if (filter.op == Op::NotIn) {
        for (const auto &value : filter.value.listValue()) {
            if (value.isNull()) {
                sql.add(" AND 0");
                return;
            }
        }
    }
    sql.add(" AND d.id IN (SELECT f.doc FROM fields f WHERE f.coll = ")
        .param(collectionId)
        .add(" AND f.path = ")
        .param(pathId)
        .add(" AND f.kind = ")
        .param(element ? qint64(FieldRowElement) : qint64(FieldRowValue));
    const int typeOrder = filter.value.typeOrder();
    switch (filter.op) {
    case Op::Equal:
    case Op::ArrayContains:
        sql.add(" AND f.key = ").param(indexKeyOf(filter.value));
        break;
    case Op::NotEqual:
        sql.add(" AND f.key <> ").param(indexKeyOf(filter.value));
        break;
    // Range filters match only values of the same type as the compared value.
    case Op::LessThan:
        // The lower end is the start of the value's type: without it, < 5 would also take in
        // values of the types whose keys sort before numbers.
        sql.add(" AND f.key >= ").param(ValueOrderKey::classStart(typeOrder)).add(" AND f.key < ").param(indexKeyOf(filter.value));
        break;
    case Op::LessThanOrEqual:
        sql.add(" AND f.key >= ").param(ValueOrderKey::classStart(typeOrder)).add(" AND f.key <= ").param(indexKeyOf(filter.value));
        break;
    case Op::GreaterThan:
        // The end of the type is exclusive and does for the upper side what the start does for <
        // and <=.
        sql.add(" AND f.key > ").param(indexKeyOf(filter.value)).add(" AND f.key < ").param(ValueOrderKey::classEnd(typeOrder));
        break;
    case Op::GreaterThanOrEqual:
        sql.add(" AND f.key >= ").param(indexKeyOf(filter.value)).add(" AND f.key < ").param(ValueOrderKey::classEnd(typeOrder));
        break;
    case Op::In:
    case Op::ArrayContainsAny:
        sql.add(" AND f.key IN ").paramList(keyBindings(filter.value.listValue()));
        break;
    case Op::NotIn:
        // Null is excluded explicitly, because its key differs from those in the list and would
        // otherwise match.
        sql.add(" AND f.key NOT IN ")
            .paramList(keyBindings(filter.value.listValue()))
            .add(" AND f.key <> ")
            .param(indexKeyOf(StoreValue()));
        break;
    }
    sql.add(")");
}

// One ordering as SQL sees it. `isName` marks the document id, whose cursor value is bound as text
// and not as an encoded key.
struct SortColumn {
    QByteArray expression;
    bool descending;
    bool isName;
};

CompiledQuery::Binding cursorBinding(const SortColumn &column, const StoreValue &value)
{
    if (column.isName)
        return value.stringValue();
    return indexKeyOf(value);
}

// Tuple comparison of the leading sort columns with a cursor: after (or
// before) it in query order, and also equal to it when inclusive. With one
// direction throughout it is a row-value comparison, which SQLite answers
// from the index; mixed directions spell the tuple order out.
void addCursor(SqlQueryBuilder &sql, const std::vector<SortColumn> &columns, const std::vector<StoreValue> &values,
               bool isStart, bool inclusive)
{
    // A cursor without values sets no limit on its side.
    if (values.empty())
        return;
    // Only the columns the cursor covers matter here; a later ordering may run the other way and
    // the short form still holds.
    bool oneDirection = true;
    for (size_t i = 1; i < values.size(); ++i)
        oneDirection = oneDirection && columns[i].descending == columns[0].descending;
    if (oneDirection) {
        // A start keeps what follows the cursor, which means greater values when ascending and
        // smaller ones when descending; an end is the reverse. The row comparison then reads, for
        // two ascending columns, (o0.key, o0.name) > (?, ?).
        const bool greater = isStart != columns[0].descending;
        const char *op = greater ? (inclusive ? " >= " : " > ") : (inclusive ? " <= " : " < ");
        sql.add(" AND (");
        for (size_t i = 0; i < values.size(); ++i)
            sql.add(i ? ", " : "").add(columns[i].expression.constData());
        sql.add(")").add(op).add("(");
        for (size_t i = 0; i < values.size(); ++i)
            sql.add(i ? ", " : "").param(cursorBinding(columns[i], values[i]));
        sql.add(")");
        return;
    }
    // For a ascending and b descending, starting after (1, 9) gives (a > 1) OR (a = 1 AND b < 9).
    // The outer parentheses keep the ORs from undoing the conditions joined by AND before them.
    sql.add(" AND (");
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            sql.add(" OR ");
        sql.add("(");
        for (size_t j = 0; j < i; ++j) {
            sql.add(columns[j].expression.constData()).add(" = ").param(cursorBinding(columns[j], values[j])).add(" AND ");
        }
        const bool greater = isStart != columns[i].descending;
        sql.add(columns[i].expression.constData()).add(greater ? " > " : " < ").param(cursorBinding(columns[i], values[i]));
        sql.add(")");
    }
    // Starting at (1, 9) instead adds OR (a = 1 AND b = 9), the position itself.
    if (inclusive) {
        sql.add(" OR (");
        for (size_t j = 0; j < values.size(); ++j) {
            if (j > 0)
                sql.add(" AND ");
            sql.add(columns[j].expression.constData()).add(" = ").param(cursorBinding(columns[j], values[j]));
        }
        sql.add(")");
    }
    sql.add(")");
}

} // namespace

// `onlyIds` narrows the query to certain documents: null means no narrowing, while an empty list
// matches nothing. `pathId` supplies the number under which a field path is stored in the table
// fields.
CompiledQuery SqlQueryCompiler::compile(const Query &query, qint64 collectionId,
                                        const std::function<qint64(const FieldPath &)> &pathId,
                                        const QStringList *onlyIds)
{
    CompiledQuery out;
    out.orders = query.effectiveOrders();

    SqlQueryBuilder sql;
    // When the query is ordered by a field first, the document id is read
    // from that field's index row too, so SQLite can walk the index
    // (collection, field, value, id) in query order and stop at the limit.
    auto alias = [](size_t i) { return "o" + QByteArray::number(qulonglong(i)); };
    // front() needs at least one ordering, which effectiveOrders() guarantees by adding the
    // document id if it is not there.
    const bool fieldFirst = !out.orders.front().field.isDocumentId();
    const QByteArray nameColumn = fieldFirst ? alias(0) + ".name" : QByteArray("d.name");
    std::vector<SortColumn> columns;
    sql.add("SELECT d.name, d.data, d.version");
    for (size_t i = 0; i < out.orders.size(); ++i) {
        const auto &order = out.orders[i];
        // Aliases follow the position in the ordering, so with the id first and a field second the
        // field is o1 and there is no o0.
        if (order.field.isDocumentId())
            columns.push_back({nameColumn, order.descending, true});
        else
            columns.push_back({alias(i) + ".key", order.descending, false});
        // The sort columns follow name, data and version in each row, in the order of out.orders.
        sql.add(", ").add(columns.back().expression.constData());
    }
    sql.add(" FROM documents d");
    for (size_t i = 0; i < out.orders.size(); ++i) {
        // The id needs no join of its own. For a field, the inner join drops documents that lack
        // it, and the condition on kind keeps array elements from repeating a document.
        if (columns[i].isName)
            continue;
        const QByteArray a = alias(i);
        sql.add(" JOIN fields ").add(a.constData()).add(" ON ").add(a.constData()).add(".doc = d.id AND ");
        sql.add(a.constData()).add(".coll = ").param(collectionId);
        sql.add(" AND ").add(a.constData()).add(".path = ").param(pathId(out.orders[i].field));
        sql.add(" AND ").add(a.constData()).add(".kind = ").param(qint64(FieldRowValue));
    }
    sql.add(" WHERE d.coll = ").param(collectionId);
    for (const auto &filter : query.filters()) {
        if (filter.field.isDocumentId())
            addDocumentIdFilter(sql, filter);
        else
            addFieldFilter(sql, filter, collectionId, pathId(filter.field));
    }
    if (const auto &start = query.startBound())
        addCursor(sql, columns, query.boundValues(*start), true, start->inclusive);
    if (const auto &end = query.endBound())
        addCursor(sql, columns, query.boundValues(*end), false, end->inclusive);
    if (onlyIds) {
        std::vector<CompiledQuery::Binding> ids;
        for (const QString &id : *onlyIds)
            ids.emplace_back(id);
        sql.add(" AND d.name IN ").paramList(ids);
    }
    sql.add(" ORDER BY ");
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0)
            sql.add(", ");
        sql.add(columns[i].expression.constData()).add(columns[i].descending ? " DESC" : " ASC");
    }
    // With onlyIds the limit is left out: the first rows among a few chosen documents say nothing
    // about which documents are first in the whole query.
    if (query.limitCount() && !onlyIds)
        sql.add(" LIMIT ").param(qint64(*query.limitCount()));
    out.sql = sql.text;
    out.bindings = std::move(sql.bindings);
    return out;
}

} // namespace orvane
