/*
 * Lays out caller-built items in a scrolling row and lets the user drag one to a new place. An
 * application-wide event filter drives it: a press remembers the item, the first move lifts a
 * floating copy, further moves carry it, and the release works out the target and reports it. The
 * strip does not reorder anything itself; the caller changes its data and has the items built
 * again. IdeReorderDragReleaseHelper is armed and ended along the way, and a release it sends
 * takes the same path as a real one.
 */
#include "app/ui/ide_reorderable_horizontal_strip.h"

#include "app/ui/ide_reorder_drag_release_helper.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_scroll_controller.h"
#include "app/ui/orvane_scroll_edge_fade.h"
#include "app/ui/orvane_scrollable.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

namespace orvane {
namespace {

// Drives the whole shadow: 4 gives a blur of 8 and a downward offset of 2.
constexpr double kStripFloatElevation = 4.0;
// Marks each slot with its index, so that itemIndexFor() can find the item from a widget deep
// inside it.
constexpr char kStripSlotIndex[] = "orvaneStripSlotIndex";

// The dragged item's copy: drawn on a raised rounded surface.
QPixmap floatingCopyOf(QWidget *item)
{
    const QPixmap content = item->grab();
    QPixmap out(content.size());
    // The pixmap is sized in device pixels: a 100 by 30 slot at ratio 2 gives 200 by 60. With the
    // ratio set before painting starts, the drawing below works in the widget's own units.
    out.setDevicePixelRatio(content.devicePixelRatio());
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(item->size())), 8, 8);
    p.fillPath(shape, rgba(OrvaneColors::raisedSurface));
    // Cuts the item's square corners to the rounded surface.
    p.setClipPath(shape);
    p.drawPixmap(0, 0, content);
    return out;
}

} // namespace

IdeReorderableHorizontalStrip::IdeReorderableHorizontalStrip(int itemCount, KeyForIndex keyForIndex,
                                                             ItemBuilder itemBuilder, OnReorder onReorder,
                                                             OrvaneScrollController *scrollController, double spacing,
                                                             std::optional<double> borderRadius, QWidget *parent)
    : QWidget(parent), m_itemCount(std::max(0, itemCount)), m_keyForIndex(std::move(keyForIndex)),
      m_itemBuilder(std::move(itemBuilder)), m_onReorder(std::move(onReorder)), m_controller(scrollController),
      m_spacing(int(std::lround(spacing))), m_radius(borderRadius.value_or(8.0))
{
    m_area = new QScrollArea;
    OrvaneFocusRing::leaveOutOfTabOrder(m_area);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setWidgetResizable(true);
    m_area->viewport()->setAutoFillBackground(false);
    m_area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_row = new QWidget;
    m_row->setAutoFillBackground(false);
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    m_area->setWidget(m_row);
    if (m_controller)
        new OrvaneScrollable(m_area, m_controller, Qt::Horizontal);
    m_fade = new OrvaneScrollEdgeFade(m_area, m_controller, 36.0, Qt::Horizontal, m_itemCount);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_fade);
    // The filter sits on the application because presses land on widgets inside the items, not on
    // the strip.
    qApp->installEventFilter(this);
    rebuild();
}

IdeReorderableHorizontalStrip::~IdeReorderableHorizontalStrip()
{
    qApp->removeEventFilter(this);
    // The helper is shared, so it is ended only when the drag under way belongs to this strip.
    if (m_dragIndex >= 0)
        IdeReorderDragReleaseHelper::instance().end();
}

void IdeReorderableHorizontalStrip::setItemCount(int itemCount)
{
    m_itemCount = std::max(0, itemCount);
    m_fade->setContentKey(m_itemCount);
    // Runs even when the count is unchanged, so passing the same count refreshes the items after a
    // reorder.
    rebuild();
}

// Gives the slot around the item, not the builder's own widget. Pointers from here do not outlive
// the next rebuild().
QWidget *IdeReorderableHorizontalStrip::itemWidget(int index) const
{
    return index >= 0 && index < m_slots.size() ? m_slots.at(index) : nullptr;
}

QVariant IdeReorderableHorizontalStrip::keyAt(int index) const
{
    return index >= 0 && index < m_keys.size() ? m_keys.at(index) : QVariant();
}

