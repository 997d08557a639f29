#include "app/roadmap/changelog_entry_model.h"

#include "app/core/map_readers.h"
#include "app/platform/backend/timestamp.h"

namespace orvane {

namespace {

std::optional<QDateTime> changelogDateField(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (value.canConvert<Timestamp>() && value.userType() == qMetaTypeId<Timestamp>())
        return value.value<Timestamp>().toDateTime();
    return readDateTime(map, key);
}

} // namespace

ChangelogEntryModel ChangelogEntryModel::fromMap(const QVariantMap &map)
{
    ChangelogEntryModel entry;
    entry.uid = readStringOr(map, QStringLiteral("uid"));
    entry.title = readStringOr(map, QStringLiteral("title"));
    entry.body = readStringOr(map, QStringLiteral("body"));
    entry.kind = readStringOr(map, QStringLiteral("kind"));
    entry.authorUid = readStringOr(map, QStringLiteral("authorUid"));
    entry.authorDisplayName = readStringOr(map, QStringLiteral("authorDisplayName"), QStringLiteral("Member"));
    entry.authorPhotoUrl = readString(map, QStringLiteral("authorPhotoUrl"));
    entry.sourceFeedbackId = readString(map, QStringLiteral("sourceFeedbackId"));
    entry.version = readString(map, QStringLiteral("version"));
    entry.publishedAt = changelogDateField(map, QStringLiteral("publishedAt"));
    return entry;
}

} // namespace orvane
