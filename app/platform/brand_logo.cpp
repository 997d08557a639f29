#include "app/platform/brand_logo.h"

namespace orvane {

const QPixmap &brandLogo()
{
    static const QPixmap logo(QStringLiteral(":/assets/logo/splash_logo.png"));
    return logo;
}

} // namespace orvane
