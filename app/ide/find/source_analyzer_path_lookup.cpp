/*
 * Walks the folders of PATH in order and answers with the absolute path of the first executable
 * file of the given name, or with nothing.
 */
#include "app/ide/find/source_analyzer_path_lookup.h"

#include <QDir>
#include <QFileInfo>

namespace orvane {

std::optional<QString> SourceAnalyzerPathLookup::lookupOnPath(const QString &name)
{
    // A name with a slash is already a path, and a shell does not look those up in PATH either.
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return std::nullopt;
    const QStringList folders = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &folder : folders) {
        // A relative entry would make the answer depend on the current folder.
        if (!QDir::isAbsolutePath(folder))
            continue;
        const QFileInfo candidate(QDir(folder).filePath(name));
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.absoluteFilePath();
    }
    return std::nullopt;
}

} // namespace orvane
