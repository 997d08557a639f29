#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace orvane {

// A release note that staff publish on the product roadmap. Missing or
// wrong-typed fields read as their defaults, so a damaged document still
// shows what it has.
struct ChangelogEntryModel {
    QString uid;
    QString title;
    QString body; // markdown
    QString kind;
    QString authorUid;
    QString authorDisplayName = QStringLiteral("Member");
    std::optional<QString> authorPhotoUrl;
    std::optional<QString> sourceFeedbackId;
    std::optional<QString> version;
    std::optional<QDateTime> publishedAt;

    static ChangelogEntryModel fromMap(const QVariantMap &map);
};

} // namespace orvane
