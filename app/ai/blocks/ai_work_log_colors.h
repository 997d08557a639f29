#pragma once

#include <QRgb>

namespace orvane {

// The colours that carry meaning in the work log's blocks, as 0xAARRGGBB.
namespace AiWorkLogColors {
// Active items and prose.
inline constexpr QRgb primaryText = 0xFFF2F2F2;
// Headers and finished items.
inline constexpr QRgb mutedText = 0x99D5D2D0;
// Pending steps and the active step's subtitle.
inline constexpr QRgb secondaryText = 0xCCD5D2D0;
// Done marks.
inline constexpr QRgb successGreen = 0xFF3FB950;
} // namespace AiWorkLogColors

} // namespace orvane
