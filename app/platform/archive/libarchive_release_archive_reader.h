#pragma once

#include "app/platform/release_archive_reader.h"

namespace orvane {

// Unpacks a release archive with libarchive, by the rules of ReleaseArchive.
class LibarchiveReleaseArchiveReader final : public ReleaseArchiveReader {
public:
    void extract(const QString &archivePath, const QString &folder) const override;
};

} // namespace orvane
