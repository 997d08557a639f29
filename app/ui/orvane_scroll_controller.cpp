/*
 * Keeps a list of attached scroll positions and forwards their signals as its own, so that
 * listeners can watch one object while scrollables come and go. Creating a position does not
 * attach it; attach() is a separate step. The list holds weak pointers, and positions() filters
 * out dead ones, which the other methods rely on.
 */
#include "app/ui/orvane_scroll_controller.h"

#include "app/ui/orvane_scroll_position.h"
#include "app/ui/orvane_smooth_scroll_position.h"

namespace orvane {

OrvaneScrollController::OrvaneScrollController(double initialScrollOffset, bool keepScrollOffset,
                                               const QString &debugLabel, QObject *parent)
    : QObject(parent), m_initialScrollOffset(initialScrollOffset), m_keepScrollOffset(keepScrollOffset),
      m_debugLabel(debugLabel)
{
}

OrvaneScrollPosition *OrvaneScrollController::createScrollPosition(std::shared_ptr<const OrvaneScrollPhysics> physics,
                                                                   Qt::Orientation axis, QObject *owner)
{
    return new OrvaneScrollPosition(std::move(physics), axis, m_initialScrollOffset, owner);
}

void OrvaneScrollController::attach(OrvaneScrollPosition *position)
{
    if (!position || positions().contains(position))
        return;
    m_positions.append(position);
    connect(position, &OrvaneScrollPosition::changed, this, &OrvaneScrollController::changed);
    connect(position, &OrvaneScrollPosition::metricsChanged, this, &OrvaneScrollController::metricsChanged);
    // Qt clears QPointers before it emits destroyed(), so the dying position is found here by its
    // null entry.
    connect(position, &QObject::destroyed, this, [this] {
        m_positions.removeIf([](const QPointer<OrvaneScrollPosition> &p) { return p.isNull(); });
        Q_EMIT changed();
    });
    // Nothing has moved yet, but listeners must read the new set of positions.
    Q_EMIT changed();
}

void OrvaneScrollController::detach(OrvaneScrollPosition *position)
{
    if (!position)
        return;
    // This also removes the destroyed() handler, because this controller is its context object.
    // The position itself is not deleted.
    disconnect(position, nullptr, this, nullptr);
    m_positions.removeIf([position](const QPointer<OrvaneScrollPosition> &p) { return p == position || p.isNull(); });
    Q_EMIT changed();
}

QList<OrvaneScrollPosition *> OrvaneScrollController::positions() const
{
    QList<OrvaneScrollPosition *> out;
    for (const auto &p : m_positions)
        if (p)
            out.append(p.data());
    return out;
}

void OrvaneScrollController::jumpTo(double value)
{
    // positions() returns a new list, so a slot that attaches or detaches during a jump does not
    // disturb the loop.
    for (OrvaneScrollPosition *p : positions())
        p->jumpTo(value);
}

OrvaneScrollPosition *
OrvaneSmoothScrollController::createScrollPosition(std::shared_ptr<const OrvaneScrollPhysics> physics,
                                                   Qt::Orientation axis, QObject *owner)
{
    return new OrvaneSmoothScrollPosition(std::move(physics), axis, initialScrollOffset(), owner);
}

OrvaneScrollPosition *OrvaneScrollControllerX::singlePositionOrNull(const OrvaneScrollController *controller)
{
    if (!controller)
        return nullptr;
    const auto list = controller->positions();
    // With two or more positions there is no single offset to report, so the answer is null, as it
    // is with none.
    return list.size() == 1 ? list.first() : nullptr;
}

OrvaneScrollPosition *OrvaneScrollControllerX::laidOutPositionOrNull(const OrvaneScrollController *controller)
{
    OrvaneScrollPosition *p = singlePositionOrNull(controller);
    return p && p->isLaidOut() ? p : nullptr;
}

} // namespace orvane
