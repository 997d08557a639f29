// The entry of the archive module (see ReleaseArchive).

#include "app/platform/archive/libarchive_release_archive_reader.h"
#include "app/platform/release_archive.h"

// Hands the caller a libarchive reader through the pointer it passes, which must not be null; the
// compile-time check ties this signature to ModuleEntry.
extern "C" Q_DECL_EXPORT void orvaneReleaseArchiveReader(std::shared_ptr<orvane::ReleaseArchiveReader> *reader)
{
    static_assert(std::is_same_v<decltype(&orvaneReleaseArchiveReader), orvane::ReleaseArchive::ModuleEntry>);
    *reader = std::make_shared<orvane::LibarchiveReleaseArchiveReader>();
}
