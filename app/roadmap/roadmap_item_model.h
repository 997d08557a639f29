#pragma once

#include "app/remote/message_attachment_model.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace orvane {

enum class RoadmapItemType { feature, bug };
// Declared in the order of the board's columns.
enum class RoadmapItemStatus { underReview, planned, inProgress, completed };

RoadmapItemType roadmapItemTypeFromString(const std::optional<QString> &stored);
RoadmapItemStatus roadmapItemStatusFromString(const std::optional<QString> &stored);
QString roadmapItemTypeToWire(RoadmapItemType type);
QString roadmapItemStatusToWire(RoadmapItemStatus status);
// "Feature" / "Bug", as the submit dialog's toggle names them.
QString roadmapItemTypeShortLabel(RoadmapItemType type);
// "Feature request" / "Bug report".
QString roadmapItemTypeLabel(RoadmapItemType type);
QString roadmapItemStatusLabel(RoadmapItemStatus status);
const QList<RoadmapItemStatus> &roadmapItemStatuses();
QString roadmapReopenedFromCompletedLabel(const QString &displayName);

// Files of an item are stored exactly as the attachments of chat messages.
using RoadmapAttachmentModel = MessageAttachmentModel;

// One feature request or bug report of the public board.
struct RoadmapItemModel {
    QString uid;
    QString title;
    RoadmapItemType type = RoadmapItemType::feature;
    RoadmapItemStatus status = RoadmapItemStatus::underReview;
    QString description;
    QString authorUid;
    QString authorDisplayName = QStringLiteral("Member");
    std::optional<QString> authorPhotoUrl;
    qint64 voteCount = 0;
    QStringList voterUids;
    QDateTime createdAt;
    QDateTime updatedAt;
    qint64 authorUnreadCount = 0;
    QList<RoadmapAttachmentModel> attachments;
    std::optional<QString> reopenedByUid;
    std::optional<QString> reopenedByDisplayName;
    std::optional<QDateTime> reopenedAt;

    // Only the fields that change after creation.
    struct Changes {
        std::optional<RoadmapItemStatus> status;
        std::optional<qint64> voteCount;
        std::optional<QStringList> voterUids;
        std::optional<QDateTime> updatedAt;
        std::optional<qint64> authorUnreadCount;
        std::optional<QString> reopenedByUid;
        std::optional<QString> reopenedByDisplayName;
        std::optional<QDateTime> reopenedAt;
        // Empties the three reopen fields, whatever is given for them.
        bool clearReopenNotice = false;
    };

    static RoadmapItemModel fromMap(const QVariantMap &map);
    QVariantMap toMap() const;
    RoadmapItemModel copyWith(const Changes &changes) const;
    bool hasVoted(const QString &uid) const;
    bool hasReopenFromCompletedNotice() const;
};

} // namespace orvane
