#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace orvane {

// Icon glyphs of the wizard's views by their icon-font code point, centred
// in the box.
namespace CreateProjectGlyph {
inline constexpr char32_t addPhoto = 0xe43e;
inline constexpr char32_t flame = 0xef55;
inline constexpr char32_t cloudOff = 0xe2c1;
inline constexpr char32_t info = 0xe88f;
} // namespace CreateProjectGlyph

// The glyph the program's icon font has for a code point of the type
// catalogue (which names a larger icon set); other code points unchanged.
char32_t createProjectCarriedGlyph(char32_t codePoint);
void paintCreateProjectGlyph(QPainter &painter, const QRectF &box, char32_t codePoint, double size,
                             const QColor &color);
// The "Soon" badge on the top-right corner of a tile or heading.
void paintCreateProjectSoonBadge(QPainter &painter, const QRectF &tile);

} // namespace orvane
