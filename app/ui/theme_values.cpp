#include "app/ui/theme_values.h"

#include <QGuiApplication>
#include <QScreen>

namespace orvane {

QString orvaneInterfaceFamily() { return QStringLiteral("Inter"); }

QFont orvaneFont(double pixels, int weight, const QString &family)
{
    QFont font(family.isEmpty() ? orvaneInterfaceFamily() : family);
    // Point sizes keep the fraction that pixel sizes would round away; the
    // widgets draw with the screen's logical DPI, which this mirrors.
    double dpi = 96.0;
    if (auto *screen = QGuiApplication::primaryScreen())
        dpi = screen->logicalDotsPerInchY() > 0 ? screen->logicalDotsPerInchY() : 96.0;
    font.setPointSizeF(std::max(1.0, pixels) * 72.0 / dpi);
    font.setWeight(QFont::Weight(std::clamp(weight, 100, 900)));
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QFont TextStyleSpec::font() const
{
    QFont f = orvaneFont(size, weight, family);
    if (letterSpacing != 0.0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

} // namespace orvane
