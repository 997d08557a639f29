#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace orvane {

// The link of an app project to its Firebase project: the document "config"
// of the project's "FirebaseConfig" subcollection.
struct FirebaseConfigModel {
    QString uid;
    QString projectId;
    QString firebaseProjectId;
    QString firebaseProjectName;
    bool isConnected = false;
    bool remoteConfigSeeded = false;
    QVariantMap appIds;
    QDateTime updatedAt;

    // Absent keys take their defaults; a present value of the wrong type
    // throws an OrvaneError naming the key.
    static FirebaseConfigModel fromMap(const QVariantMap &map);
    QVariantMap toMap() const;
};

// A Firebase project as the pickers offer it; equal by id.
struct FirebaseProjectSummary {
    QString projectId;
    QString displayName;

    bool operator==(const FirebaseProjectSummary &other) const { return projectId == other.projectId; }
    QString toString() const { return displayName + QStringLiteral(" (") + projectId + QLatin1Char(')'); }
};

inline size_t qHash(const FirebaseProjectSummary &summary, size_t seed = 0)
{
    return qHash(summary.projectId, seed);
}

// A Firebase app of a project; the name falls back to the id.
struct FirebaseAppSummary {
    QString appId;
    QString displayName;

    static FirebaseAppSummary make(const QString &appId, const QString &displayName);
};

// The Firebase project that belongs to an app project.
struct FirebaseLinkedProjectInfo {
    QString projectId;
    std::optional<QString> displayName;

    bool operator==(const FirebaseLinkedProjectInfo &) const = default;
};

} // namespace orvane
