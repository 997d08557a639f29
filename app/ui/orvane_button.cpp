/*
 * Draws a push button from a style and its current widget states, and measures it with the same
 * font and icon slot that painting uses. Hover, focus, press, check and enabled changes end in
 * refreshState, which sets the cursor and asks for a repaint; paintEvent then reads states()
 * afresh. contentLayout places icon and label for both the painter and the busy mark, a child
 * widget that sits in the icon slot.
 */
#include "app/ui/orvane_button.h"

#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_shimmer.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace orvane {

OrvaneButton::OrvaneButton(const QString &text, const ButtonStyle &style, QWidget *parent)
    : QAbstractButton(parent), m_style(style)
{
    setText(text);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    OrvaneFocusRing::track();
    connect(this, &QAbstractButton::pressed, this, &OrvaneButton::refreshState);
    connect(this, &QAbstractButton::released, this, &OrvaneButton::refreshState);
    refreshState();
}

void OrvaneButton::setButtonStyle(const ButtonStyle &style)
{
    m_style = style;
    // Padding, font and icon size feed sizeHint, so layouts must ask for it again.
    updateGeometry();
    refreshState();
}

void OrvaneButton::setIconName(const QString &name)
{
    m_iconName = name;
    updateGeometry();
    update();
}

void OrvaneButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    // Set before the layout is taken: iconSlotSize reads m_busy, and without an icon the slot
    // would otherwise be empty.
    m_busy = busy;
    if (busy && !m_busyMark) {
        // Made on the first busy spell, then only hidden and shown again.
        m_busyMark = new OrvaneBusyMark(m_style.iconSize.value_or(18.0), this);
        // The mark lies over the button, so clicks on it have to pass through.
        m_busyMark->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    if (m_busyMark)
        m_busyMark->setVisible(busy);
    if (busy)
        placeBusyMark(contentLayout().iconSlot);
    updateGeometry();
    update();
}

double OrvaneButton::iconSlotSize() const
{
    return (m_iconName.isEmpty() && !m_busy) ? 0.0 : m_style.iconSize.value_or(18.0);
}

QFont OrvaneButton::labelFont() const
{
    // The painter fills what the style's font leaves open from the widget's
    // own font; measuring the same resolved font keeps the label inside.
    return m_style.textStyle ? m_style.textStyle->font().resolve(font()) : font();
}

OrvaneButton::ContentLayout OrvaneButton::contentLayout() const
{
    ContentLayout layout;
    const QRectF box = rect();
    const QRectF content = box.marginsRemoved(m_style.padding);
    const double iconSize = iconSlotSize();
    layout.font = labelFont();
    layout.textWidth = text().isEmpty() ? 0.0 : QFontMetricsF(layout.font).horizontalAdvance(text());
    const double gap = (iconSize > 0 && layout.textWidth > 0) ? 8.0 : 0.0;
    const double total = iconSize + gap + layout.textWidth;
    // Centres icon, gap and label as one block: an 18 icon, the gap of 8 and a 40 label make 66,
    // so in a content width of 100 it starts 17 in. A block too wide starts at the left edge, and
    // paintEvent elides the label on the right.
    double x = content.left() + std::max(0.0, (content.width() - total) / 2.0);
    if (m_style.alignment & Qt::AlignLeft)
        x = content.left();
    if (iconSize > 0)
        layout.iconSlot = QRectF(x, box.center().y() - iconSize / 2.0, iconSize, iconSize);
    layout.textLeft = x + iconSize + gap;
    return layout;
}

void OrvaneButton::placeBusyMark(const QRectF &slot)
{
    // The label's width decides where the slot falls, and a label can change
    // without telling the button, so painting places the mark again too.
    if (m_busyMark && m_busyMark->geometry() != slot.toRect())
        m_busyMark->setGeometry(slot.toRect());
}

void OrvaneButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    if (m_busy)
        placeBusyMark(contentLayout().iconSlot);
}

WidgetStates OrvaneButton::states() const
{
    WidgetStates s;
    if (!isEnabled())
        s |= WidgetState::Disabled;
    if (m_hovered)
        s |= WidgetState::Hovered;
    if (isDown())
        s |= WidgetState::Pressed;
    if (hasFocus())
        s |= WidgetState::Focused;
    if (isCheckable() && isChecked())
        s |= WidgetState::Selected;
    return s;
}

void OrvaneButton::refreshState()
{
    setCursor(m_style.cursor(states()));
    update();
}

