/*
 * Draws and measures a chip with an arrow and a label, in one of two styles depending on whether
 * it sits in the window bar. syncLook() installs the style, and event() calls it when showing or
 * reparenting changes the placement. The size hints and paintEvent() share arrowSize(),
 * labelFont(), the gap and the style's padding, so a change to one of these must suit both
 * measuring and drawing. A click runs the stored callback.
 */
#include "app/ui/orvane_toolbar_back_button.h"

#include "app/platform/orvane_window_bar.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_plain_tooltip.h"
#include "app/ui/theme_helper.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvane {
namespace {

constexpr double kBackButtonGap = 4.0;
constexpr double kBackButtonBarHeight = 28.0;

ButtonStyle backButtonStyle(bool inWindowBar)
{
    ButtonStyle s = ThemeHelper::orvaneToolbarGhostChipButtonStyle(inWindowBar ? QMarginsF(6, 0, 6, 0)
                                                                               : QMarginsF(6, 4, 8, 4));
    s.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // In the window bar the minimum and maximum heights are both 28, which pins the height while
    // the width stays free.
    s.minimumSize = inWindowBar ? QSizeF(0, kBackButtonBarHeight) : QSizeF(0, 0);
    if (inWindowBar)
        s.maximumSize = QSizeF(std::numeric_limits<double>::infinity(), kBackButtonBarHeight);
    s.density = VisualDensity::Standard;
    s.shrinkTapTarget = true;
    return s;
}

} // namespace

OrvaneToolbarBackButton::OrvaneToolbarBackButton(const QString &label, std::function<void()> onTap,
                                                 const std::optional<QString> &tooltip, QWidget *parent)
    : OrvaneButton(label, backButtonStyle(false), parent), m_onTap(std::move(onTap))
{
    // The base class already has the text; this call adds the tooltip.
    setLabel(label, tooltip);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The callback may destroy the button and m_onTap with it, so a local copy is run.
        const auto onTap = m_onTap;
        if (onTap)
            onTap();
    });
    // The base was built with the style for outside the bar; this replaces it with the one for the
    // actual placement.
    syncLook();
}

void OrvaneToolbarBackButton::setLabel(const QString &label, const std::optional<QString> &tooltip)
{
    setText(label);
    // Leaving the tooltip out resets it to the label, even if an earlier call gave its own text.
    // An empty string that is passed explicitly stays empty.
    m_tooltip = tooltip.value_or(label);
    setOrvanePlainToolTip(this, m_tooltip);
    updateGeometry();
    update();
}

double OrvaneToolbarBackButton::arrowSize() const { return OrvaneWindowBarStyle::isActive(this) ? 16.0 : 18.0; }

double OrvaneToolbarBackButton::labelSize() const
{
    if (OrvaneWindowBarStyle::isActive(this))
        return 13.0;
    // A window size of 17 gives 14, and 11 gives 12.
    return std::clamp(CustomTextSize::size14(this), 12.0, 14.0);
}

// As drawn: its own size and weight, the rest (the program's letter spacing)
// from the button's font, or the measured label is narrower than the drawn one.
QFont OrvaneToolbarBackButton::labelFont() const { return orvaneFont(labelSize(), 500).resolve(font()); }

void OrvaneToolbarBackButton::syncLook()
{
    m_inWindowBar = OrvaneWindowBarStyle::isActive(this);
    setButtonStyle(backButtonStyle(m_inWindowBar));
}

QSize OrvaneToolbarBackButton::sizeHint() const
{
    const ButtonStyle &s = buttonStyle();
    const QFontMetricsF fm(labelFont());
    // Outside the bar, with paddings 6 and 8, an 18 px arrow, the gap of 4 and a label 50.2 wide,
    // this is 86.2, returned as 87. Rounding down could make the label elide at its own preferred
    // width.
    const double w = s.padding.left() + arrowSize() + kBackButtonGap + fm.horizontalAdvance(text()) + s.padding.right();
    // Outside the bar, 4 + 18 + 4 gives 26. In the bar the 16 px arrow has no vertical padding,
    // and the minimum lifts the height to 28.
    double h = s.padding.top() + std::max(arrowSize(), labelSize()) + s.padding.bottom();
    if (s.minimumSize)
        h = std::max(h, s.minimumSize->height());
    if (s.maximumSize)
        h = std::min(h, s.maximumSize->height());
    return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

QSize OrvaneToolbarBackButton::minimumSizeHint() const
{
    const ButtonStyle &s = buttonStyle();
    // Leaves room for the arrow alone, so a tight toolbar can squeeze the label away while the
    // height stays as in sizeHint().
    return QSize(int(std::ceil(s.padding.left() + arrowSize() + s.padding.right())), sizeHint().height());
}

bool OrvaneToolbarBackButton::event(QEvent *event)
{
    // Syncs before the base class handles the event, and only when the placement differs from the
    // one last applied.
    if ((event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        && OrvaneWindowBarStyle::isActive(this) != m_inWindowBar)
        syncLook();
    return OrvaneButton::event(event);
}

void OrvaneToolbarBackButton::paintEvent(QPaintEvent *)
{
    const ButtonStyle &style = buttonStyle();
    const WidgetStates s = states();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    QPainterPath shape;
    shape.addRoundedRect(box, style.shape.radius, style.shape.radius);
    p.fillPath(shape, style.background(s));
    OrvaneFocusRing::paintIfShown(this, p, box, style.shape.radius);

    const QRectF content = box.marginsRemoved(style.padding);
    const double arrow = arrowSize();
    // Centred on the full height of the button, not on the padded content, to line up with the
    // label, which is centred the same way.
    OrvaneIcons::paint(p, QRectF(content.left(), box.center().y() - arrow / 2.0, arrow, arrow),
                       QStringLiteral("arrow_back"), arrow, style.icon(s));
    const double x = content.left() + arrow + kBackButtonGap;
    const QFont font = labelFont();
    const QFontMetricsF fm(font);
    // At the minimum width of 32 outside the bar, the label would start at 28 but the content ends
    // at 24; the room becomes 0 instead of -4.
    const double room = std::max(0.0, content.right() - x);
    p.setFont(font);
    p.setPen(style.foreground(s));
    p.drawText(QRectF(x, box.top(), room, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(text(), Qt::ElideRight, room));
}

} // namespace orvane
