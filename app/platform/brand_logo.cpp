#include "app/platform/brand_logo.h"

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>

#include <future>

namespace orvane {
namespace {

// A QImage may be decoded on any thread; only the pixmap made from it
// belongs to the GUI thread.
QImage decodeLogo()
{
    // Read as the PNG it is: a reader left to find the format loads and asks
    // every image format plugin first.
    QImageReader reader(QStringLiteral(":/assets/logo/splash_logo.png"), "png");
    reader.setAutoDetectImageFormat(false);
    // In the pixmap's own format, so that making the pixmap on the GUI
    // thread is a copy and not a conversion.
    return reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

std::shared_future<QImage> &logoDecode()
{
    static std::shared_future<QImage> decode;
    return decode;
}

} // namespace

void prefetchBrandLogo()
{
    // Even a reader told the format sets up Qt's plugin loader, which reads
    // the library paths; the application object's constructor frees and
    // resets those paths without the loader's lock. Begun before it, the
    // decode now and then read a freed list and the process crashed before
    // its first frame.
    if (!QCoreApplication::instance())
        return;
    std::shared_future<QImage> &decode = logoDecode();
    if (decode.valid())
        return;
    decode = std::async(std::launch::async, decodeLogo).share();
    // A start that ends at once (a second start, a staged update) must not
    // take the application away while the logo is still being read.
    qAddPostRoutine([] { logoDecode().wait(); });
}

const QPixmap &brandLogo()
{
    static const QPixmap logo = [] {
        const std::shared_future<QImage> &decode = logoDecode();
        return QPixmap::fromImage(decode.valid() ? decode.get() : decodeLogo());
    }();
    return logo;
}

} // namespace orvane
