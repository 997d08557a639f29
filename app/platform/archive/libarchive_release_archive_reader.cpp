/*
 * Unpacks a gzip-compressed or plain tar file into a folder, entry by entry, in archive order.
 * Each entry's name and type are checked before anything is written for it, then its parent
 * folders are made and its data is copied. The first problem throws and ends the run, and what was
 * unpacked before it stays on disk.
 */
#include "app/platform/archive/libarchive_release_archive_reader.h"

#include "app/core/errors.h"
#include "app/core/path_confinement.h"
#include "app/platform/release_archive.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStringList>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {
namespace {

OrvaneError releaseArchiveFault(const QString &message) { return OrvaneError(OrvaneError::Kind::Format, message); }

// Reads errno, so call it straight after the failing call. In a throw the error is built before
// scope guards run, so closing the file cannot change the reported reason.
OrvaneError releaseArchiveWriteFault(const QString &path)
{
    return OrvaneError(OrvaneError::Kind::FileSystem,
                       QStringLiteral("Cannot write file, path = '%1' (%2)").arg(path, QString::fromLocal8Bit(strerror(errno))));
}

// Folders are made one level at a time from the unpacking root, so that no
// part of the way can be anything but a folder this run created or kept.
void makeReleaseFolders(const QString &root, const QString &relative)
{
    QString path = root;
    // For "assets/img" this checks or makes root/assets, then root/assets/img. An empty relative
    // path makes nothing.
    for (const QString &segment : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + segment;
        struct stat info;
        // lstat does not follow links, so a symbolic link on the way is refused even when it
        // points to a folder.
        if (::lstat(QFile::encodeName(path).constData(), &info) == 0) {
            if (!S_ISDIR(info.st_mode))
                throw releaseArchiveFault(QStringLiteral("Archive entry '%1' is not a folder").arg(relative));
            continue;
        }
        // The umask can take bits from the mode given to mkdir, so chmod sets them again.
        if (::mkdir(QFile::encodeName(path).constData(), 0755) != 0 ||
            ::chmod(QFile::encodeName(path).constData(), 0755) != 0)
            throw releaseArchiveWriteFault(path);
    }
}

void writeReleaseFile(struct archive *reader, const QString &path, bool executable)
{
    // With O_EXCL an existing file is an error, not overwritten. That also rejects an archive that
    // holds the same path twice.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          executable ? 0755 : 0644);
    if (fd < 0)
        throw releaseArchiveWriteFault(path);
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    const void *block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int r = archive_read_data_block(reader, &block, &size, &offset);
        if (r == ARCHIVE_EOF)
            break;
        if (r != ARCHIVE_OK)
            throw releaseArchiveFault(QString::fromUtf8(archive_error_string(reader)));
        const char *bytes = static_cast<const char *>(block);
        while (size > 0) {
            // pwrite may take fewer bytes than asked: if 4096 of 10000 bytes at offset 0 are
            // written, the next round writes 5904 at offset 4096. Writing at the block's own
            // offset leaves gaps in sparse entries as holes that read as zeros.
            const ssize_t n = ::pwrite(fd, bytes, size, offset);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throw releaseArchiveWriteFault(path);
            }
            bytes += n;
            size -= size_t(n);
            offset += n;
        }
    }
    // Sparse entries may end in a hole.
    if (::ftruncate(fd, offset) != 0 && errno != EINVAL)
        throw releaseArchiveWriteFault(path);
    // The umask must not take the owner's execute bit or make a file unreadable.
    if (::fchmod(fd, executable ? 0755 : 0644) != 0)
        throw releaseArchiveWriteFault(path);
}

} // namespace

void LibarchiveReleaseArchiveReader::extract(const QString &archivePath, const QString &folder) const
{
    if (!QDir().mkpath(folder))
        throw releaseArchiveWriteFault(folder);
    // Taken after mkpath because canonicalPath() returns an empty string for a path that does not
    // exist.
    const QString root = QDir(folder).canonicalPath();
    struct archive *reader = archive_read_new();
    const auto freeReader = qScopeGuard([reader] { archive_read_free(reader); });
    archive_read_support_filter_gzip(reader);
    archive_read_support_format_tar(reader);
    if (archive_read_open_filename(reader, QFile::encodeName(archivePath).constData(), 64 * 1024) != ARCHIVE_OK)
        throw releaseArchiveFault(QString::fromUtf8(archive_error_string(reader)));

    struct archive_entry *entry = nullptr;
    for (;;) {
        const int r = archive_read_next_header(reader, &entry);
        if (r == ARCHIVE_EOF)
            break;
        // Warnings from libarchive stop the run too, since anything but ARCHIVE_OK is refused.
        if (r != ARCHIVE_OK)
            throw releaseArchiveFault(QString::fromUtf8(archive_error_string(reader)));
        const char *utf8 = archive_entry_pathname_utf8(entry);
        // The UTF-8 name is null when libarchive cannot convert it; the raw bytes are then decoded
        // as a local file name.
        const QString name = utf8 ? QString::fromUtf8(utf8) : QFile::decodeName(archive_entry_pathname(entry));
        const std::optional<QString> relative = ReleaseArchive::entryPath(name);
        if (!relative)
            throw releaseArchiveFault(QStringLiteral("Archive entry '%1' leaves the install folder").arg(name));
        if (archive_entry_hardlink(entry) || archive_entry_symlink(entry))
            throw releaseArchiveFault(QStringLiteral("Archive entry '%1' is a link").arg(name));
        const auto type = archive_entry_filetype(entry);
        if (type == AE_IFDIR) {
            makeReleaseFolders(root, *relative);
            continue;
        }
        // An empty path stands for the root itself, which is fine for a folder entry but cannot be
        // a file. Devices, pipes and other special types end here as well.
        if (type != AE_IFREG || relative->isEmpty())
            throw releaseArchiveFault(QStringLiteral("Archive entry '%1' is not a file or folder").arg(name));
        // "bin/tool" gives "bin"; a name without a slash gives an empty parent, so no folder is
        // made. Archives therefore need no separate folder entries.
        const QString parent = relative->section(QLatin1Char('/'), 0, -2);
        makeReleaseFolders(root, parent);
        const QString target = root + QLatin1Char('/') + *relative;
        if (!PathConfinement::isInside(root, target))
            throw releaseArchiveFault(QStringLiteral("Archive entry '%1' leaves the install folder").arg(name));
        // Of the archived mode only the owner's execute bit matters: 0700 becomes 0755 and 0640
        // becomes 0644.
        writeReleaseFile(reader, target, (archive_entry_perm(entry) & S_IXUSR) != 0);
    }
}

} // namespace orvane
