#pragma once

#include <QDateTime>
#include <QString>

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

    friend bool operator==(const FileModel &, const FileModel &) = default;
};

} // namespace orvane
