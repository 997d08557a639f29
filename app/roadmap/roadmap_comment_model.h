#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

namespace orvane {

// One opinion posted under a feedback item; never changed once written.
struct RoadmapCommentModel {
    QString uid;
    QString authorUid;
    QString authorDisplayName = QStringLiteral("Member");
    QString body;
    QDateTime createdAt;

    static RoadmapCommentModel fromMap(const QVariantMap &map);
    QVariantMap toMap() const;
};

} // namespace orvane
