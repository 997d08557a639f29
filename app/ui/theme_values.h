#pragma once

#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QString>

#include <optional>

namespace orvane {

// Small immutable values that the style factories and component themes are
// made of. Lengths are logical pixels.

struct BorderSide {
    QColor color;
    double width = 1.0;
    bool operator==(const BorderSide &o) const { return color == o.color && width == o.width; }
};

// Rounded rectangle (or stadium) with an optional outline.
struct RoundedShape {
    double radius = 0.0;
    bool stadium = false;
    std::optional<BorderSide> side;
};

// A box border: the same side on all four edges.
struct BoxBorder {
    BorderSide top, right, bottom, left;
};

// Outline border of a text field.
struct OutlineFieldBorder {
    double radius = 8.0;
    BorderSide side;
};

// Symmetric padding written horizontal x vertical, or any four insets.
inline QMarginsF symmetricInsets(double horizontal, double vertical)
{
    return QMarginsF(horizontal, vertical, horizontal, vertical);
}

struct TextStyleSpec {
    double size = 14.0;
    int weight = 400;
    std::optional<double> lineHeight; // multiple of the size
    double letterSpacing = 0.0;
    std::optional<QColor> color;
    QString family; // empty: the interface family

    TextStyleSpec withColor(const QColor &c) const
    {
        TextStyleSpec copy = *this;
        copy.color = c;
        return copy;
    }
    TextStyleSpec withSize(double s) const
    {
        TextStyleSpec copy = *this;
        copy.size = s;
        return copy;
    }
    QFont font() const;
};

// The interface family ("Inter") with the fallback face behind it.
QString orvaneInterfaceFamily();
// A font of `pixels` logical pixels (fractional sizes kept) and CSS weight.
QFont orvaneFont(double pixels, int weight = 400, const QString &family = QString());

} // namespace orvane
