/*
 * Paints a scrollable list of suggestion rows as a rounded card and turns mouse input into hover,
 * row clicks and scrolling. The scroll offset lives in the scroll controller, not in the widget:
 * painting, hit testing and the thumb read it there, and the wheel and thumb drags write it
 * through jumpTo. A listener on the controller repaints the popup. New rows or a new height must
 * pass through syncScrollExtent so that the controller's range matches the content.
 */
#include "scrivet/view/scrivet_suggestion_popup.h"

#include "scrivet/completion/completion_item_type.h"
#include "scrivet/view/scrivet_scroll_controller.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

constexpr double kSuggestionRowPaddingX = 8;
constexpr double kSuggestionRowPaddingY = 2;
constexpr double kSuggestionRowRadius = 3;
constexpr double kSuggestionIconGap = 8;
constexpr double kSuggestionThumbWidth = 6;

} // namespace

ScrivetSuggestionPopup::ScrivetSuggestionPopup(ScrivetScrollController *scroll, QWidget *parent)
    : QWidget(parent), m_scroll(scroll)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoMousePropagation);
    // Without tracking, move events arrive only while a button is held, and the hover would not
    // follow the pointer.
    setMouseTracking(true);
    hide();
    m_scrollListener = m_scroll->addListener([this] { update(); });
}

void ScrivetSuggestionPopup::setRows(QStringList labels, std::optional<int> highlighted, const SuggestionStyle &style,
                                     const QColor &thumbColor)
{
    m_labels = std::move(labels);
    m_highlighted = highlighted;
    m_style = style;
    m_thumbColor = thumbColor;
    // Hover and press outlive a change of rows only while their index still exists: with row 7
    // hovered, a new list of five resets it to -1. The highlighted index needs no such check, as
    // painting merely compares it with each row drawn.
    if (m_hoveredRow >= m_labels.size())
        m_hoveredRow = -1;
    if (m_pressedRow >= m_labels.size())
        m_pressedRow = -1;
    syncScrollExtent();
    update();
}

void ScrivetSuggestionPopup::syncScrollExtent()
{
    const double content = double(m_labels.size()) * m_style.itemHeight;
    // The range is the part that does not fit: 20 rows of 24 in a height of 400 give 480 - 400 =
    // 80. A list that fits gives 0, not a negative extent.
    m_scroll->attach(height(), std::max(0.0, content - height()));
}

QRectF ScrivetSuggestionPopup::thumbRect() const
{
    const double content = double(m_labels.size()) * m_style.itemHeight;
    if (content <= height() || content <= 0)
        return {};
    // The thumb's share of the height equals the visible share of the content, but its length
    // never drops below 24. Content 480 in height 400 gives about 333, leaving a travel of about
    // 67 to stand for 80 pixels of scrolling.
    const double thumbLength = std::max(24.0, double(height()) * height() / content);
    const double travel = height() - thumbLength;
    const double max = content - height();
    const double top = max > 0 ? travel * m_scroll->ruruvPixels() / max : 0.0;
    return QRectF(width() - kSuggestionThumbWidth - 1, top, kSuggestionThumbWidth, thumbLength);
}

int ScrivetSuggestionPopup::rowAt(double y) const
{
    if (y < 0 || y >= height())
        return -1;
    // With rows of 24 and an offset of 30, y = 10 is content position 40, hence row 1. Space below
    // the last row yields -1.
    const int row = int(std::floor((y + m_scroll->ruruvPixels()) / m_style.itemHeight));
    return row >= 0 && row < m_labels.size() ? row : -1;
}

void ScrivetSuggestionPopup::setHoveredRow(int row)
{
    if (row == m_hoveredRow)
        return;
    m_hoveredRow = row;
    update();
}

void ScrivetSuggestionPopup::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    syncScrollExtent();
}

