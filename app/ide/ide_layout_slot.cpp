/*
 * Runs the drag and drop between the positions of the layout board. A left press is remembered,
 * and enough movement starts a QDrag that carries the slot's index as text under a MIME type of
 * its own. A slot under the pointer accepts the drag if that index differs from its own, and a
 * drop hands both indices to the callback. Drawing is left to the IdeLayoutMonitorBody child,
 * whose highlight and ghost flags follow the drag.
 */
#include "app/ide/ide_layout_slot.h"

#include "app/ide/ide_layout_monitor_body.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>

namespace orvane {

namespace {

// Used by both mimeFor() and draggedIndex(), so writing and reading agree on the type.
const QString &layoutSlotMimeType()
{
    static const QString type = QStringLiteral("application/x-orvane-layout-slot");
    return type;
}

} // namespace

IdeLayoutSlot::IdeLayoutSlot(int index, IdeLayoutZoneId zone, DropCallback onDrop, QWidget *parent)
    : QWidget(parent), m_index(index), m_zone(zone), m_onDrop(std::move(onDrop))
{
    setObjectName(QStringLiteral("ideLayoutSlot%1").arg(index));
    setAcceptDrops(true);
    setFixedHeight(slotHeight);
    // Widths come from the board's stretch factors alone.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_body = new IdeLayoutMonitorBody(zone, this);
}

// The caller owns the result until it hands it on, as startDrag() does to the QDrag. Slot 2
// travels as the text "2".
QMimeData *IdeLayoutSlot::mimeFor(int index)
{
    auto *mime = new QMimeData;
    mime->setData(layoutSlotMimeType(), QByteArray::number(index));
    return mime;
}

std::optional<int> IdeLayoutSlot::draggedIndex(const QMimeData *mime)
{
    if (!mime || !mime->hasFormat(layoutSlotMimeType()))
        return std::nullopt;
    bool ok = false;
    const int index = mime->data(layoutSlotMimeType()).toInt(&ok);
    // Data that is not a number counts as no slot drag, just like a foreign format.
    if (!ok)
        return std::nullopt;
    return index;
}

bool IdeLayoutSlot::accepts(const QMimeData *mime) const
{
    const std::optional<int> dragged = draggedIndex(mime);
    // Swapping a slot with itself would change nothing, so its own index is refused.
    return dragged && *dragged != m_index;
}

void IdeLayoutSlot::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The body is in no layout, so it is fitted to the slot by hand.
    m_body->setGeometry(rect());
}

void IdeLayoutSlot::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressAt = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void IdeLayoutSlot::mouseMoveEvent(QMouseEvent *event)
{
    // The distance adds both axes: with a start distance of 10, moving 6 across and 5 down (11)
    // starts a drag, while 4 and 4 (8) does not.
    if (m_pressAt && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - *m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared first, so later moves cannot start a second drag from the same press.
        m_pressAt.reset();
        startDrag();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void IdeLayoutSlot::startDrag()
{
    // The pointer carries a lifted, highlighted copy with its top-left corner
    // at the pointer; the slot keeps a ghost of itself.
    IdeLayoutMonitorBody lifted(m_zone);
    lifted.setHighlighted(true);
    lifted.setLifted(true);
    lifted.resize(width(), slotHeight);
    // grab() renders the widget without showing it, so the copy can be a local and only the
    // picture is kept.
    const QPixmap picture = lifted.grab();

    // exec() handles events until the drag ends, and this slot may be deleted meanwhile; the guard
    // has to exist before that.
    QPointer<IdeLayoutSlot> self(this);
    auto *drag = new QDrag(this);
    drag->setMimeData(mimeFor(m_index));
    drag->setPixmap(picture);
    drag->setHotSpot(QPoint(0, 0));
    m_body->setHighlighted(true);
    m_body->setGhost(true);
    drag->exec(Qt::MoveAction);
    // A drop swaps the order and the board rebuilds its slots, this one too.
    if (!self)
        return;
    // Reached when the slot outlived the drag, for example after a cancelled one.
    m_body->setGhost(false);
    m_body->setHighlighted(false);
}

void IdeLayoutSlot::dragEnterEvent(QDragEnterEvent *event)
{
    if (!accepts(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_body->setHighlighted(true);
}

void IdeLayoutSlot::dragMoveEvent(QDragMoveEvent *event)
{
    if (accepts(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void IdeLayoutSlot::dragLeaveEvent(QDragLeaveEvent *)
{
    m_body->setHighlighted(false);
}

void IdeLayoutSlot::dropEvent(QDropEvent *event)
{
    // A drop is not followed by a leave event, so the highlight has to go here.
    m_body->setHighlighted(false);
    if (!accepts(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // accepts() has just parsed the same data, so there is a value to read.
    const int dragged = *draggedIndex(event->mimeData());
    // Index and callback are copied out first, so the call needs nothing from a slot that is about
    // to be replaced.
    const int target = m_index;
    // The callback rebuilds the board, which deletes this slot later.
    DropCallback drop = m_onDrop;
    if (drop)
        drop(dragged, target);
}

} // namespace orvane
