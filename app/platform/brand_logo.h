#pragma once

#include <QPixmap>

namespace orvane {

// Starts decoding the program's logo on a thread of its own, so the decode
// runs beside the start-up instead of before the first frame. Call once the
// application object exists: the decode asks Qt's image plugin loader, which
// must not be set up beside the making of that object. Before it, and on
// later calls, it does nothing.
void prefetchBrandLogo();

// The program's logo, decoded once for the process: the window's icon, its
// title bar and the first screens all draw this one picture, and a decode of
// it costs the start-up several milliseconds. Decoded here when no prefetch
// began it. GUI thread only.
const QPixmap &brandLogo();

} // namespace orvane
