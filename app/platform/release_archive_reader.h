#pragma once

#include <QString>

namespace orvane {

// What unpacks a release archive (see ReleaseArchive::extract, whose
// contract it keeps).
class ReleaseArchiveReader {
public:
    virtual ~ReleaseArchiveReader() = default;

    // Unpacks the archive at `archivePath` into `folder`.
    virtual void extract(const QString &archivePath, const QString &folder) const = 0;
};

} // namespace orvane
