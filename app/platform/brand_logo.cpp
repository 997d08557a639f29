#include "app/platform/brand_logo.h"

#include <QImage>
#include <QImageReader>
#include <QThread>

#include <future>

namespace orvane {
namespace {

// A QImage may be decoded on any thread; only the pixmap made from it
// belongs to the GUI thread.
std::shared_future<QImage> &logoDecode()
{
    static std::shared_future<QImage> decode =
        std::async(std::launch::async, [] {
            // Read as the PNG it is: a reader left to find the format loads
            // and asks every image format plugin first, and those loads hold
            // the library loader that the application object needs for its
            // own plugins at the same moment.
            QImageReader reader(QStringLiteral(":/assets/logo/splash_logo.png"), "png");
            reader.setAutoDetectImageFormat(false);
            // In the pixmap's own format, so that making the pixmap on the
            // GUI thread is a copy and not a conversion.
            return reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }).share();
    return decode;
}

} // namespace

void prefetchBrandLogo()
{
    // Qt takes the first thread that asks for its thread data as the main
    // thread, and the decode's file is such an ask. Called before the
    // application object, the decode would win that race and the
    // application would then be made outside what Qt calls the main thread,
    // so this thread claims it first.
    (void)QThread::currentThread();
    (void)logoDecode();
}

const QPixmap &brandLogo()
{
    static const QPixmap logo = QPixmap::fromImage(logoDecode().get());
    return logo;
}

} // namespace orvane
