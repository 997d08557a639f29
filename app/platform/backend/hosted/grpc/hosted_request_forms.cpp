/*
 * Translates writes and queries into Firestore's protobuf messages, and documents back into
 * snapshots. A write is split three ways: plain values go into the document's fields, sentinels
 * become transforms, and the paths to be touched go into the update mask. encodeAt() does this
 * split recursively, and encodeWrite() decides which paths reach the mask. encodeQuery() writes
 * the source, filters, full ordering, cursors and limit; cursor values match the orders by
 * position, so both use the same list.
 */
#include "app/platform/backend/hosted/grpc/hosted_store_channel.h"

#include "app/platform/backend/field_value.h"

namespace orvane {

namespace {

using FieldMap = google::protobuf::Map<std::string, firestore::Value>;

// Callers must take Delete out first: the transform is added before the kind is looked at, so a
// Delete would leave one without an operation.
void addTransform(const FirestoreValueCodec &codec, const FieldPath &path, const StoreValue::Sentinel &sentinel,
                  firestore::Write &out)
{
    firestore::DocumentTransform::FieldTransform *transform = out.add_update_transforms();
    transform->set_field_path(path.canonical().toStdString());
    switch (sentinel.kind) {
    case FieldValue::Kind::ServerTimestamp:
        transform->set_set_to_server_value(firestore::DocumentTransform::FieldTransform::REQUEST_TIME);
        return;
    case FieldValue::Kind::Increment:
        codec.encode(sentinel.operand, *transform->mutable_increment());
        return;
    case FieldValue::Kind::ArrayUnion:
        for (const StoreValue &element : sentinel.elements)
            codec.encode(element, *transform->mutable_append_missing_elements()->add_values());
        return;
    case FieldValue::Kind::ArrayRemove:
        for (const StoreValue &element : sentinel.elements)
            codec.encode(element, *transform->mutable_remove_all_from_array()->add_values());
        return;
    case FieldValue::Kind::Delete:
        break;
    }
}

// Writes `value` at `path` into `fields`, with its sentinels as transforms and
// every leaf written into `leaves`. A deleted field is a leaf without a value.
void encodeAt(const FirestoreValueCodec &codec, const FieldPath &path, const StoreValue &value, FieldMap &fields,
              std::vector<FieldPath> &leaves, firestore::Write &out)
{
    const std::string key = path.segments().last().toStdString();
    if (value.isSentinel()) {
        // A path in the mask with no value in the fields tells the service to remove the field.
        // Other sentinels stay out of `leaves`, as their transform already names the path.
        if (value.sentinelValue().kind == FieldValue::Kind::Delete)
            leaves.push_back(path);
        else
            addTransform(codec, path, value.sentinelValue(), out);
        return;
    }
    // An empty map counts as a leaf, or it would be lost. For a = {b: 1, c: {}} the recursion
    // writes both and gives the leaves a.b and a.c, so a merge leaves other fields of a alone.
    if (value.type() == StoreValue::Type::Map && !value.mapValue().empty()) {
        FieldMap &inner = *fields[key].mutable_map_value()->mutable_fields();
        for (const auto &[name, element] : value.mapValue())
            encodeAt(codec, path.child(name), element, inner, leaves, out);
        return;
    }
    codec.encode(value, fields[key]);
    leaves.push_back(path);
}

// The map that holds the field at `path`, made on the way.
FieldMap &parentOf(const FieldPath &path, FieldMap &root)
{
    // For a.b.c this makes the maps a and b and returns b's; a single segment returns the root. A
    // map already there is reused, so updates of a.b and a.c end up in the same a.
    FieldMap *fields = &root;
    const QStringList &segments = path.segments();
    for (qsizetype i = 0; i + 1 < segments.size(); ++i)
        fields = (*fields)[segments[i].toStdString()].mutable_map_value()->mutable_fields();
    return *fields;
}

firestore::StructuredQuery::FieldFilter::Operator operatorOf(QueryOperator op)
{
    using F = firestore::StructuredQuery::FieldFilter;
    switch (op) {
    case QueryOperator::Equal:
        return F::EQUAL;
    case QueryOperator::NotEqual:
        return F::NOT_EQUAL;
    case QueryOperator::LessThan:
        return F::LESS_THAN;
    case QueryOperator::LessThanOrEqual:
        return F::LESS_THAN_OR_EQUAL;
    case QueryOperator::GreaterThan:
        return F::GREATER_THAN;
    case QueryOperator::GreaterThanOrEqual:
        return F::GREATER_THAN_OR_EQUAL;
    case QueryOperator::In:
        return F::IN;
    case QueryOperator::NotIn:
        return F::NOT_IN;
    case QueryOperator::ArrayContains:
        return F::ARRAY_CONTAINS;
    case QueryOperator::ArrayContainsAny:
        return F::ARRAY_CONTAINS_ANY;
    }
    return F::OPERATOR_UNSPECIFIED;
}

// A document id compared or ordered by is sent as the document's name.
void encodeQueryValue(const FirestoreValueCodec &codec, const Query &query, const FieldPath &field,
                      const StoreValue &value, firestore::Value &out)
{
    if (!field.isDocumentId()) {
        codec.encode(value, out);
        return;
    }
    // The list of an In or NotIn filter: each id in it becomes a name of its own.
    if (value.type() == StoreValue::Type::List) {
        for (const StoreValue &element : value.listValue())
            encodeQueryValue(codec, query, field, element, *out.mutable_array_value()->add_values());
        return;
    }
    if (value.type() != StoreValue::Type::String) {
        codec.encode(value, out);
        return;
    }
    // In collection rooms, the id r1 is sent as the full name of rooms/r1, a reference rather than
    // a string.
    out.set_reference_value(codec.documentName(query.collectionPath() + QLatin1Char('/') + value.stringValue())
                                .toStdString());
}

void encodeFilter(const FirestoreValueCodec &codec, const Query &query, const QueryFilter &filter,
                  firestore::StructuredQuery::Filter &out)
{
    const std::string field = filter.field.canonical().toStdString();
    const bool equality = filter.op == QueryOperator::Equal || filter.op == QueryOperator::NotEqual;
    // The protocol has unary operators for equality with null and NaN. NotEqual with NaN becomes
    // IS_NOT_NAN, while a LessThan with null goes on to the field filter below.
    if (equality && (filter.value.isNull() || filter.value.isNaN())) {
        using U = firestore::StructuredQuery::UnaryFilter;
        U *unary = out.mutable_unary_filter();
        unary->mutable_field()->set_field_path(field);
        const bool equal = filter.op == QueryOperator::Equal;
        if (filter.value.isNull())
            unary->set_op(equal ? U::IS_NULL : U::IS_NOT_NULL);
        else
            unary->set_op(equal ? U::IS_NAN : U::IS_NOT_NAN);
        return;
    }
    firestore::StructuredQuery::FieldFilter *compared = out.mutable_field_filter();
    compared->mutable_field()->set_field_path(field);
    compared->set_op(operatorOf(filter.op));
    encodeQueryValue(codec, query, filter.field, filter.value, *compared->mutable_value());
}

// Value i belongs to order i, which decides whether it is sent as a document name. The bound must
// not give more values than there are orders, since the index is not checked.
void encodeCursor(const FirestoreValueCodec &codec, const Query &query, const std::vector<QueryOrder> &orders,
                  const QueryBound &bound, bool before, firestore::Cursor &out)
{
    const std::vector<StoreValue> values = query.boundValues(bound);
    for (std::size_t i = 0; i < values.size(); ++i)
        encodeQueryValue(codec, query, orders[i].field, values[i], *out.add_values());
    out.set_before(before);
}

} // namespace

void encodeWrite(const FirestoreValueCodec &codec, const DocumentWrite &write, firestore::Write &out)
{
    const std::string name = codec.documentName(write.path).toStdString();
    if (write.kind == DocumentWrite::Kind::Delete) {
        out.set_delete_(name);
        return;
    }
    firestore::Document &document = *out.mutable_update();
    document.set_name(name);
    // Filled for each set but used only by a merge.
    std::vector<FieldPath> leaves;
    if (write.kind == DocumentWrite::Kind::Set) {
        for (const auto &[key, value] : write.data)
            encodeAt(codec, FieldPath({key}), value, *document.mutable_fields(), leaves, out);
        // A replacing set has no mask: the written map is the whole document.
        if (write.mode == WriteMode::Merge) {
            // Taking the mutable mask marks it as present even if no leaf follows. A merge made of
            // sentinels alone is thus still a merge and not a replacement.
            firestore::DocumentMask &mask = *out.mutable_update_mask();
            for (const FieldPath &leaf : leaves)
                mask.add_field_paths(leaf.canonical().toStdString());
        }
        return;
    }
    // An update names its fields and needs the document to exist; a field
    // given a map is replaced whole, so it is one leaf.
    firestore::DocumentMask &mask = *out.mutable_update_mask();
    for (const auto &[path, value] : write.fields) {
        // Like encodeAt(): a deletion is named in the mask without a value, and a transform is
        // left out of it.
        if (value.isSentinel()) {
            if (value.sentinelValue().kind == FieldValue::Kind::Delete)
                mask.add_field_paths(path.canonical().toStdString());
            else
                addTransform(codec, path, value.sentinelValue(), out);
            continue;
        }
        // The leaves below this field are not wanted, because the mask names the field itself.
        std::vector<FieldPath> ignored;
        FieldMap &parent = parentOf(path, *document.mutable_fields());
        // A map with sentinels inside is written child by child so they can be taken out. Updating
        // a to {x: 1, n: increment by 2} sends a = {x: 1}, the mask a and a transform on a.n.
        if (value.type() == StoreValue::Type::Map && value.containsSentinel()) {
            for (const auto &[name, element] : value.mapValue())
                encodeAt(codec, path.child(name), element,
                         *parent[path.segments().last().toStdString()].mutable_map_value()->mutable_fields(), ignored,
                         out);
        } else {
            codec.encode(value, parent[path.segments().last().toStdString()]);
        }
        mask.add_field_paths(path.canonical().toStdString());
    }
    // Makes the service refuse the update of a missing document. A set carries no such condition
    // and can create one.
    out.mutable_current_document()->set_exists(true);
}

void encodeQuery(const FirestoreValueCodec &codec, const Query &query, firestore::StructuredQuery &out,
                 std::string &parent)
{
    const QString &collection = query.collectionPath();
    // For rooms/r1/messages the last slash is at 8: the parent is the document rooms/r1 and the
    // collection id is messages. For rooms there is no slash (-1), so the parent is the root and
    // mid(0) keeps the whole name.
    const qsizetype slash = collection.lastIndexOf(QLatin1Char('/'));
    parent = (slash < 0 ? codec.documentsRoot() : codec.documentName(collection.left(slash))).toStdString();
    out.add_from()->set_collection_id(collection.mid(slash + 1).toStdString());

    const std::vector<QueryFilter> &filters = query.filters();
    // One filter is sent bare and several are joined by AND; with none, `where` stays unset.
    if (filters.size() == 1) {
        encodeFilter(codec, query, filters.front(), *out.mutable_where());
    } else if (filters.size() > 1) {
        firestore::StructuredQuery::CompositeFilter *all = out.mutable_where()->mutable_composite_filter();
        all->set_op(firestore::StructuredQuery::CompositeFilter::AND);
        for (const QueryFilter &filter : filters)
            encodeFilter(codec, query, filter, *all->add_filters());
    }
    // The whole ordering, so the server's order is the one this program expects.
    const std::vector<QueryOrder> orders = query.effectiveOrders();
    for (const QueryOrder &order : orders) {
        firestore::StructuredQuery::Order *sent = out.add_order_by();
        sent->mutable_field()->set_field_path(order.field.canonical().toStdString());
        sent->set_direction(order.descending ? firestore::StructuredQuery::DESCENDING
                                             : firestore::StructuredQuery::ASCENDING);
    }
    // `before` puts the cursor just ahead of its values. An inclusive start at 5 needs true to
    // return 5, but an inclusive end at 9 needs false, so that the cut falls after 9. Hence the
    // negation for the end.
    if (const auto &start = query.startBound())
        encodeCursor(codec, query, orders, *start, start->inclusive, *out.mutable_start_at());
    if (const auto &end = query.endBound())
        encodeCursor(codec, query, orders, *end, !end->inclusive, *out.mutable_end_at());
    // Tests whether a limit is set, not its value, so a limit of 0 would be sent too.
    if (const std::optional<int> limit = query.limitCount())
        out.mutable_limit()->set_value(*limit);
}

DocumentSnapshot decodeDocument(const FirestoreValueCodec &codec, const firestore::Document &document)
{
    // Borrows the path and id from missingDocument() and then fills in what a found document has.
    // An error thrown by the codec passes to the caller.
    DocumentSnapshot snapshot = missingDocument(codec.pathOf(QString::fromStdString(document.name())));
    // The codec decodes a MapValue, so the document's fields are copied into one.
    firestore::MapValue fields;
    *fields.mutable_fields() = document.fields();
    snapshot.data = StoreValue::mapToVariant(codec.decodeMap(fields));
    snapshot.exists = true;
    return snapshot;
}

qint64 microsecondsOf(const google::protobuf::Timestamp &stamp)
{
    // Whole microseconds, the rest cut off: 5 s and 1999 ns give 5000001. The seconds are 64 bits
    // wide, so the product is too.
    return stamp.seconds() * 1000000 + stamp.nanos() / 1000;
}

DocumentSnapshot missingDocument(const QString &path)
{
    DocumentSnapshot snapshot;
    snapshot.path = path;
    // rooms/r1 gives r1; without a slash, -1 + 1 starts at 0 and the id is the whole path.
    snapshot.id = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return snapshot;
}

} // namespace orvane
