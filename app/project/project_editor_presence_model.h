#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace orvane {

enum class ProjectEditorPresenceMode { view, edit };

QString toWire(ProjectEditorPresenceMode mode);
// Edit only for "edit".
ProjectEditorPresenceMode projectEditorPresenceModeFromString(const QString &value);

// One entry of a project's "EditorPresence": who has the project open, as of
// its last heartbeat. The user id is the document id.
struct ProjectEditorPresenceModel {
    QString uid;
    QString displayName;
    bool isSupport = false;
    ProjectEditorPresenceMode mode = ProjectEditorPresenceMode::view;
    std::optional<QDateTime> heartbeatAt;

    static ProjectEditorPresenceModel fromMap(const QVariantMap &map);
    QVariantMap toMap() const;
    QString toString() const;

    // A document timestamp or a date-time; anything else (a server time not
    // resolved yet included) is none.
    static std::optional<QDateTime> _timestampToDate(const QVariant &value);

    // Older than 120 s at `now`, or never beaten; exactly 120 s is active.
    bool isExpired(const QDateTime &now) const;
    // This entry updated by a newer snapshot of the same user whose server
    // time is still pending: keeps the last known heartbeat.
    ProjectEditorPresenceModel mergeIncomingSnapshot(const ProjectEditorPresenceModel &incoming) const;

    bool operator==(const ProjectEditorPresenceModel &) const = default;
};

} // namespace orvane
