/*
 * Turns raw path lists into the relative, forward-slash entries that the explorer's tree is built
 * from. The file records and the disk listing pass through the same filter before the scaffold
 * helper picks between them. A trailing slash is what marks a folder, so the filter leaves it in
 * place for the count.
 */
#include "app/ide/explorer/project_explorer_paths.h"

#include "app/toolchain/flutter_project_scaffold_helper.h"

#include <QRegularExpression>

namespace orvane {

QStringList ProjectExplorerPaths::filtered(const QStringList &paths)
{
    // A drive letter ("C:/", "c:\") is absolute too.
    static const QRegularExpression explorerPathsDrive(QStringLiteral("^[A-Za-z]:[/\\\\]"));
    QStringList out;
    out.reserve(paths.size());
    for (QString path : paths) {
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QChar(0)) ||
            explorerPathsDrive.match(path).hasMatch())
            continue;
        const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // Whole segments are compared, so "lib/../x" is dropped while "a..b" stays.
        if (segments.isEmpty() || segments.contains(QStringLiteral("..")))
            continue;
        // "././lib/a" becomes "lib/a", and a bare "./" becomes empty and is dropped by the next
        // check.
        while (path.startsWith(QStringLiteral("./")))
            path.remove(0, 2);
        if (path.isEmpty() || path == QStringLiteral("."))
            continue;
        out.append(path);
    }
    return out;
}

QStringList ProjectExplorerPaths::explorerPaths(const QStringList &filePaths, bool diskBacked,
                                                const QStringList &diskPaths)
{
    return FlutterProjectScaffoldHelper::explorerPaths(filtered(filePaths), diskBacked, filtered(diskPaths));
}

int ProjectExplorerPaths::fileCount(const QStringList &paths)
{
    int count = 0;
    for (const QString &path : paths) {
        if (!path.endsWith(QLatin1Char('/')))
            ++count;
    }
    return count;
}

} // namespace orvane
