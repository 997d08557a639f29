#pragma once

#include <QPixmap>

namespace orvane {

// Starts decoding the program's logo on a thread of its own, so the decode
// runs beside the start-up instead of before the first frame. Safe to call
// before the application object exists; later calls do nothing.
void prefetchBrandLogo();

// The program's logo, decoded once for the process: the window's icon, its
// title bar and the first screens all draw this one picture, and a decode of
// it costs the start-up several milliseconds. GUI thread only.
const QPixmap &brandLogo();

} // namespace orvane
