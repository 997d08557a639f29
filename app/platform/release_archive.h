#pragma once

#include <QString>

#include <optional>

namespace orvane {

// The release archive of the program: a gzip-compressed tar of its install
// folder. Only plain folders and regular files are taken; an entry with an
// absolute name, a ".." (or other dots-only) segment, a link of either kind,
// or any other kind of file fails the whole unpacking.
class ReleaseArchive {
public:
    // Unpacks into `folder` (created if needed; meant to be new and empty).
    // Files get mode 0755 when the archive marks them executable by their
    // owner, else 0644; folders 0755. Fails with a Format error naming the
    // entry or the archive's fault, a FileSystem error when a file cannot be
    // written; what was unpacked by then stays for the caller to remove.
    static void extract(const QString &archivePath, const QString &folder);

    // The entry's name as a path below the archive's root ("./a//b" gives
    // "a/b", "." gives ""), or none when the name is not acceptable.
    static std::optional<QString> entryPath(const QString &name);
};

} // namespace orvane
