#include "app/platform/project_type.h"

namespace orvane {

bool ProjectType::isWebTypeId(const QString &typeId)
{
    const QString id = typeId.trimmed();
    return id == QLatin1String("web_basic") || id == QLatin1String("web_premium") || id == QLatin1String("web_scroll");
}

} // namespace orvane
