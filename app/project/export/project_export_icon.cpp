// The app-icon lookup of ProjectExportHelper: the icon a project's own files
// name, found on the local disk without following a path out of the folder.
#include "app/project/project_export_helper.h"

#include "app/core/errors.h"
#include "app/core/path_confinement.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/platform/project_type.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace orvane {
namespace {

// The candidate as a path under the folder when it names a file that lies
// (links resolved) inside the folder; manifest paths are the project's own
// text and may say anything.
std::optional<QString> iconFileInside(const QString &folder, const QString &relative)
{
    // The confinement check runs first because the plain join below would accept a value such as
    // "../other/icon.png" and step out of the folder.
    if (!PathConfinement::resolveRelative(folder, relative))
        return std::nullopt;
    // The result is the folder as passed plus the relative text, not the link-resolved target, so
    // callers get a path that still starts with their own folder.
    const QString path = folder + QLatin1Char('/') + relative;
    return QFileInfo(path).isFile() ? std::optional<QString>(path) : std::nullopt;
}

// Judges by the name alone, never the content. The text from the last dot on is compared in lower
// case, so "Logo.PNG" gives ".png" and passes, while a name without a dot fails at once.
bool isIconImageFile(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    static const QStringList extensions{".png", ".jpg", ".jpeg", ".webp", ".gif"};
    return extensions.contains(path.mid(dot).toLower());
}

} // namespace

// Collects the image paths of the launcher-icon section by pattern matching, not with a YAML
// parser. A missing file or section gives an empty list, but a file that exists and cannot be
// opened throws, and resolveAppIconPathInRoot lets that error through. The values are unchecked
// text; the caller passes each through iconFileInside.
QStringList ProjectExportHelper::_launcherIconPathsFromPubspec(const QString &projectFolder)
{
    const QString path = projectFolder + QStringLiteral("/pubspec.yaml");
    if (!QFileInfo::exists(path))
        return {};
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw OrvaneError(QStringLiteral("Cannot open file, path = '") + path + QStringLiteral("' (") +
                          in.errorString() + QLatin1Char(')'));
    const QString text = QString::fromUtf8(in.readAll());
    static const QRegularExpression sectionKey(QStringLiteral("flutter_launcher_icons\\s*:"));
    const QRegularExpressionMatch key = sectionKey.match(text);
    if (!key.hasMatch())
        return {};
    // The section ends at the next line that starts with a letter or underscore in its first
    // column. Indented lines, blank lines and comment lines do not end it.
    static const QRegularExpression nextTopLevelKey(QStringLiteral("\\n[A-Za-z_]"));
    const QRegularExpressionMatch next = nextTopLevelKey.match(text, key.capturedEnd());
    // A length of -1 makes mid() take everything to the end of the text, for a section that is the
    // last one in the file.
    const QString section = text.mid(key.capturedEnd(), next.hasMatch() ? next.capturedStart() - key.capturedEnd() : -1);
    static const QRegularExpression imagePath(
        QStringLiteral("image_path(?:_android|_ios)?\\s*:\\s*[\"']?([^\"'#\\n]+)[\"']?"));
    QStringList paths;
    QRegularExpressionMatchIterator it = imagePath.globalMatch(section);
    while (it.hasNext()) {
        // A line such as image_path_android: "assets\logo\a.png" captures the part between the
        // quotes and yields "assets/logo/a.png". The contains() test below keeps the first
        // position of a path named for both platforms.
        const QString value = it.next().captured(1).trimmed().replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!value.isEmpty() && !paths.contains(value))
            paths.append(value);
    }
    return paths;
}

std::optional<QString> ProjectExportHelper::resolveAppIconPathInRoot(const QString &projectFolder,
                                                                    const QString &typeId)
{
    // A cloud workspace has no folder on this disk to search.
    if (projectFolder.trimmed().isEmpty() || CloudWorkspaceHelper::isVirtualRoot(projectFolder))
        return std::nullopt;
    QString folder = projectFolder;
    // One trailing slash goes, so that the joins below do not produce a double one.
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const QString logo = folder + QStringLiteral("/assets/logo");
    const QFileInfo logoInfo(logo);
    // The pubspec lookup sits inside this block too: without a real, unlinked assets/logo
    // directory neither it nor the fixed names are tried.
    if (logoInfo.isDir() && !logoInfo.isSymLink()) {
        for (const QString &name : {QStringLiteral("app_icon.png"), QStringLiteral("logo.png"), QStringLiteral("icon.png"),
                                    QStringLiteral("playstore.png")}) {
            if (auto found = iconFileInside(folder, QStringLiteral("assets/logo/") + name))
                return found;
        }
        for (const QString &relative : _launcherIconPathsFromPubspec(folder)) {
            if (auto found = iconFileInside(folder, relative))
                return found;
        }
        QStringList images;
        const QFileInfoList entries = QDir(logo).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden);
        for (const QFileInfo &entry : entries) {
            if (isIconImageFile(entry.fileName()))
                images.append(logo + QLatin1Char('/') + entry.fileName());
        }
        // All entries share one directory prefix, so this orders by file name and makes the pick
        // independent of the listing order. The comparison is case-sensitive: "Z.png" comes before
        // "a.png".
        std::sort(images.begin(), images.end());
        if (!images.isEmpty())
            return images.constFirst();
    }
    // Also reached when assets/logo exists but held no usable image.
    if (ProjectType::isWebTypeId(typeId)) {
        for (const QString &relative : {QStringLiteral("app/icon.png"), QStringLiteral("public/app-icon.png")}) {
            if (auto found = iconFileInside(folder, relative))
                return found;
        }
    }
    return std::nullopt;
}

// The ids are taken by value because both are used after the co_await, when a caller's temporaries
// could already be gone.
QCoro::Task<std::optional<QString>> ProjectExportHelper::resolveAppIconPathForProject(QString projectId, QString typeId)
{
    const QString root = co_await managedProjectsRoot();
    const QString folder = root + QLatin1Char('/') + managedProjectDirectoryName(projectId);
    co_return resolveAppIconPathInRoot(folder, typeId);
}

} // namespace orvane