int IdeReorderableHorizontalStrip::trailingSpacingAt(int index) const
{
    QWidget *slot = itemWidget(index);
    return slot && slot->layout() ? slot->layout()->contentsMargins().right() : 0;
}

void IdeReorderableHorizontalStrip::rebuild()
{
    // Deleting a slot also takes it out of the layout. The loop further down removes what remains,
    // such as the stretch of the previous build.
    for (QWidget *slot : std::as_const(m_slots))
        delete slot;
    m_slots.clear();
    m_keys.clear();
    while (QLayoutItem *item = m_rowLayout->takeAt(0))
        delete item;
    for (int i = 0; i < m_itemCount; ++i) {
        auto *slot = new QWidget;
        slot->setProperty(kStripSlotIndex, i);
        auto *slotLayout = new QHBoxLayout(slot);
        // The gap is a right margin inside the slot: with spacing 6, three items have margins 6, 6
        // and 0. A press on the gap therefore counts for the item to its left.
        slotLayout->setContentsMargins(0, 0, i == m_itemCount - 1 ? 0 : m_spacing, 0);
        // A missing builder or a null item still leaves an empty slot, so indexes keep matching
        // the caller's.
        if (QWidget *item = m_itemBuilder ? m_itemBuilder(this, i) : nullptr)
            slotLayout->addWidget(item);
        m_rowLayout->addWidget(slot);
        m_slots.append(slot);
        m_keys.append(m_keyForIndex ? m_keyForIndex(i) : QVariant(i));
    }
    // Takes up spare width, so that few items stay packed at the left.
    m_rowLayout->addStretch(1);
    applyClip();
}

int IdeReorderableHorizontalStrip::itemIndexFor(const QWidget *widget) const
{
    for (const QWidget *w = widget; w && w != this; w = w->parentWidget()) {
        const QVariant index = w->property(kStripSlotIndex);
        // Checking the list as well as the property rejects a slot of another strip nested in an
        // item. A point outside the slots ends the walk with -1.
        if (index.isValid() && m_slots.contains(const_cast<QWidget *>(w)))
            return index.toInt();
    }
    return -1;
}

bool IdeReorderableHorizontalStrip::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint global = mouse->globalPosition().toPoint();
    if (type == QEvent::MouseButtonPress) {
        if (!widget || !isAncestorOf(widget) || mouse->button() != Qt::LeftButton)
            return false;
        // An unaccepted press travels on to the parents; only its first
        // delivery (the widget under the pointer) decides the item.
        const bool sameEvent = m_lastPressGlobal == global && mouse->timestamp() == m_lastPressTime;
        m_lastPressGlobal = global;
        m_lastPressTime = mouse->timestamp();
        // Handling a repeat would do harm: a delivery to m_row finds no slot and would overwrite
        // m_pressIndex with -1.
        if (sameEvent)
            return false;
        IdeReorderDragReleaseHelper::instance().arm(mouse, widget);
        m_pressIndex = itemIndexFor(widget);
        m_pressGlobal = global;
        // The press is passed on, so items still react to plain clicks.
        return false;
    }
    if (type == QEvent::MouseMove) {
        if (m_pressIndex < 0 && m_dragIndex < 0)
            return false;
        IdeReorderDragReleaseHelper::instance().noteMove(mouse);
        if (!(mouse->buttons() & Qt::LeftButton))
            return false;
        // There is no minimum distance: one pixel away from the press point starts the drag.
        if (m_dragIndex < 0 && global != m_pressGlobal)
            startDrag(global);
        if (m_dragIndex >= 0) {
            moveDrag(global);
            return true;
        }
        return false;
    }
    // Release.
    if (mouse->button() != Qt::LeftButton)
        return false;
    m_pressIndex = -1;
    // Forgotten here so that a second press at the same point counts as new.
    m_lastPressGlobal.reset();
    if (m_dragIndex < 0)
        return false;
    finishDrag(global, true);
    // Kept from the pressed widget, so a drop is not taken for a click as well.
    return true;
}

