#include "app/platform/project_disk_sync_helper.h"

#include <QStringList>

namespace orvane {

bool ProjectDiskSyncHelper::shouldIncludeInCloudSync(const QString &path)
{
    static const QStringList ignoredFolders{"build", "node_modules", "dist", ".dart_tool", "Pods", "DerivedData",
                                            "coverage", "__pycache__"};
    static const QStringList ignoredFiles{"pubspec.lock", "package-lock.json", "yarn.lock", "pnpm-lock.yaml",
                                          "Podfile.lock", ".DS_Store", "Thumbs.db"};
    QString p = path.trimmed();
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.isEmpty() || p.startsWith(QLatin1String("@external:")))
        return false;
    const QStringList segments = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.isEmpty())
        return false;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString &segment = segments.at(i);
        const bool isFolder = i + 1 < segments.size();
        // Hidden folders hold the system's metadata, IDE settings and caches.
        if (isFolder && (segment.startsWith(QLatin1Char('.')) || ignoredFolders.contains(segment)))
            return false;
    }
    const QString name = segments.last();
    return !ignoredFiles.contains(name) && !name.endsWith(QLatin1String(".iml"));
}

} // namespace orvane
