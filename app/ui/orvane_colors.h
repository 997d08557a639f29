#pragma once

#include <QColor>
#include <QRgb>

namespace orvane {

// The one palette of the system, as 0xAARRGGBB values. Role names describe the
// main use; widgets use the values through these names.
namespace OrvaneColors {
inline constexpr QRgb accent = 0xFFF26623;
inline constexpr QRgb amber = 0xFFF7951F;
inline constexpr QRgb red = 0xFFEF4444;
inline constexpr QRgb baseSurface = 0xFF1A1A26;
inline constexpr QRgb raisedSurface = 0xFF242736;
inline constexpr QRgb hoverSurface = 0xFF323848;
inline constexpr QRgb pressedSurface = 0xFF2A2D37;
inline constexpr QRgb hoveredSearchFill = 0xFF2D3244;
inline constexpr QRgb text = 0xFFF2F2F2;
inline constexpr QRgb mutedText = 0xCCD5D2D0;
inline constexpr QRgb faintText = 0x99D5D2D0;
inline constexpr QRgb hairline = 0x2BD5D2D0;
inline constexpr QRgb line = 0x59242736;
inline constexpr QRgb strongLine = 0x80242736;
inline constexpr QRgb softLine = 0x33242736;
inline constexpr QRgb selection = 0x33A8C0D8;
inline constexpr QRgb hoverTint = 0x0AFFFFFF;
inline constexpr QRgb barrier = 0x731A1A26;
inline constexpr QRgb black = 0xFF000000;
inline constexpr QRgb transparent = 0x00000000;
} // namespace OrvaneColors

// The colour with its alpha channel replaced (not multiplied) by
// round(alpha x 255), halves away from zero.
QRgb withAlpha(QRgb color, double alpha);
inline QColor withAlphaColor(QRgb color, double alpha) { return QColor::fromRgba(withAlpha(color, alpha)); }

// Channel-by-channel linear blend from a (t = 0) to b (t = 1), rounded.
QRgb lerpRgb(QRgb a, QRgb b, double t);

inline QColor rgba(QRgb value) { return QColor::fromRgba(value); }

} // namespace orvane
