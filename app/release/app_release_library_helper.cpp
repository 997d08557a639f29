/*
 * Decides which storage paths may be used for release archives and builds the texts that describe
 * them. Both path tests go through one shared normalising step and then compare prefixes, with the
 * library test being the narrower of the two. selectionLabel combines the size and host texts into
 * one line; nothing here keeps state or touches a file.
 */
#include "app/release/app_release_library_helper.h"

#include "app/platform/app_constant.h"

#include <cmath>

namespace orvane {

namespace {

// Trimmed with "/" for every backslash; none when empty or holding "..".
std::optional<QString> libraryCheckedPath(const QString &path)
{
    QString normalised = path.trimmed();
    normalised.replace(u'\\', u'/');
    // The dots match anywhere, not only as a whole folder name, so "a..b.zip" is refused too.
    if (normalised.isEmpty() || normalised.contains(QStringLiteral("..")))
        return std::nullopt;
    return normalised;
}

} // namespace

QString AppReleaseLibraryHelper::baseName(const QString &fileName)
{
    QString name = fileName.trimmed();
    name.replace(u'\\', u'/');
    // "C:\out\app.zip" gives "app.zip"; a path ending in a slash gives an empty name.
    return name.section(u'/', -1);
}

QString AppReleaseLibraryHelper::storagePath(const QString &artifactId, const QString &fileName,
                                             const QString &platform)
{
    return AppConstant::releaseLibraryPrefix + u'/' + platform + u'/' + artifactId + u'/' + baseName(fileName);
}

bool AppReleaseLibraryHelper::isAllowedInstallerSourcePath(const QString &path)
{
    const std::optional<QString> checked = libraryCheckedPath(path);
    // The added slash ends the folder name, so a sibling folder whose name merely begins with the
    // prefix doesn't match.
    return checked && (checked->startsWith(AppConstant::releaseStagingPrefix + u'/') ||
                       checked->startsWith(AppConstant::releaseLibraryPrefix + u'/'));
}

bool AppReleaseLibraryHelper::isLibraryInstallerPath(const QString &path)
{
    const std::optional<QString> checked = libraryCheckedPath(path);
    return checked && checked->startsWith(AppConstant::releaseLibraryPrefix + u'/');
}

QString AppReleaseLibraryHelper::formatSize(qint64 bytes)
{
    // Kilobytes are rounded to whole numbers: 1536 bytes are 1.5 and show as "2 KB", while 1048575
    // bytes, one below the megabyte limit, show as "1024 KB".
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes >= 1048576)
        return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    return QString::number(qint64(std::round(double(bytes) / 1024.0))) + QStringLiteral(" KB");
}

QString AppReleaseLibraryHelper::hostLabelText(const QString &hostLabel)
{
    if (hostLabel == QLatin1String("macos"))
        return QStringLiteral("Mac");
    if (hostLabel == QLatin1String("linux"))
        return QStringLiteral("Linux");
    if (hostLabel == QLatin1String("windows"))
        return QStringLiteral("Windows");
    return QStringLiteral("Other");
}

QString AppReleaseLibraryHelper::platformName(bool forMac)
{
    return forMac ? QStringLiteral("macOS") : QStringLiteral("Linux");
}

QString AppReleaseLibraryHelper::selectionLabel(const AppReleaseLibraryArtifactModel &artifact)
{
    const QString version = artifact.version.trimmed();
    // A blank version falls back to the file name, so the label still starts with something
    // recognisable.
    return (version.isEmpty() ? artifact.fileName : version) + QStringLiteral(" · ") + formatSize(artifact.sizeBytes) +
           QStringLiteral(" · In library · Built on ") + hostLabelText(artifact.hostLabel);
}

} // namespace orvane
