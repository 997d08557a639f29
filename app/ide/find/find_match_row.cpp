/*
 * Draws one search hit as a line number beside its text and turns mouse events into signals that
 * carry the row's flat index. The row does not select itself: it emits a request on hover, and its
 * look changes only when setSelected() is called from outside.
 */
#include "app/ide/find/find_match_row.h"

#include "app/ide/find/orvane_rounded_static_selection.h"
#include "app/ui/orvane_colors.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace orvane {
namespace {

// Font pixel sizes are whole numbers, so the fraction is cut off: 12.5 becomes 12.
QFont findRowMonoFont(double pixels)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(int(pixels));
    return font;
}

} // namespace

FindMatchRow::FindMatchRow(int flatIndex, const FindInFilesMatchModel &match, bool selected,
                           const QColor &selectionColor, QWidget *parent)
    : QWidget(parent), m_flatIndex(flatIndex), m_match(match), m_selected(selected), m_selectionColor(selectionColor)
{
    setObjectName(QStringLiteral("findMatchRow"));
    setFixedHeight(rowHeight);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 6, 0);
    row->setSpacing(8);
    m_number = new QLabel(QString::number(match.line), this);
    m_number->setTextFormat(Qt::PlainText);
    m_number->setFixedWidth(numberColumnWidth);
    m_number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_number->setFont(findRowMonoFont(12));
    QPalette grey = m_number->palette();
    grey.setColor(QPalette::WindowText, rgba(OrvaneColors::faintText));
    m_number->setPalette(grey);
    m_text = new OrvaneRoundedStaticSelection(match.lineText, this);
    m_text->setFont(findRowMonoFont(12.5));
    m_text->setHighlighted(selected, selectionColor);
    row->addWidget(m_number);
    row->addWidget(m_text, 1);
}

// Returns early when nothing changes, which spares a repaint when a whole list of rows is
// refreshed.
void FindMatchRow::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_text->setHighlighted(selected, m_selectionColor);
    update();
}

// The hover state is stored before the signal goes out, so a slot that calls back into the row
// finds it up to date. A row already selected asks for nothing.
void FindMatchRow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    update();
    if (!m_selected)
        Q_EMIT hoverSelected(m_flatIndex);
}

void FindMatchRow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    update();
}

// The press must be accepted here for the release to arrive at this row.
void FindMatchRow::mousePressEvent(QMouseEvent *event) { event->accept(); }

void FindMatchRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT openRequested(m_flatIndex);
}

// A selected row has its own highlight, so the faint white tint is left out. The child labels are
// painted after this and lie on top of it.
void FindMatchRow::paintEvent(QPaintEvent *)
{
    if (!m_hovered || m_selected)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 10));
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

} // namespace orvane