QSize OrvaneButton::sizeHint() const
{
    const double iconSize = iconSlotSize();
    double w = m_style.padding.left() + m_style.padding.right();
    double h = m_style.padding.top() + m_style.padding.bottom();
    double contentH = iconSize;
    double contentW = iconSize;
    if (!text().isEmpty()) {
        const QFontMetricsF fm(labelFont());
        contentW += fm.horizontalAdvance(text()) + (iconSize > 0 ? 8.0 : 0.0);
        // A style's line height is a multiple of its font size: size 14 with 1.5 gives 21.
        const double lineHeight = m_style.textStyle && m_style.textStyle->lineHeight
                                      ? m_style.textStyle->size * *m_style.textStyle->lineHeight
                                      : fm.height();
        contentH = std::max(contentH, lineHeight);
    }
    w += contentW;
    h += contentH;
    // Padding of 8 above and below an 18 high content makes 34, raised here to 40.
    if (m_style.density == VisualDensity::Standard && !m_style.shrinkTapTarget)
        h = std::max(h, 40.0);
    if (m_style.minimumSize) {
        w = std::max(w, m_style.minimumSize->width());
        h = std::max(h, m_style.minimumSize->height());
    }
    // Applied last, so the maximum wins over both the minimum and the floor of 40.
    if (m_style.maximumSize) {
        w = std::min(w, m_style.maximumSize->width());
        h = std::min(h, m_style.maximumSize->height());
    }
    // Rounded up, since cutting a fraction off could leave the label too little room and elide it.
    return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

void OrvaneButton::paintEvent(QPaintEvent *)
{
    const WidgetStates s = states();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF box = rect();
    // A stadium's radius is half the current height, so it follows a resize.
    const double radius = m_style.shape.stadium ? box.height() / 2.0 : m_style.shape.radius;
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    const QColor fill = m_style.background(s);
    p.fillPath(shape, fill);
    const QColor overlay = m_style.overlay(s);
    if (overlay.alpha() > 0)
        p.fillPath(shape, overlay);
    if (const auto side = m_style.borderSide(s); side && side->width > 0 && side->color.alpha() > 0) {
        // The pen is centred on its path, so moving in by half its width keeps the outline inside
        // the widget: a width of 2 moves it by 1, and the radius shrinks to match.
        const double inset = side->width / 2.0;
        QPen pen(side->color, side->width);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const double r = std::max(0.0, radius - inset);
        p.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), r, r);
    }
    OrvaneFocusRing::paintIfShown(this, p, box, radius, fill);

    const QRectF content = box.marginsRemoved(m_style.padding);
    const ContentLayout layout = contentLayout();
    const QFont &labelFont = layout.font;
    const QFontMetricsF fm(labelFont);
    const double textW = layout.textWidth;
    double x = layout.textLeft;
    if (!layout.iconSlot.isEmpty()) {
        if (m_busy)
            placeBusyMark(layout.iconSlot);
        else
            OrvaneIcons::paint(p, layout.iconSlot, m_iconName, layout.iconSlot.width(), m_style.icon(s));
    }
    if (textW > 0) {
        p.setFont(labelFont);
        p.setPen(m_style.foreground(s));
        // The same right limit serves elision and drawing, and the clamp keeps the elision width
        // from going negative in a very narrow button.
        const QString shown = fm.elidedText(text(), Qt::ElideRight, std::max(0.0, content.right() - x + 1));
        p.drawText(QRectF(x, box.top(), content.right() - x + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   shown);
    }
}

void OrvaneButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    refreshState();
    QAbstractButton::enterEvent(event);
}

void OrvaneButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    refreshState();
    QAbstractButton::leaveEvent(event);
}

void OrvaneButton::changeEvent(QEvent *event)
{
    // Disabling a parent widget sends this event too, so the button's look follows it.
    if (event->type() == QEvent::EnabledChange)
        refreshState();
    QAbstractButton::changeEvent(event);
}

void OrvaneButton::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    refreshState();
}

void OrvaneButton::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    refreshState();
}

void OrvaneButton::keyPressEvent(QKeyEvent *event)
{
    // Qt's button takes Space only; Enter on a focused button presses it too.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the number pad carries the keypad modifier, which must not count as a held key.
    const Qt::KeyboardModifiers held = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && held == Qt::NoModifier) {
        event->accept();
        // A held key repeats; only the first press clicks, and the repeats are still accepted so
        // they do not reach the parent.
        if (!event->isAutoRepeat() && isEnabled())
            click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// Qt calls this for setChecked() from code, but not for a toggle made inside nextCheckState(),
// which is why that one refreshes too.
void OrvaneButton::checkStateSet() { refreshState(); }

void OrvaneButton::nextCheckState()
{
    QAbstractButton::nextCheckState();
    refreshState();
}

} // namespace orvane
