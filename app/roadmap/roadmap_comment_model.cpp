/*
 * Converts a comment between its stored map and the struct, leaving the reading of single fields
 * to the shared record readers; the uid is read but not written back.
 */
#include "app/roadmap/roadmap_comment_model.h"

#include "app/roadmap/roadmap_record_readers.h"

namespace orvane {

RoadmapCommentModel RoadmapCommentModel::fromMap(const QVariantMap &map)
{
    using namespace RoadmapRecordReaders;
    RoadmapCommentModel comment;
    comment.uid = textOr(map, QStringLiteral("uid"));
    comment.authorUid = textOr(map, QStringLiteral("authorUid"));
    comment.authorDisplayName = textOr(map, QStringLiteral("authorDisplayName"), QStringLiteral("Member"));
    comment.body = textOr(map, QStringLiteral("body"));
    comment.createdAt = timestampOrNow(map, QStringLiteral("createdAt"));
    return comment;
}

QVariantMap RoadmapCommentModel::toMap() const
{
    // Whoever stores this map must carry the uid separately, since reading the map back alone does
    // not restore it.
    return {{QStringLiteral("authorUid"), authorUid},
            {QStringLiteral("authorDisplayName"), authorDisplayName},
            {QStringLiteral("body"), body},
            {QStringLiteral("createdAt"), RoadmapRecordReaders::writeDate(createdAt)}};
}

} // namespace orvane
