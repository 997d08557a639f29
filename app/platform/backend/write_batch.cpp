/*
 * Turns the caller's variant maps into checked DocumentWrite records and queues them in call
 * order; nothing is applied to a document here. Each method fills a local record and appends it as
 * its last step, so a call that throws leaves the batch as it was. Returning the batch lets calls
 * be chained.
 */
#include "app/platform/backend/write_batch.h"

#include "app/platform/backend/store_error.h"
#include "app/platform/backend/store_path.h"

#include <algorithm>

namespace orvane {
namespace {

[[noreturn]] void throwBadWrite(const QString &path, const QString &why)
{
    throw StoreError(StoreCode::InvalidArgument, QStringLiteral("Invalid write to '%1': %2").arg(path, why));
}

bool isReservedFieldName(const QString &name)
{
    // The length test excludes names made of four underscores or fewer, where the two markers
    // would overlap or enclose nothing: "____" is allowed, "__a__" is reserved.
    return name.size() > 4 && name.startsWith(QLatin1String("__")) && name.endsWith(QLatin1String("__"));
}

// Follows maps to any depth but does not enter lists, for which it returns false.
bool mapHoldsDelete(const StoreValue &value)
{
    if (value.isSentinel())
        return value.sentinelValue().kind == FieldValue::Kind::Delete;
    if (value.type() != StoreValue::Type::Map)
        return false;
    for (const auto &[key, element] : value.mapValue()) {
        if (mapHoldsDelete(element))
            return true;
    }
    return false;
}

} // namespace

WriteBatch &WriteBatch::set(const QString &documentPath, const QVariantMap &data, WriteMode mode)
{
    DocumentWrite write;
    write.kind = DocumentWrite::Kind::Set;
    write.path = StorePath::document(documentPath).path();
    write.mode = mode;
    write.data = StoreValue::mapFromVariant(data);
    for (const auto &[key, value] : write.data) {
        if (isReservedFieldName(key))
            throwBadWrite(write.path, QStringLiteral("the field name '%1' is reserved").arg(key));
        // A replacing write has no old field to delete. A merge may hold deletions at any depth,
        // since merging descends to each of them.
        if (mode == WriteMode::Replace && mapHoldsDelete(value))
            throwBadWrite(write.path, QStringLiteral("deleteField() can only be used when updating or merging"));
    }
    m_writes.push_back(std::move(write));
    return *this;
}

WriteBatch &WriteBatch::update(const QString &documentPath, const QVariantMap &fields)
{
    DocumentWrite write;
    write.kind = DocumentWrite::Kind::Update;
    write.path = StorePath::document(documentPath).path();
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        FieldPath field = FieldPath::parse(it.key());
        if (field.isDocumentId() || isReservedFieldName(field.segments().front()))
            throwBadWrite(write.path, QStringLiteral("the field name '%1' is reserved").arg(it.key()));
        StoreValue value = StoreValue::fromVariant(it.value(), it.key());
        // A deletion that is itself the value passes: {"a.b": deleteField()} is accepted, {"a":
        // {b: deleteField()}} is not, because a map given here replaces the field whole.
        if (!value.isSentinel() && mapHoldsDelete(value)) {
            throwBadWrite(write.path,
                          QStringLiteral("deleteField() in '%1' must be the whole value of a field path").arg(it.key()));
        }
        write.fields.emplace_back(std::move(field), std::move(value));
    }
    std::vector<FieldPath> paths;
    for (const auto &entry : write.fields)
        paths.push_back(entry.first);
    // Comparing neighbours is enough provided the order puts a path directly ahead of its
    // extensions, as in a, a.b, c. A change to how FieldPath sorts must keep that, or overlaps
    // would go unnoticed.
    std::sort(paths.begin(), paths.end());
    for (size_t i = 1; i < paths.size(); ++i) {
        if (paths[i - 1].isPrefixOf(paths[i])) {
            throwBadWrite(write.path, QStringLiteral("the field paths '%1' and '%2' overlap")
                                          .arg(paths[i - 1].canonical(), paths[i].canonical()));
        }
    }
    m_writes.push_back(std::move(write));
    return *this;
}

WriteBatch &WriteBatch::remove(const QString &documentPath)
{
    // Whether the document exists is not checked, and applying the write gives no document either
    // way.
    DocumentWrite write;
    write.kind = DocumentWrite::Kind::Delete;
    write.path = StorePath::document(documentPath).path();
    m_writes.push_back(std::move(write));
    return *this;
}

} // namespace orvane
