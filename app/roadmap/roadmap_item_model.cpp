/*
 * Turns stored roadmap records into items and back, and supplies the texts shown for their types
 * and statuses. Reading is lenient: unknown or missing values fall back to a default, so an odd
 * record still yields an item. Writing uses one fixed spelling per value, and the readers must
 * keep accepting it. Items are changed by copying them through copyWith, and two queries answer
 * whether a user has voted and whether a reopened notice is due.
 */
#include "app/roadmap/roadmap_item_model.h"

#include "app/roadmap/roadmap_record_readers.h"

namespace orvane {

// Only "bug", in any letter case, gives a bug; everything else, a missing value included, counts
// as a feature request.
RoadmapItemType roadmapItemTypeFromString(const std::optional<QString> &stored)
{
    return stored && stored->toLower() == QLatin1String("bug") ? RoadmapItemType::bug : RoadmapItemType::feature;
}

// Compares in lower case and accepts three words for completed. A record that says "Shipped" is
// thus read as completed and written back as "completed". A missing or unknown status becomes
// under review.
RoadmapItemStatus roadmapItemStatusFromString(const std::optional<QString> &stored)
{
    const QString text = stored.value_or(QString()).toLower();
    if (text == QLatin1String("planned"))
        return RoadmapItemStatus::planned;
    if (text == QLatin1String("in_progress"))
        return RoadmapItemStatus::inProgress;
    if (text == QLatin1String("completed") || text == QLatin1String("done") || text == QLatin1String("shipped"))
        return RoadmapItemStatus::completed;
    return RoadmapItemStatus::underReview;
}

QString roadmapItemTypeToWire(RoadmapItemType type)
{
    return type == RoadmapItemType::bug ? QStringLiteral("bug") : QStringLiteral("feature");
}

// The switch has no default, so a compiler that checks enum switches can point out a status added
// later. Under review leaves the switch and shares the final return, which also catches a value
// outside the enum.
QString roadmapItemStatusToWire(RoadmapItemStatus status)
{
    switch (status) {
    case RoadmapItemStatus::planned:
        return QStringLiteral("planned");
    case RoadmapItemStatus::inProgress:
        return QStringLiteral("in_progress");
    case RoadmapItemStatus::completed:
        return QStringLiteral("completed");
    case RoadmapItemStatus::underReview:
        break;
    }
    return QStringLiteral("under_review");
}

QString roadmapItemTypeShortLabel(RoadmapItemType type)
{
    return type == RoadmapItemType::bug ? QStringLiteral("Bug") : QStringLiteral("Feature");
}

QString roadmapItemTypeLabel(RoadmapItemType type)
{
    return type == RoadmapItemType::bug ? QStringLiteral("Bug report") : QStringLiteral("Feature request");
}

QString roadmapItemStatusLabel(RoadmapItemStatus status)
{
    switch (status) {
    case RoadmapItemStatus::planned:
        return QStringLiteral("Planned");
    case RoadmapItemStatus::inProgress:
        return QStringLiteral("In progress");
    case RoadmapItemStatus::completed:
        return QStringLiteral("Completed");
    case RoadmapItemStatus::underReview:
        break;
    }
    return QStringLiteral("Under review");
}

// The order runs from under review to completed, and the staff buttons on the detail page follow
// it. The list is built on the first call and shared afterwards, so the reference stays valid.
const QList<RoadmapItemStatus> &roadmapItemStatuses()
{
    static const QList<RoadmapItemStatus> all{RoadmapItemStatus::underReview, RoadmapItemStatus::planned,
                                              RoadmapItemStatus::inProgress, RoadmapItemStatus::completed};
    return all;
}

// A name of nothing but spaces is trimmed to empty and replaced by "A user", so the sentence
// always has a subject.
QString roadmapReopenedFromCompletedLabel(const QString &displayName)
{
    const QString name = displayName.trimmed();
    return QStringLiteral("Was completed — back in progress after ") +
           (name.isEmpty() ? QStringLiteral("A user") : name) + QStringLiteral(" reported an issue");
}

// Builds an item field by field; a missing key never rejects the record. The optional fields take
// what text() returns without a default, so callers can tell an absent value from a filled one.
RoadmapItemModel RoadmapItemModel::fromMap(const QVariantMap &map)
{
    using namespace RoadmapRecordReaders;
    RoadmapItemModel item;
    item.uid = textOr(map, QStringLiteral("uid"));
    item.title = textOr(map, QStringLiteral("title"));
    item.type = roadmapItemTypeFromString(text(map, QStringLiteral("type")));
    item.status = roadmapItemStatusFromString(text(map, QStringLiteral("status")));
    item.description = textOr(map, QStringLiteral("description"));
    item.authorUid = textOr(map, QStringLiteral("authorUid"));
    item.authorDisplayName = textOr(map, QStringLiteral("authorDisplayName"), QStringLiteral("Member"));
    item.authorPhotoUrl = text(map, QStringLiteral("authorPhotoUrl"));
    item.voterUids = textList(map, QStringLiteral("voterUids"));
    // A stored count wins even if it differs from the list; without one, three voters give 3.
    // voterUids must therefore be read first.
    item.voteCount = wholeNumber(map.value(QStringLiteral("voteCount"))).value_or(item.voterUids.size());
    item.createdAt = timestampOrNow(map, QStringLiteral("createdAt"));
    item.updatedAt = timestampOrNow(map, QStringLiteral("updatedAt"));
    item.authorUnreadCount = wholeNumber(map.value(QStringLiteral("authorUnreadCount"))).value_or(0);
    const QVariant attachments = map.value(QStringLiteral("attachments"));
    // Anything but a list counts as no attachments. Inside the list, elements that aren't maps and
    // attachments without an id are dropped, and the rest keep their order.
    if (attachments.typeId() == QMetaType::QVariantList) {
        for (const QVariant &element : attachments.toList()) {
            if (element.typeId() != QMetaType::QVariantMap)
                continue;
            RoadmapAttachmentModel attachment = RoadmapAttachmentModel::fromMap(element.toMap());
            if (!attachment.id.isEmpty())
                item.attachments.append(attachment);
        }
    }
    item.reopenedByUid = text(map, QStringLiteral("reopenedByUid"));
    item.reopenedByDisplayName = text(map, QStringLiteral("reopenedByDisplayName"));
    const QVariant reopenedAt = map.value(QStringLiteral("reopenedAt"));
    // Checked for null first, so an item that was never reopened keeps this unset instead of
    // receiving whatever timestampOrNow gives for a missing date.
    if (!reopenedAt.isNull())
        item.reopenedAt = timestampOrNow(map, QStringLiteral("reopenedAt"));
    return item;
}

// The uid is not written, so whoever stores the map has to carry it separately, and fromMap finds
// it only if it has been added again.
QVariantMap RoadmapItemModel::toMap() const
{
    using RoadmapRecordReaders::writeDate;
    QVariantList attachmentMaps;
    for (const RoadmapAttachmentModel &attachment : attachments)
        attachmentMaps.append(attachment.toMap());
    QVariantMap map{{QStringLiteral("title"), title},
                    {QStringLiteral("type"), roadmapItemTypeToWire(type)},
                    {QStringLiteral("status"), roadmapItemStatusToWire(status)},
                    {QStringLiteral("description"), description},
                    {QStringLiteral("authorUid"), authorUid},
                    {QStringLiteral("authorDisplayName"), authorDisplayName},
                    {QStringLiteral("voteCount"), voteCount},
                    {QStringLiteral("voterUids"), QVariant(voterUids).toList()},
                    {QStringLiteral("createdAt"), writeDate(createdAt)},
                    {QStringLiteral("updatedAt"), writeDate(updatedAt)},
                    {QStringLiteral("authorUnreadCount"), authorUnreadCount},
                    {QStringLiteral("attachments"), attachmentMaps}};
    // Optional fields are added only when set: an item without a reopened notice has no such keys
    // at all, not empty ones.
    if (authorPhotoUrl)
        map.insert(QStringLiteral("authorPhotoUrl"), *authorPhotoUrl);
    if (reopenedByUid)
        map.insert(QStringLiteral("reopenedByUid"), *reopenedByUid);
    if (reopenedByDisplayName)
        map.insert(QStringLiteral("reopenedByDisplayName"), *reopenedByDisplayName);
    if (reopenedAt)
        map.insert(QStringLiteral("reopenedAt"), writeDate(*reopenedAt));
    return map;
}

// Returns a changed copy and leaves this item as it was. An unset change means "keep", so passing
// only a voteCount of 4 alters the count and nothing else, not even voterUids; a vote has to pass
// both.
RoadmapItemModel RoadmapItemModel::copyWith(const Changes &changes) const
{
    RoadmapItemModel copy = *this;
    if (changes.status)
        copy.status = *changes.status;
    if (changes.voteCount)
        copy.voteCount = *changes.voteCount;
    if (changes.voterUids)
        copy.voterUids = *changes.voterUids;
    if (changes.updatedAt)
        copy.updatedAt = *changes.updatedAt;
    if (changes.authorUnreadCount)
        copy.authorUnreadCount = *changes.authorUnreadCount;
    // Since unset means "keep", removing the notice needs its own flag. It wins over new reopened
    // values in the same Changes, because the copy is returned before they are looked at.
    if (changes.clearReopenNotice) {
        copy.reopenedByUid.reset();
        copy.reopenedByDisplayName.reset();
        copy.reopenedAt.reset();
        return copy;
    }
    if (changes.reopenedByUid)
        copy.reopenedByUid = changes.reopenedByUid;
    if (changes.reopenedByDisplayName)
        copy.reopenedByDisplayName = changes.reopenedByDisplayName;
    if (changes.reopenedAt)
        copy.reopenedAt = changes.reopenedAt;
    return copy;
}

// An empty uid never counts as having voted, even if the stored list holds an empty entry.
bool RoadmapItemModel::hasVoted(const QString &uid) const { return !uid.isEmpty() && voterUids.contains(uid); }

// The notice needs the in-progress status and both a uid and a name that aren't blank. Moving the
// item to another status hides it even if the reopened fields are still filled.
bool RoadmapItemModel::hasReopenFromCompletedNotice() const
{
    return status == RoadmapItemStatus::inProgress && !reopenedByUid.value_or(QString()).trimmed().isEmpty() &&
           !reopenedByDisplayName.value_or(QString()).trimmed().isEmpty();
}

} // namespace orvane
