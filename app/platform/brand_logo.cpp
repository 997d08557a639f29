#include "app/platform/brand_logo.h"

#include <QImage>

#include <future>

namespace orvane {
namespace {

// A QImage may be decoded on any thread; only the pixmap made from it
// belongs to the GUI thread.
std::shared_future<QImage> &logoDecode()
{
    static std::shared_future<QImage> decode =
        std::async(std::launch::async, [] { return QImage(QStringLiteral(":/assets/logo/splash_logo.png")); })
            .share();
    return decode;
}

} // namespace

void prefetchBrandLogo() { (void)logoDecode(); }

const QPixmap &brandLogo()
{
    static const QPixmap logo = QPixmap::fromImage(logoDecode().get());
    return logo;
}

} // namespace orvane
