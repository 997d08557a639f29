/*
 * Masks the painting of a wrapped scrollable so that it fades out at edges with more content
 * beyond them. Controller signals and passes run after a frame both lead to syncFromController(),
 * which reads the first attached position and hands it to applyMetrics(). That sets the two fade
 * flags, and a change switches the mask effect on or off. The effect's callback reads the flags
 * and the axis each time it paints, so they must be set before the effect is updated.
 */
#include "app/ui/orvane_scroll_edge_fade.h"

#include "app/core/after_frame.h"
#include "app/ui/orvane_scroll_controller.h"
#include "app/ui/orvane_scroll_position.h"

#include "app/ui/composite_mask_effect.h"

#include <QGraphicsEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace orvane {

OrvaneScrollEdgeFade::OrvaneScrollEdgeFade(QWidget *child, OrvaneScrollController *controller, double fadeExtent,
                                           Qt::Orientation axis, const QVariant &contentKey, QWidget *parent)
    : QWidget(parent), m_child(child), m_fadeExtent(fadeExtent), m_axis(axis), m_contentKey(contentKey)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child) {
        layout->addWidget(child);
        // Destination-in keeps the content where the mask is opaque.
        m_effect = new CompositeMaskEffect(QPainter::CompositionMode_DestinationIn, [this](QPainter &p, const QSizeF &size) {
            const bool horizontal = m_axis == Qt::Horizontal;
            const QGradientStops stops = gradientStops(m_showStartFade, m_showEndFade,
                                                       horizontal ? size.width() : size.height(), m_fadeExtent);
            if (stops.isEmpty())
                return;
            // The line runs from the left or top edge to the opposite one, so stop 0 is the start
            // edge and stop 1 the end edge.
            QLinearGradient gradient(horizontal ? QPointF(0, size.height() / 2) : QPointF(size.width() / 2, 0),
                                     horizontal ? QPointF(size.width(), size.height() / 2)
                                                : QPointF(size.width() / 2, size.height()));
            gradient.setStops(stops);
            p.fillRect(QRectF(QPointF(0, 0), size), gradient);
        });
        // No fade is known to be needed until the first metrics arrive.
        m_effect->setEnabled(false);
        child->setGraphicsEffect(m_effect);
    }
    setController(controller);
}

QGradientStops OrvaneScrollEdgeFade::gradientStops(bool showStart, bool showEnd, double length, double fadeExtent)
{
    if ((!showStart && !showEnd) || length <= 0)
        return {};
    // At length 300 and extent 36 the stops fall at 0.12 and 0.88. At length 60 the extent is cut
    // to 30 and both would meet at 0.5, but the limits move them to 0.4 and 0.6. The stops
    // therefore stay in ascending order, with an opaque stretch between them.
    const double e = std::clamp(fadeExtent, 0.0, length / 2.0);
    const double s = std::clamp(e / length, 0.02, 0.4);
    const double t = std::clamp(1.0 - e / length, 0.6, 0.98);
    const QColor clear = QColor::fromRgba(0x00FFFFFF);
    const QColor opaque = QColor::fromRgba(0xFFFFFFFF);
    if (showStart && showEnd)
        return {{0.0, clear}, {s, opaque}, {t, opaque}, {1.0, clear}};
    if (showEnd)
        return {{0.0, opaque}, {t, opaque}, {1.0, clear}};
    return {{0.0, clear}, {s, opaque}, {1.0, opaque}};
}

OrvaneScrollEdgeFade::~OrvaneScrollEdgeFade()
{
    // Qt would drop these connections too, but only in ~QObject, after ~QWidget has deleted the
    // child.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
}

void OrvaneScrollEdgeFade::setController(OrvaneScrollController *controller)
{
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_controller = controller;
    if (controller) {
        m_connections << connect(controller, &OrvaneScrollController::changed, this, [this] { syncFromController(); });
        m_connections << connect(controller, &OrvaneScrollController::metricsChanged, this,
                                 [this] { syncFromController(); });
    }
    // A controller that is already laid out may send no further signal, so its present metrics are
    // fetched after a frame.
    scheduleBootstrap();
}

void OrvaneScrollEdgeFade::setContentKey(const QVariant &key)
{
    if (key == m_contentKey)
        return;
    m_contentKey = key;
    m_showStartFade = false;
    m_showEndFade = false;
    // The old fades go at once; the pass scheduled below works them out again for the new content.
    commitFadeRebuild();
    scheduleBootstrap(0, true);
}

void OrvaneScrollEdgeFade::setAxis(Qt::Orientation axis)
{
    if (axis == m_axis)
        return;
    m_axis = axis;
    // Until a position on the new axis is read, the flags keep their values, because
    // applyMetrics() skips positions on another axis.
    scheduleBootstrap();
}

void OrvaneScrollEdgeFade::applyMetrics(const OrvaneScrollPosition &position)
{
    if (position.axis() != m_axis || !position.isLaidOut())
        return;
    const double max = *position.maxScrollExtent();
    const double pixels = *position.pixels();
    // With an extent of 100, an offset of 0.4 counts as the start and 99.6 as the end, so rounding
    // leaves no faint fade behind.
    const bool scrollable = max > 0.5;
    const bool start = scrollable && pixels > 0.5;
    const bool end = scrollable && pixels < max - 0.5;
    if (start == m_showStartFade && end == m_showEndFade)
        return;
    m_showStartFade = start;
    m_showEndFade = end;
    commitFadeRebuild();
}

void OrvaneScrollEdgeFade::commitFadeRebuild()
{
    if (m_effect) {
        m_effect->setEnabled(m_showStartFade || m_showEndFade);
        m_effect->update();
    }
    Q_EMIT fadesChanged();
}

void OrvaneScrollEdgeFade::syncFromController(bool clampToExtent)
{
    if (!m_controller || m_controller->positions().isEmpty())
        return;
    OrvaneScrollPosition *position = m_controller->positions().first();
    if (!position->minScrollExtent() || !position->maxScrollExtent())
        return;
    if (clampToExtent && position->pixels()) {
        const double pixels = *position->pixels();
        // An offset of 900 with an extent of 400 jumps to 400. The jump emits changed(), which
        // calls this method again, but without clamping, so it does not repeat the jump.
        const double c = std::clamp(pixels, 0.0, std::max(0.0, *position->maxScrollExtent()));
        if (std::abs(c - pixels) > 0.5)
            position->jumpTo(c);
    }
    applyMetrics(*position);
}

void OrvaneScrollEdgeFade::scheduleBootstrap(int attempt, bool clampToExtent)
{
    if (attempt > 16)
        return;
    QPointer<OrvaneScrollEdgeFade> self(this);
    // The wrapper may be deleted before the frame ends, hence the weak pointer. The controller is
    // read when the pass runs, so a pass scheduled earlier uses the current one.
    afterFrame(this, [self, attempt, clampToExtent] {
        if (!self)
            return;
        self->syncFromController(clampToExtent);
        if (!self->m_controller)
            return;
        const auto positions = self->m_controller->positions();
        if (positions.isEmpty()) {
            // Retries while no scrollable has attached yet; attempts 0 to 16 run, then it gives
            // up.
            self->scheduleBootstrap(attempt + 1, clampToExtent);
            return;
        }
        OrvaneScrollPosition *p = positions.first();
        // Content that is still growing settles over a few frames.
        if (p->isLaidOut() && *p->maxScrollExtent() > 0.5 && attempt < 8)
            self->scheduleBootstrap(attempt + 1, clampToExtent);
    });
}

} // namespace orvane
