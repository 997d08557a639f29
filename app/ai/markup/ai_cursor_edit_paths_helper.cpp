#include "app/ai/markup/ai_cursor_edit_paths_helper.h"

#include <QStringList>

namespace orvane {

bool AiCursorEditPathsHelper::isEditableFilePath(const QString &path)
{
    QString p = path.trimmed();
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    while (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const QStringList segments = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.isEmpty())
        return false;
    const QString name = segments.last();
    if (name.startsWith(QLatin1Char('(')) && name.endsWith(QLatin1Char(')')))
        return false;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    if (dot == 0)
        return name.size() >= 2;
    return dot != name.size() - 1;
}

} // namespace orvane
