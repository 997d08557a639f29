#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <utility>

namespace orvane {

// One project file as the IDE and the assistant hold it.
struct FileModel {
    // The relative path with every "/" replaced by "__".
    QString uid;
    QString projectId;
    // Project-relative, forward slashes.
    QString path;
    QString content;
    QString language;
    QDateTime updatedAt;

    static QString uidForPath(const QString &path) { return QString(path).replace(QLatin1Char('/'), QStringLiteral("__")); }

    // Pairs rather than a QVariantMap, which would sort the keys: log readers
    // expect uid first and updatedAt last. updatedAt travels as a store
    // Timestamp so the microseconds survive.
    QList<std::pair<QString, QVariant>> toMap() const;
    // "{uid: …, projectId: …, path: …, content: …, language: …, updatedAt: …}"
    QString toString() const;

    friend bool operator==(const FileModel &, const FileModel &) = default;
};

} // namespace orvane
