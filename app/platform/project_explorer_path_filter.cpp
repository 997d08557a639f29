#include "app/platform/project_explorer_path_filter.h"

namespace orvane {

bool ProjectExplorerPathFilter::isVisibleToExplorer(const QString &path)
{
    QString p = path.trimmed();
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    if (p.isEmpty())
        return false;
    if (p == QLatin1String(".orvane") || p == QLatin1String(".orvane/")
        || p == QLatin1String(".orvane/brand-identity.json"))
        return true;
    if (p.startsWith(QLatin1String(".orvane/")))
        return false;
    return !p.startsWith(QLatin1String("assets/skills/"));
}

} // namespace orvane
