/*
 * Unpacks a release archive through a reader chosen anew at each call: the installed one if
 * present, else one loaded from the program's module. Entry names are turned into relative paths
 * by text work alone, without touching the disk.
 */
#include "app/platform/release_archive.h"

#include "app/core/errors.h"
#include "app/core/path_confinement.h"
#include "app/platform/program_module.h"

namespace orvane {
namespace {

std::shared_ptr<ReleaseArchiveReader> &releaseArchiveReaderInstalled()
{
    static std::shared_ptr<ReleaseArchiveReader> installed;
    return installed;
}

} // namespace

std::optional<QString> ReleaseArchive::entryPath(const QString &name)
{
    // Absolute names must be refused before the split, which drops empty parts and would turn
    // "/a/b" into "a/b".
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QChar(0)))
        return std::nullopt;
    QStringList kept;
    for (const QString &segment : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment == QLatin1String("."))
            continue;
        // One such segment refuses the whole name: "a/../b" gives none rather than "b".
        if (PathConfinement::isDotsOnly(segment))
            return std::nullopt;
        kept << segment;
    }
    return kept.join(QLatin1Char('/'));
}

void ReleaseArchive::extract(const QString &archivePath, const QString &folder)
{
    // This copy keeps the reader alive until the unpacking ends, even if another is installed
    // meanwhile.
    const std::shared_ptr<ReleaseArchiveReader> installed = releaseArchiveReaderInstalled();
    const std::shared_ptr<ReleaseArchiveReader> reader = installed ? installed : loadReader();
    reader->extract(archivePath, folder);
}

std::shared_ptr<ReleaseArchiveReader> ReleaseArchive::loadReader(const QStringList &folders)
{
    QString failure;
    std::shared_ptr<ReleaseArchiveReader> reader = ProgramModule::make<ReleaseArchiveReader>(
        QLatin1String(kModuleName), kModuleEntry, folders, QStringLiteral("archive module"), &failure);
    if (!reader)
        throw OrvaneError(OrvaneError::Kind::State, failure);
    return reader;
}

void ReleaseArchive::installReader(std::shared_ptr<ReleaseArchiveReader> reader)
{
    releaseArchiveReaderInstalled() = std::move(reader);
}

} // namespace orvane
