/*
 * Computes the field map that one write leaves behind, working on copies so that the caller's
 * current document stays unchanged. A replacing set resolves its data without looking at the old
 * document, a merging set walks its nested maps down to single paths, and an update goes straight
 * to the paths it names; the last two meet in writeFieldValue. Sentinels become values in
 * resolveSentinel, which can't express a deletion, so the helpers take Delete out before calling
 * it for a field.
 */
#include "app/platform/backend/write_applier.h"

#include "app/platform/backend/query.h"
#include "app/platform/backend/store_error.h"

#include <cmath>
#include <limits>

namespace orvane {
namespace {

// A value written as a whole (not merged): its sentinels see no previous value.
StoreValue resolveFreshValue(const StoreValue &value, Timestamp commitTime)
{
    // With no previous value, an increment yields its operand and an array union starts from an
    // empty list.
    if (value.isSentinel())
        return WriteApplier::resolveSentinel(value.sentinelValue(), nullptr, commitTime);
    // Lists are returned as they stand, without a search for sentinels to resolve inside them;
    // WriteBatch's rules keep sentinels out of lists.
    if (value.type() != StoreValue::Type::Map || !value.containsSentinel())
        return value;
    StoreValue::Map out;
    for (const auto &[key, element] : value.mapValue()) {
        // This test must come before the recursive call, which would end in the throw for Delete.
        if (element.isSentinel() && element.sentinelValue().kind == FieldValue::Kind::Delete)
            continue;
        out.emplace(key, resolveFreshValue(element, commitTime));
    }
    return StoreValue::map(std::move(out));
}

// Copies the child map at each level, changes the copy and puts it back on the way out. A missing
// or non-map value on the way is replaced by a map: setting a.b to 1 in {a: 5} gives {a: {b: 1}}.
// `segments` must not be empty.
void setFieldAt(StoreValue::Map &fields, const QStringList &segments, int index, StoreValue value)
{
    const QString &segment = segments.at(index);
    if (index == segments.size() - 1) {
        fields.insert_or_assign(segment, std::move(value));
        return;
    }
    StoreValue::Map child;
    auto it = fields.find(segment);
    if (it != fields.end() && it->second.type() == StoreValue::Type::Map)
        child = it->second.mapValue();
    setFieldAt(child, segments, index + 1, std::move(value));
    fields.insert_or_assign(segment, StoreValue::map(std::move(child)));
}

// Unlike setFieldAt, creates nothing: a missing segment or a non-map on the way leaves the
// document as it is. A parent emptied by the removal stays, so removing a.b from {a: {b: 1}}
// leaves {a: {}}.
void removeFieldAt(StoreValue::Map &fields, const QStringList &segments, int index)
{
    auto it = fields.find(segments.at(index));
    if (it == fields.end())
        return;
    if (index == segments.size() - 1) {
        fields.erase(it);
        return;
    }
    if (it->second.type() != StoreValue::Type::Map)
        return;
    StoreValue::Map child = it->second.mapValue();
    removeFieldAt(child, segments, index + 1);
    it->second = StoreValue::map(std::move(child));
}

void writeFieldValue(StoreValue::Map &doc, const FieldPath &path, const StoreValue &value, Timestamp commitTime)
{
    if (value.isSentinel()) {
        const auto &sentinel = value.sentinelValue();
        if (sentinel.kind == FieldValue::Kind::Delete) {
            removeFieldAt(doc, path.segments(), 0);
            return;
        }
        // Looked up in the working copy, so it reflects fields already written by this same write.
        // The new value is fully computed before setFieldAt starts changing `doc`, so `previous`
        // is not read after that.
        const StoreValue *previous = lookupField(doc, path);
        setFieldAt(doc, path.segments(), 0, WriteApplier::resolveSentinel(sentinel, previous, commitTime));
        return;
    }
    // The value replaces what was there, and sentinels inside it start fresh: updating "a" to {n:
    // increment(1)} gives n = 1 even if a.n was 5.
    setFieldAt(doc, path.segments(), 0, resolveFreshValue(value, commitTime));
}

// Merging walks down to the leaves, so nested maps are merged entry by entry
// and a sentinel sees the value already stored at its place.
void mergeFields(StoreValue::Map &doc, const FieldPath &prefix, const StoreValue::Map &data, Timestamp commitTime)
{
    for (const auto &[key, value] : data) {
        const FieldPath path = prefix.child(key);
        // Merging {a: {c: 2}} into {a: {b: 1}} keeps b. An empty map has no entries to walk, so it
        // is written as a value, and merging {a: {}} there leaves a empty.
        if (value.type() == StoreValue::Type::Map && !value.mapValue().empty())
            mergeFields(doc, path, value.mapValue(), commitTime);
        else
            writeFieldValue(doc, path, value, commitTime);
    }
}

StoreValue incrementedValue(const StoreValue &operand, const StoreValue *previous)
{
    // A missing or non-numeric previous value counts as nothing, and the operand itself is stored.
    if (!previous || !previous->isNumber())
        return operand;
    if (previous->type() == StoreValue::Type::Integer && operand.type() == StoreValue::Type::Integer) {
        qint64 sum = 0;
        // Clamps instead of wrapping: the largest qint64 plus 1 stays the largest. Overflow needs
        // both terms to have the same sign, so the operand's sign tells which limit was passed.
        if (__builtin_add_overflow(previous->integerValue(), operand.integerValue(), &sum)) {
            sum = operand.integerValue() > 0 ? std::numeric_limits<qint64>::max()
                                             : std::numeric_limits<qint64>::min();
        }
        return StoreValue::integer(sum);
    }
    // One real term is enough to make the result real: 2 incremented by 0.5 becomes 2.5.
    return StoreValue::real(previous->numberValue() + operand.numberValue());
}

} // namespace

StoreValue WriteApplier::resolveSentinel(const StoreValue::Sentinel &sentinel, const StoreValue *previous,
                                         Timestamp commitTime)
{
    switch (sentinel.kind) {
    case FieldValue::Kind::ServerTimestamp:
        return StoreValue::timestamp(commitTime);
    case FieldValue::Kind::Increment:
        return incrementedValue(sentinel.operand, previous);
    case FieldValue::Kind::ArrayUnion: {
        StoreValue::List out;
        if (previous && previous->type() == StoreValue::Type::List)
            out = previous->listValue();
        for (const auto &element : sentinel.elements) {
            // Searches the growing result, so an element repeated in the sentinel is added once:
            // [1] united with [2, 2, 1] gives [1, 2]. Duplicates already stored are kept.
            if (std::find(out.begin(), out.end(), element) == out.end())
                out.push_back(element);
        }
        return StoreValue::list(std::move(out));
    }
    // Drops all matches, not just the first: [1, 2, 1] without 1 gives [2]. If the field is absent
    // or not a list, the result is an empty list.
    case FieldValue::Kind::ArrayRemove: {
        StoreValue::List out;
        if (previous && previous->type() == StoreValue::Type::List) {
            for (const auto &element : previous->listValue()) {
                if (std::find(sentinel.elements.begin(), sentinel.elements.end(), element) == sentinel.elements.end())
                    out.push_back(element);
            }
        }
        return StoreValue::list(std::move(out));
    }
    case FieldValue::Kind::Delete:
        break;
    }
    throw StoreError(StoreCode::Internal, QStringLiteral("deleteField() has no value"));
}

std::optional<StoreValue::Map> WriteApplier::apply(const DocumentWrite &write,
                                                   const std::optional<StoreValue::Map> &current,
                                                   Timestamp commitTime)
{
    switch (write.kind) {
    case DocumentWrite::Kind::Delete:
        return std::nullopt;
    case DocumentWrite::Kind::Set: {
        if (write.mode == WriteMode::Replace) {
            bool hasSentinel = false;
            for (const auto &[key, value] : write.data)
                hasSentinel = hasSentinel || value.containsSentinel();
            // Without sentinels the data already is the new document, so the rebuild is skipped.
            if (!hasSentinel)
                return write.data;
            return resolveFreshValue(StoreValue::map(write.data), commitTime).mapValue();
        }
        // A merge into a missing document starts from an empty map and so creates it.
        StoreValue::Map doc = current.value_or(StoreValue::Map{});
        mergeFields(doc, FieldPath(), write.data, commitTime);
        return doc;
    }
    case DocumentWrite::Kind::Update: {
        if (!current)
            throw StoreError(StoreCode::NotFound, QStringLiteral("No document to update: %1").arg(write.path));
        StoreValue::Map doc = *current;
        // WriteBatch::update rejects overlapping paths, so the order of these fields does not
        // affect the result.
        for (const auto &[path, value] : write.fields)
            writeFieldValue(doc, path, value, commitTime);
        return doc;
    }
    }
    return std::nullopt;
}

} // namespace orvane
