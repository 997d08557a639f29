/*
 * Measures and paints an icon with an optional label to its right. sizeHint() and paintEvent() use
 * the same font and the same 6 pixel spacing, so a change to one must be made in the other or the
 * label is cut off.
 */
#include "app/ide/workbench/ide_toolbar_glyph_label.h"

#include "app/ui/orvane_icons.h"
#include "app/ui/theme_values.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace orvane {

IdeToolbarGlyphLabel::IdeToolbarGlyphLabel(QString icon, QString label, QColor color, double labelSize,
                                           double iconSize, QWidget *parent)
    : QWidget(parent), m_icon(std::move(icon)), m_label(std::move(label)), m_color(color), m_labelSize(labelSize),
      m_iconSize(iconSize)
{
    // Clicks and hovers pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IdeToolbarGlyphLabel::setColor(const QColor &color)
{
    // Colour does not affect the size, so a repaint is enough.
    if (m_color != color) {
        m_color = color;
        update();
    }
}

QSize IdeToolbarGlyphLabel::sizeHint() const
{
    double width = m_icon.isEmpty() ? 0 : m_iconSize;
    if (!m_label.isEmpty())
        width += (m_icon.isEmpty() ? 0 : 6) + QFontMetricsF(orvaneFont(m_labelSize, 600)).horizontalAdvance(m_label);
    // The width is rounded up so the text fits: icon 16, spacing 6 and a label of 40.3 give 63.
    return QSize(int(std::ceil(width)), int(std::max(m_iconSize, m_labelSize * 1.4)));
}

void IdeToolbarGlyphLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    double x = 0;
    if (!m_icon.isEmpty()) {
        OrvaneIcons::paint(painter, QRectF(0, 0, m_iconSize, height()), m_icon, m_iconSize, m_color);
        x = m_iconSize + 6;
    }
    if (m_label.isEmpty())
        return;
    painter.setFont(orvaneFont(m_labelSize, 600));
    painter.setPen(m_color);
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, m_label);
}

} // namespace orvane
