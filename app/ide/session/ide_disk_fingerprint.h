#pragma once

#include <QString>
#include <QStringList>

namespace orvane {

// A cheap picture of a project folder's files - path, modification time and
// size, never contents - that changes whenever another program touched one.
class IdeDiskFingerprint {
public:
    struct Args {
        QString projectRoot;
        QStringList markerFiles;
        QStringList sourceFolders;
    };

    // One line "<relative path>:<mtime ms>:<size>\n" per file: the marker
    // files in list order, then each source folder's files sorted by path.
    // Heavy generated folders are skipped, links are not followed, and
    // anything that cannot be read is left out.
    static QString compute(const Args &args);
};

} // namespace orvane