void IdeReorderableHorizontalStrip::startDrag(const QPoint &globalPos)
{
    QWidget *slot = itemWidget(m_pressIndex);
    // The index dates from the press; a rebuild since then may have left fewer slots.
    if (!slot)
        return;
    m_dragIndex = m_pressIndex;
    m_centres.clear();
    // Taken once in screen coordinates. The slots stay in place during the drag, so the figures
    // hold until the drop unless the row scrolls.
    for (QWidget *s : std::as_const(m_slots))
        m_centres.append(s->mapToGlobal(QPointF(s->width() / 2.0, 0)).x());
    // Measured from the press point, not the current one, so the copy hangs where it was grabbed:
    // pressed at x 130 in a slot starting at 100, it keeps 30 px to the left of the pointer.
    m_dragGrabOffset = m_pressGlobal - slot->mapToGlobal(QPoint(0, 0));
    m_floating = new QLabel(this);
    m_floating->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Must come before the slot is disabled below, or the copy would show the disabled look.
    m_floating->setPixmap(floatingCopyOf(slot));
    m_floating->resize(slot->size());
    auto *shadow = new QGraphicsDropShadowEffect(m_floating);
    shadow->setColor(QColor::fromRgba(0x8A000000));
    shadow->setBlurRadius(2.0 * kStripFloatElevation);
    shadow->setOffset(0, kStripFloatElevation / 2.0);
    m_floating->setGraphicsEffect(shadow);
    m_floating->show();
    m_floating->raise();
    // The item keeps its place while its copy travels.
    slot->setGraphicsEffect(nullptr);
    slot->setEnabled(false);
    // Relies on arm() having been called at the press.
    IdeReorderDragReleaseHelper::instance().begin();
    moveDrag(globalPos);
}

void IdeReorderableHorizontalStrip::moveDrag(const QPoint &globalPos)
{
    if (!m_floating)
        return;
    const QPoint topLeft = mapFromGlobal(globalPos - m_dragGrabOffset);
    // Sideways movement is free, but vertically the copy stays within the strip: a 30 px copy in a
    // 36 px strip may sit at 0 to 6. The inner max keeps the upper bound from falling below 0 when
    // the copy is taller.
    m_floating->move(topLeft.x(), std::clamp(topLeft.y(), 0, std::max(0, height() - m_floating->height())));
}

int IdeReorderableHorizontalStrip::finalIndexFor(const QPoint &globalPos) const
{
    // The dragged item lands after every other item whose centre the
    // pointer has passed.
    int passed = 0;
    // With centres at 50, 150 and 250, dragging item 0 to x 200 passes one other centre and gives
    // index 1. A pointer exactly on a centre has not passed it.
    for (int i = 0; i < m_centres.size(); ++i) {
        if (i != m_dragIndex && m_centres.at(i) < globalPos.x())
            ++passed;
    }
    return passed;
}

void IdeReorderableHorizontalStrip::finishDrag(const QPoint &globalPos, bool dropped)
{
    const int from = m_dragIndex;
    // Has to run before m_dragIndex is reset, since finalIndexFor() uses it to leave out the
    // dragged item.
    const int finalIndex = finalIndexFor(globalPos);
    m_dragIndex = -1;
    if (QWidget *slot = itemWidget(from))
        slot->setEnabled(true);
    delete m_floating;
    m_floating = nullptr;
    IdeReorderDragReleaseHelper::instance().end();
    // The slot and the helper are already restored here, so an abandoned or unmoved drag ends
    // without a report.
    if (!dropped || finalIndex == from)
        return;
    // The reported position counts the list with the item still in it. Moving 0 to final index 1
    // reports 2, while moving 2 to 0 reports 0, so a caller that removes first must subtract one
    // when moving right.
    const int insertion = finalIndex > from ? finalIndex + 1 : finalIndex;
    // Called last and from a copy, because the callback may rebuild the strip or replace its own
    // function.
    const auto onReorder = m_onReorder;
    if (onReorder)
        onReorder(from, insertion);
}

void IdeReorderableHorizontalStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyClip();
}

void IdeReorderableHorizontalStrip::applyClip()
{
    if (m_radius <= 0) {
        clearMask();
        return;
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    // A mask also clips child widgets, the floating copy included. It is cut for the present size,
    // so resizeEvent() has to make it anew.
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

} // namespace orvane
