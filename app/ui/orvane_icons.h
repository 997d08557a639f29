#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace orvane {

// Glyphs of the Material icon font (Debian's fonts-material-design-icons-
// iconfont), drawn by name. Names without a glyph draw nothing.
class OrvaneIcons {
public:
    static QString family() { return QStringLiteral("Material Icons"); }
    static bool has(const QString &name);
    static QStringList names();
    static QChar glyph(const QString &name);
    static QFont font(double pixelSize);
    // Draws the icon centred in `box` at `size` logical pixels.
    static void paint(QPainter &painter, const QRectF &box, const QString &name, double size, const QColor &color);
    static QPixmap pixmap(const QString &name, double size, const QColor &color, double devicePixelRatio = 1.0);
};

} // namespace orvane
