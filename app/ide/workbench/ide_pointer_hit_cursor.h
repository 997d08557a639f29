#pragma once

#include <QString>

namespace orvane {

// The pointer cursor the host shows over a native hit strip; the name is what
// travels on the pointer-capture channel.
enum class IdePointerHitCursor { resize, click };

QString toWire(IdePointerHitCursor cursor);
QString toString(IdePointerHitCursor cursor);

} // namespace orvane
