#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

namespace orvane {

// One release archive kept in the cloud library: the file lies in the file
// store, this record in the document store under the same id.
struct AppReleaseLibraryArtifactModel {
    QString artifactId; // the document id ("uid")
    QString platform;   // "mac" or "windows" (this program's desktop build)
    QString version;
    QString fileName;
    QString storagePath;
    qint64 sizeBytes = 0;
    QDateTime builtAt;
    QString builtByUid;
    QString builtByDisplayName = QStringLiteral("Admin");
    QString hostLabel = QStringLiteral("other");

    bool isMacInstaller() const { return platform == QLatin1String("mac"); }

    // Missing or wrong-typed fields take their defaults; a record without a
    // build time reads as built now.
    static AppReleaseLibraryArtifactModel fromMap(const QVariantMap &map);
    // The nine document fields ("builtAt" as a store timestamp); the id is
    // the document's, not a field.
    QVariantMap toMap() const;
    QString toString() const;

    bool operator==(const AppReleaseLibraryArtifactModel &) const = default;
};

} // namespace orvane
