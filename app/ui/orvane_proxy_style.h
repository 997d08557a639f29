#pragma once

#include "app/ui/dark_theme.h"

#include <QProxyStyle>

namespace orvane {

// The theme's rules for what Qt's style decides itself: the tooltip wait,
// the thin rounded scrollbar without a track and the keyboard-focus ring of
// plain line edits.
class OrvaneProxyStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit OrvaneProxyStyle(const DarkTheme &theme);

    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget = nullptr) const override;

private:
    int m_tooltipWaitMs;
    ScrollbarThemeData m_scrollbar;
};

} // namespace orvane
