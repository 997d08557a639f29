#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QPixmap>

namespace orvane {

// The program's logo, made once for the process: the window's icon, its
// title bar and the first screens all draw this one picture. Its pixels are
// shipped ready for a pixmap, so making it decodes nothing and asks no image
// reader (whose plugin loader must not be set up beside the making of the
// application object). GUI thread only.
const QPixmap &brandLogo();

// The picture held by a logo pixels file (made by
// scripts/build_logo_pixels.py: width and height as 32-bit little-endian
// numbers, then the premultiplied ARGB words of the rows). The picture reads
// `pixels` in place when they are suitably aligned, so they must outlive it.
// Null unless `pixels` is exactly one whole, non-empty picture.
QImage brandLogoImageFromPixels(QByteArrayView pixels);

} // namespace orvane
