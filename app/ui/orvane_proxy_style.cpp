/*
 * Overrides a few answers of the Fusion style with values copied from the theme and passes the
 * rest on to it. For scroll bars, pixelMetric reserves the thickness, subControlRect divides the
 * length, and drawComplexControl paints the thumb in the rectangle that subControlRect returns.
 * Painting and geometry therefore share one calculation and have to stay that way.
 */
#include "app/ui/orvane_proxy_style.h"

#include "app/ui/orvane_focus_ring.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include <cmath>

namespace orvane {

// The proxy takes ownership of the Fusion style. The tooltip wait and scroll bar data are kept as
// members, so later calls do not need the theme object.
OrvaneProxyStyle::OrvaneProxyStyle(const DarkTheme &theme)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), m_tooltipWaitMs(theme.tooltip.waitDurationMs),
      m_scrollbar(theme.scrollbar)
{
}

int OrvaneProxyStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                                QStyleHintReturn *returnData) const
{
    switch (hint) {
    case SH_ToolTip_WakeUpDelay:
        return m_tooltipWaitMs;
    // Not transient: the bars stay visible and take their own space instead of fading in over the
    // content. The zero overlap in pixelMetric goes with this.
    case SH_ScrollBar_Transient:
        return 0;
    case SH_ScrollBar_ContextMenu:
        return 0;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

int OrvaneProxyStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        // Margins are added on both sides here and taken off again when painting: thickness 6 with
        // margin 2 reserves 10 px and leaves a 6 px thumb.
        return int(std::lround(m_scrollbar.thickness + 2 * m_scrollbar.crossAxisMargin));
    case PM_ScrollBarSliderMin:
        return int(std::lround(m_scrollbar.minThumbLength));
    case PM_ScrollView_ScrollBarOverlap:
        return 0;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QRect OrvaneProxyStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                                       const QWidget *widget) const
{
    if (control != CC_ScrollBar)
        return QProxyStyle::subControlRect(control, option, sub, widget);
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (!bar)
        return QProxyStyle::subControlRect(control, option, sub, widget);
    // No arrow buttons: the groove runs the full length less the margins.
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const QRect r = bar->rect;
    const int margin = int(m_scrollbar.mainAxisMargin);
    const int length = (horizontal ? r.width() : r.height()) - 2 * margin;
    const int range = bar->maximum - bar->minimum;
    int thumb = length;
    // The thumb's share of the groove equals the page's share of the whole content. A 204 px bar
    // with margin 2 has a 200 px groove; for range 300 and page step 100 the thumb is 200 × 100 /
    // 400 = 50 px, unless the theme's minimum is larger. Without a range it fills the groove.
    if (range > 0)
        thumb = std::max(int(m_scrollbar.minThumbLength),
                         int(double(length) * bar->pageStep / double(range + bar->pageStep)));
    // On a very short bar the minimum length could exceed the groove, so the groove has the last
    // word.
    thumb = std::min(thumb, length);
    // Continuing that example, slider position 150 lies halfway along the 150 px of free travel,
    // so the thumb starts at 2 + 75 = 77, with 75 px of page area on either side.
    const int pos = margin + QStyle::sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                             std::max(0, length - thumb), bar->upsideDown);
    auto along = [&](int start, int len) {
        return horizontal ? QRect(r.x() + start, r.y(), len, r.height()) : QRect(r.x(), r.y() + start, r.width(), len);
    };
    switch (sub) {
    case SC_ScrollBarSlider:
        return along(pos, thumb);
    case SC_ScrollBarGroove:
        return along(margin, length);
    case SC_ScrollBarSubPage:
        return along(margin, pos - margin);
    case SC_ScrollBarAddPage:
        return along(pos + thumb, margin + length - pos - thumb);
    // Other parts, the arrow buttons among them, get an empty rectangle.
    default:
        return QRect();
    }
}

void OrvaneProxyStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                     const QWidget *widget) const
{
    // The base draws first, so that the ring ends up on top of the field's panel.
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    // Plain line edits take the kit's keyboard-focus ring like its own fields.
    if (element == PE_PanelLineEdit && option && (option->state & State_HasFocus) && OrvaneFocusRing::isShownOn(widget))
        OrvaneFocusRing::paint(*painter, QRectF(option->rect), 4.0);
}

void OrvaneProxyStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                          QPainter *painter, const QWidget *widget) const
{
    if (control != CC_ScrollBar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    // With nothing to scroll, nothing is painted, not even a track.
    if (!bar || bar->maximum <= bar->minimum)
        return;
    WidgetStates states;
    // Dragged only when the thumb itself is the part held down; pressing the groove does not
    // count. Hovered applies to the whole bar and may be set at the same time.
    if (bar->state & State_Sunken && bar->activeSubControls & SC_ScrollBarSlider)
        states |= WidgetState::Dragged;
    if (bar->state & State_MouseOver)
        states |= WidgetState::Hovered;
    QRectF thumb = subControlRect(CC_ScrollBar, option, SC_ScrollBarSlider, widget);
    const double m = m_scrollbar.crossAxisMargin;
    // Trimmed across the bar only; the margins along it are already in the rectangle. The
    // clickable thumb therefore stays as wide as the bar, while the painted one is thinner.
    thumb = bar->orientation == Qt::Horizontal ? thumb.adjusted(0, m, 0, -m) : thumb.adjusted(m, 0, -m, 0);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    // The theme's colour is a function of the states and may be unset, in which case gray is used.
    painter->setBrush(m_scrollbar.thumbColor ? m_scrollbar.thumbColor(states) : QColor(Qt::gray));
    painter->drawRoundedRect(thumb, m_scrollbar.radius, m_scrollbar.radius);
    painter->restore();
}

} // namespace orvane
