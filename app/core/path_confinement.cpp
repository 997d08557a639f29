#include "app/core/path_confinement.h"

#include <QDir>

namespace orvane {

bool PathConfinement::isSafeName(const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return false;
    for (const QChar c : name) {
        if (c != QLatin1Char('.'))
            return true;
    }
    return false;
}

std::optional<QString> PathConfinement::resolve(const QString &root, const QString &relative)
{
    if (root.trimmed().isEmpty())
        return std::nullopt;
    const QString cleanRoot = QDir::cleanPath(QDir(root).absolutePath());
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Every segment that names something must be a real name.
    for (const QString &segment : rel.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment != QLatin1String(".") && segment != QLatin1String("..") && !isSafeName(segment))
            return std::nullopt;
    }
    const QString joined = QDir::isAbsolutePath(rel) ? QDir::cleanPath(rel)
                                                     : QDir::cleanPath(cleanRoot + QLatin1Char('/') + rel);
    const QString prefix = cleanRoot.endsWith(QLatin1Char('/')) ? cleanRoot : cleanRoot + QLatin1Char('/');
    if (!joined.startsWith(prefix))
        return std::nullopt;
    return joined;
}

} // namespace orvane
