/*
 * Turns the loosely typed map of a stored release note into a typed entry. fromMap reads field by
 * field through the RoadmapRecordReaders functions and leaves the kind to
 * changelogEntryKindFromString, so neither step rejects a note because of its kind.
 */
#include "app/roadmap/changelog_entry_model.h"

#include "app/roadmap/roadmap_record_readers.h"

namespace orvane {

// The comparison ignores case, so "Bug" and "BUG" both give bug. An absent, empty or unknown value
// falls through to feature, which is also the struct's default.
ChangelogEntryKind changelogEntryKindFromString(const std::optional<QString> &stored)
{
    const QString text = stored.value_or(QString()).toLower();
    if (text == QLatin1String("bug"))
        return ChangelogEntryKind::bug;
    if (text == QLatin1String("announcement"))
        return ChangelogEntryKind::announcement;
    return ChangelogEntryKind::feature;
}

ChangelogEntryModel ChangelogEntryModel::fromMap(const QVariantMap &map)
{
    using namespace RoadmapRecordReaders;
    ChangelogEntryModel entry;
    entry.uid = textOr(map, QStringLiteral("uid"));
    entry.title = textOr(map, QStringLiteral("title"));
    entry.body = textOr(map, QStringLiteral("body"));
    // The optional fields are read with text, which can report that a value is absent; the plain
    // strings use textOr and so hold some text in any case.
    entry.kind = changelogEntryKindFromString(text(map, QStringLiteral("kind")));
    entry.authorUid = text(map, QStringLiteral("authorUid"));
    entry.authorDisplayName = textOr(map, QStringLiteral("authorDisplayName"), QStringLiteral("Member"));
    entry.authorPhotoUrl = text(map, QStringLiteral("authorPhotoUrl"));
    entry.sourceFeedbackId = text(map, QStringLiteral("sourceFeedbackId"));
    entry.version = text(map, QStringLiteral("version"));
    // ControllerRoadmap sorts and groups notes by this time, so it decides which note counts as a
    // release's newest.
    entry.publishedAt = timestampOrNow(map, QStringLiteral("publishedAt"));
    return entry;
}

} // namespace orvane
