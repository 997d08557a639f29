#pragma once

#include "app/platform/release_archive_reader.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace orvane {

// The release archive of the program: a gzip-compressed tar of its install
// folder. Only plain folders and regular files are taken; an entry with an
// absolute name, a ".." (or other dots-only) segment, a link of either kind,
// or any other kind of file fails the whole unpacking.
//
// The unpacking over libarchive (with its compression and XML libraries) is a
// module of the program (see ProgramModule), loaded when an update is
// unpacked, never on an ordinary start.
class ReleaseArchive {
public:
    // The module's one entry: fills `reader` with the module's reader.
    using ModuleEntry = void (*)(std::shared_ptr<ReleaseArchiveReader> *reader);
    static constexpr const char *kModuleName = "orvane_archive";
    static constexpr const char *kModuleEntry = "orvaneReleaseArchiveReader";

    // Unpacks into `folder` (created if needed; meant to be new and empty).
    // Files get mode 0755 when the archive marks them executable by their
    // owner, else 0644; folders 0755. Fails with a Format error naming the
    // entry or the archive's fault, a FileSystem error when a file cannot be
    // written; what was unpacked by then stays for the caller to remove.
    // A program without the module fails with a "Bad state" error naming
    // where it looked, before anything is unpacked.
    static void extract(const QString &archivePath, const QString &folder);

    // The module's reader from `folders` (none: ProgramModule::folders());
    // a module that cannot be loaded throws a "Bad state" error that says so
    // and why.
    static std::shared_ptr<ReleaseArchiveReader> loadReader(const QStringList &folders = {});
    // What extract() unpacks with instead of the module's reader: a program
    // that links the reader itself (a test program) installs it; null
    // returns to the module.
    static void installReader(std::shared_ptr<ReleaseArchiveReader> reader);

    // The entry's name as a path below the archive's root ("./a//b" gives
    // "a/b", "." gives ""), or none when the name is not acceptable.
    static std::optional<QString> entryPath(const QString &name);
};

} // namespace orvane