void ScrivetSuggestionPopup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), m_style.cornerRadius, m_style.cornerRadius);
    painter.fillPath(card, m_style.backgroundColor);
    painter.setClipPath(card);
    const double rowHeight = m_style.itemHeight;
    const double offset = m_scroll->ruruvPixels();
    QFont font(m_style.labelTextStyle.fontFamily);
    font.setPixelSize(qMax(1, qRound(m_style.labelTextStyle.fontSize.value_or(14))));
    font.setWeight(QFont::Weight(m_style.labelWeight));
    const QFontMetricsF metrics(font);
    const CompletionItemIcon icon = completionItemIcons().value(CompletionItemType::snippet);
    QFont iconFont(icon.family);
    iconFont.setPixelSize(qRound(m_style.iconSize));
    // Painting starts at the first row that shows, even in part: an offset of 30 with rows of 24
    // starts at row 1, drawn at -6 and cut by the card's clip.
    const int first = std::max(0, int(std::floor(offset / rowHeight)));
    for (int i = first; i < m_labels.size(); ++i) {
        const QRectF row(0, double(i) * rowHeight - offset, width(), rowHeight);
        if (row.top() > height())
            break;
        const bool selected = m_highlighted && *m_highlighted == i;
        QPainterPath band;
        band.addRoundedRect(row, kSuggestionRowRadius, kSuggestionRowRadius);
        // The pointer's ink lies under the row's own fill, so the highlighted
        // row keeps its colour while hovered. Rows never take the focus, so
        // the focus colour has no row to show on.
        if (i == m_hoveredRow && m_style.hoverColor.isValid())
            painter.fillPath(band, m_style.hoverColor);
        if (i == m_pressedRow && m_style.splashColor.isValid())
            painter.fillPath(band, m_style.splashColor);
        if (selected)
            painter.fillPath(band, m_style.selectedBackgroundColor);
        const QRectF inner = row.adjusted(kSuggestionRowPaddingX, kSuggestionRowPaddingY, -kSuggestionRowPaddingX,
                                          -kSuggestionRowPaddingY);
        const QRectF iconBox(inner.left(), inner.center().y() - m_style.iconSize / 2, m_style.iconSize,
                             m_style.iconSize);
        painter.setFont(iconFont);
        painter.setPen(QColor::fromRgba(icon.color));
        painter.drawText(iconBox, Qt::AlignCenter, QString::fromUcs4(&icon.codePoint, 1));
        const double textLeft = iconBox.right() + kSuggestionIconGap;
        const QRectF textBox(textLeft, inner.top(), std::max(0.0, inner.right() - textLeft), inner.height());
        painter.setFont(font);
        painter.setPen(selected ? QColor(Qt::white) : m_style.labelTextStyle.color.value_or(QColor(Qt::black)));
        // Labels come from outside: drawn as plain text, cut with an ellipsis.
        painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         metrics.elidedText(m_labels.at(i), Qt::ElideRight, textBox.width()));
    }
    const QRectF thumbBox = thumbRect();
    if (!thumbBox.isEmpty()) {
        // The thumb is drawn without the card's clip, so the rounded corners do not cut it.
        painter.setClipping(false);
        QPainterPath thumb;
        thumb.addRoundedRect(thumbBox, kSuggestionThumbWidth / 2, kSuggestionThumbWidth / 2);
        painter.fillPath(thumb, m_thumbColor);
    }
}

void ScrivetSuggestionPopup::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // The thumb lies over the rows, so it is tested first; the return keeps a grab from also
    // clicking the row beneath.
    const QRectF thumb = thumbRect();
    // The grab area spans the bar's whole width, wider than the painted thumb.
    if (!thumb.isEmpty() && event->position().y() >= thumb.top() && event->position().y() <= thumb.bottom() &&
        event->position().x() >= thumb.left() - kSuggestionThumbWidth) {
        m_thumbDrag = std::make_pair(event->position().y(), m_scroll->ruruvPixels());
        return;
    }
    const int row = rowAt(event->position().y());
    if (row < 0)
        return;
    m_pressedRow = row;
    update();
    // The click is reported on press, not on release.
    if (m_onRowClicked)
        m_onRowClicked(row);
}

void ScrivetSuggestionPopup::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_thumbDrag) {
        setHoveredRow(rowAt(event->position().y()));
        return;
    }
    const QRectF thumb = thumbRect();
    const double travel = double(height()) - thumb.height();
    const double max = m_scroll->ruruvMaxScrollExtent();
    if (thumb.isEmpty() || travel <= 0 || max <= 0)
        return;
    // The offset is worked out from the grab point, not from the previous move, so rounding cannot
    // build up. With max 80 and travel about 67, moving 10 pixels scrolls about 12.
    const double moved = event->position().y() - m_thumbDrag->first;
    m_scroll->jumpTo(std::clamp(m_thumbDrag->second + moved * max / travel, 0.0, max));
}

void ScrivetSuggestionPopup::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    m_thumbDrag.reset();
    if (m_pressedRow >= 0) {
        m_pressedRow = -1;
        update();
    }
}

void ScrivetSuggestionPopup::leaveEvent(QEvent *)
{
    setHoveredRow(-1);
}

void ScrivetSuggestionPopup::wheelEvent(QWheelEvent *event)
{
    event->accept();
    // Qt reports 120 per notch of an ordinary wheel, and finer devices yield fractions of a step.
    // One notch scrolls three rows, 72 pixels at a row height of 24; a positive delta moves
    // towards the top.
    const double steps = double(event->angleDelta().y()) / 120.0;
    m_scroll->jumpTo(std::clamp(m_scroll->ruruvPixels() - steps * 3 * m_style.itemHeight, 0.0,
                                m_scroll->ruruvMaxScrollExtent()));
}

} // namespace orvane
