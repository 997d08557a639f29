/*
 * Draws one line of text, cut to the widget's width, over an optional highlight and with optional
 * colours for ranges of it. The setters store state and ask for a repaint; setText also announces
 * a new size hint, because the hint is measured from the text. The text is cut afresh at each
 * paint, so a resize needs no extra bookkeeping.
 */
#include "app/ide/find/orvane_rounded_static_selection.h"

#include "app/ui/ide_selection_highlight_painter.h"
#include "app/ui/orvane_colors.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orvane {

OrvaneRoundedStaticSelection::OrvaneRoundedStaticSelection(const QString &text, QWidget *parent)
    : QWidget(parent), m_text(text), m_textColor(rgba(OrvaneColors::text))
{
    // Clicks and hover pass through to the parent, so this text never takes them away from it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void OrvaneRoundedStaticSelection::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void OrvaneRoundedStaticSelection::setHighlighted(bool highlighted, const QColor &color)
{
    if (highlighted == m_highlighted && color == m_highlightColor)
        return;
    m_highlighted = highlighted;
    m_highlightColor = color;
    update();
}

void OrvaneRoundedStaticSelection::setTextColor(const QColor &color)
{
    m_textColor = color;
    update();
}

// The ranges are offsets into the full text. setText leaves them in place, so a new text needs new
// ranges from the caller.
void OrvaneRoundedStaticSelection::setFormats(const QList<QTextLayout::FormatRange> &formats)
{
    m_formats = formats;
    update();
}

QString OrvaneRoundedStaticSelection::elidedText() const
{
    const int room = std::max(0, width() - 2 * highlightOutset);
    return QFontMetricsF(font()).elidedText(m_text, Qt::ElideRight, room, Qt::TextSingleLine);
}

QSize OrvaneRoundedStaticSelection::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Rounding up keeps a text whole at its hinted width: an advance of 50.2 gives 51 + 14 = 65,
    // and elidedText() then has 51 to fill.
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_text))) + 2 * highlightOutset,
                 int(std::ceil(metrics.height())) + 2);
}

// Zero width lets a layout squeeze the widget, which then shows a shorter text.
QSize OrvaneRoundedStaticSelection::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void OrvaneRoundedStaticSelection::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    const QString shown = elidedText();
    const QFontMetricsF metrics(font());
    const double textWidth = metrics.horizontalAdvance(shown);
    const double top = (height() - metrics.height()) / 2.0;
    // The shape reaches past the glyphs so the text does not touch its edge;
    // it stays inside the row, whose height already leaves room.
    if (m_highlighted && !m_text.isEmpty()) {
        const QRectF box(0, std::max(0.0, top - 2), textWidth + 2 * highlightOutset,
                         std::min<double>(height(), metrics.height() + 4));
        IdeSelectionHighlightPainter::paint(painter, {SelectionBox{box}}, m_highlightColor, true);
    }
    painter.setPen(m_textColor);
    if (m_formats.isEmpty()) {
        painter.drawText(QPointF(highlightOutset, top + metrics.ascent()), shown);
        return;
    }
    // The cut text keeps the start of the line, so the ranges still fit it.
    QTextLayout layout(shown, font());
    layout.setFormats(m_formats);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Only one line is created, so it must be wide enough never to wrap; whatever wrapped would
    // not be drawn.
    if (line.isValid())
        line.setLineWidth(1e6);
    layout.endLayout();
    layout.draw(&painter, QPointF(highlightOutset, top));
}

} // namespace orvane
