/*
 * Builds one text from the metadata of marker files and of files found under the source folders,
 * so that two snapshots can be compared as plain strings. compute gathers and orders the files,
 * and the helpers turn each into a line with a root-relative path.
 */
#include "app/ide/session/ide_disk_fingerprint.h"

#include "app/platform/project_disk_walk_helper.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <utility>
#include <vector>

namespace orvane {
namespace {

QString ideFingerprintRelative(const QString &root, const QString &absolute)
{
    QString relative = absolute;
    // With root "/w/app", "/w/app/lib/a.dart" becomes "/lib/a.dart" here and "lib/a.dart" once the
    // leading separator goes.
    if (!root.isEmpty() && relative.startsWith(root))
        relative = relative.mid(root.size());
    if (relative.startsWith(QLatin1Char('/')) || relative.startsWith(QLatin1Char('\\')))
        relative.remove(0, 1);
    return relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString ideFingerprintLine(const QString &root, const QString &absolute, const QFileInfo &info)
{
    const QDateTime modified = info.lastModified();
    // Without a valid time the file adds an empty string, so it leaves no trace in the result.
    if (!modified.isValid())
        return {};
    return ideFingerprintRelative(root, absolute) + QLatin1Char(':') + QString::number(modified.toMSecsSinceEpoch()) +
           QLatin1Char(':') + QString::number(info.size()) + QLatin1Char('\n');
}

} // namespace

QString IdeDiskFingerprint::compute(const Args &args)
{
    QString root = args.projectRoot;
    // "/w/app//" becomes "/w/app", while a bare "/" stays because the last character is never
    // chopped.
    while (root.size() > 1 && (root.endsWith(QLatin1Char('/')) || root.endsWith(QLatin1Char('\\'))))
        root.chop(1);
    QString out;
    for (const QString &marker : args.markerFiles) {
        const QString absolute = root + QLatin1Char('/') + marker;
        const QFileInfo info(absolute);
        if (info.isFile())
            out += ideFingerprintLine(root, absolute, info);
    }
    for (const QString &folder : args.sourceFolders) {
        const QString base = root + QLatin1Char('/') + folder;
        if (!QFileInfo(base).isDir())
            continue;
        std::vector<std::pair<QString, QFileInfo>> files;
        ProjectDiskWalkHelper::forEachFile(
            [&](const QString &, const QFileInfo &file) { files.emplace_back(file.filePath(), file); }, base,
            [](const QString &relative) { return ProjectDiskWalkHelper::shouldSkipHeavyGeneratedDirectory(relative); });
        // Code-unit order, as QString compares.
        std::sort(files.begin(), files.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        // Sorting first keeps the text independent of the order in which the walk reports files;
        // otherwise an unchanged folder could look changed.
        for (const auto &[absolute, info] : files)
            out += ideFingerprintLine(root, absolute, info);
    }
    return out;
}

} // namespace orvane
