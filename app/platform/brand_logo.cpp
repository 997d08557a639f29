#include "app/platform/brand_logo.h"

#include <QImageReader>
#include <QResource>
#include <QtEndian>

#include <cstring>

namespace orvane {
namespace {

constexpr qsizetype kLogoPixelsHeader = 8;

// Only for a build whose pixels went missing: the same picture, decoded.
QImage decodeLogoFile()
{
    // Read as the PNG it is: a reader left to find the format loads and asks
    // every image format plugin first.
    QImageReader reader(QStringLiteral(":/assets/logo/splash_logo.png"), "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

QImage brandLogoImageFromPixels(QByteArrayView pixels)
{
    if (pixels.size() < kLogoPixelsHeader)
        return {};
    const quint32 width = qFromLittleEndian<quint32>(pixels.data());
    const quint32 height = qFromLittleEndian<quint32>(pixels.data() + 4);
    // Sizes a QImage can hold, so that the byte count below cannot wrap.
    constexpr quint32 kMaxSide = 1 << 15;
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        return {};
    const qsizetype bytesPerLine = qsizetype(width) * 4;
    if (pixels.size() - kLogoPixelsHeader != bytesPerLine * qsizetype(height))
        return {};
    const auto *bits = reinterpret_cast<const uchar *>(pixels.data() + kLogoPixelsHeader);
    if (reinterpret_cast<quintptr>(bits) % alignof(quint32) == 0)
        return QImage(bits, int(width), int(height), bytesPerLine, QImage::Format_ARGB32_Premultiplied);
    // A QImage reads its words in place only from aligned memory.
    QImage copy(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (copy.isNull())
        return {};
    for (int y = 0; y < int(height); ++y)
        std::memcpy(copy.scanLine(y), bits + y * bytesPerLine, size_t(bytesPerLine));
    return copy;
}

const QPixmap &brandLogo()
{
    static const QPixmap logo = [] {
        // Stored uncompressed, so the resource's bytes are the pixels.
        const QResource pixels(QStringLiteral(":/assets/logo/splash_logo.pixels"));
        QImage image;
        if (pixels.isValid() && pixels.compressionAlgorithm() == QResource::NoCompression)
            image = brandLogoImageFromPixels(QByteArrayView(pixels.data(), pixels.size()));
        return QPixmap::fromImage(image.isNull() ? decodeLogoFile() : image);
    }();
    return logo;
}

} // namespace orvane
