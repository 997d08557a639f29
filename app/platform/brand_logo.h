#pragma once

#include <QPixmap>

namespace orvane {

// The program's logo, decoded once for the process: the window's icon, its
// title bar and the first screens all draw this one picture, and each decode
// of it costs the start-up a few milliseconds before the first frame.
const QPixmap &brandLogo();

} // namespace orvane
