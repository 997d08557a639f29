#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace orvane {

enum class ChangelogEntryKind { feature, bug, announcement };

ChangelogEntryKind changelogEntryKindFromString(const std::optional<QString> &stored);

// A release note the back end writes when a release is published. Missing or
// wrong-typed fields read as their defaults, so a damaged document still
// shows what it has.
struct ChangelogEntryModel {
    QString uid;
    QString title;
    QString body; // markdown
    ChangelogEntryKind kind = ChangelogEntryKind::feature;
    std::optional<QString> authorUid;
    QString authorDisplayName = QStringLiteral("Member");
    std::optional<QString> authorPhotoUrl;
    std::optional<QString> sourceFeedbackId;
    std::optional<QString> version;
    QDateTime publishedAt;

    static ChangelogEntryModel fromMap(const QVariantMap &map);
};

} // namespace orvane
