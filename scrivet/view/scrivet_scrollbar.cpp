/*
 * Draws a fading scroll thumb and turns drags and track clicks into jumps on a scroll controller.
 * The controller holds the offset: a drag calls jumpTo, the controller notifies, and onScroll
 * stamps the time and repaints. Opacity is computed from that stamp on demand, while a chain of
 * timers requests repaints until it reaches zero. Mouse events the bar does not use are forwarded
 * to another widget when one is set. The controller must outlive the bar, whose destructor calls
 * it.
 */
#include "scrivet/view/scrivet_scrollbar.h"

#include "scrivet/core/scrivet_host.h"
#include "scrivet/view/scrivet_scroll_controller.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace orvane {

namespace {

constexpr qint64 kScrollbarFadeFrameMs = 16;
constexpr double kScrollbarStripExtra = 10;

} // namespace

ScrivetScrollbar::ScrivetScrollbar(Qt::Orientation orientation, ScrivetScrollController *controller, QWidget *parent)
    : QWidget(parent), m_orientation(orientation), m_controller(controller),
      m_decoration(std::make_shared<const ScrollbarDecoration>())
{
    setAttribute(Qt::WA_NoSystemBackground, true);
    setAttribute(Qt::WA_TranslucentBackground, true);
    if (m_orientation == Qt::Horizontal)
        setCursor(Qt::OpenHandCursor);
    m_listener = m_controller->addListener([this] { onScroll(); });
}

ScrivetScrollbar::~ScrivetScrollbar()
{
    m_fadeTimer.cancel();
    m_controller->removeListener(m_listener);
    // A bar gone mid-drag must not hold the scroll open for good.
    if (m_dragging)
        m_controller->endDrag();
}

void ScrivetScrollbar::setDecoration(std::shared_ptr<const ScrollbarDecoration> decoration)
{
    // Null is ignored, so m_decoration can be read without a check. Geometry is left alone; a new
    // thickness reaches it at the next placeIn.
    if (!decoration || decoration == m_decoration)
        return;
    m_decoration = std::move(decoration);
    update();
}

void ScrivetScrollbar::setThumbVisibility(bool forced)
{
    if (forced == m_forced)
        return;
    m_forced = forced;
    // Stamping the moment of release lets the thumb fade from full opacity instead of vanishing.
    if (!forced)
        m_lastScrollMs = ScrivetHost::clock().nowMs();
    scheduleFade();
    update();
}

void ScrivetScrollbar::setGutterInset(double inset)
{
    m_gutterInset = inset;
}

double ScrivetScrollbar::thickness() const { return m_decoration->thickness > 0 ? m_decoration->thickness : 8; }

void ScrivetScrollbar::placeIn(const QRect &area)
{
    const ScrollbarDecoration &d = *m_decoration;
    if (m_orientation == Qt::Vertical) {
        const int width = int(std::ceil(thickness() + 2 * d.crossAxisMargin));
        // QRect::right() is one less than left plus width, hence the + 1: an area 100 wide from 0
        // and a bar 12 wide give x 88.
        setGeometry(area.right() + 1 - width, area.top(), width, area.height());
    } else {
        // The pointer strip: from the gutter to the right edge, tall enough
        // to grab without hunting for the thumb.
        const int height = int(std::ceil(thickness() + d.mainAxisMargin + kScrollbarStripExtra));
        const int left = area.left() + int(m_gutterInset);
        setGeometry(left, area.bottom() + 1 - height, std::max(0, area.width() - int(m_gutterInset)), height);
    }
    raise();
}

bool ScrivetScrollbar::interactive() const { return m_controller->ruruvHasSingleClient(); }

QColor ScrivetScrollbar::thumbColor() const
{
    return m_decoration->thumbColor.value_or(QColor(0x9E, 0x9E, 0x9E, 100));
}

double ScrivetScrollbar::opacity() const
{
    if (m_forced && m_controller->ruruvHasSingleClient())
        return 1.0;
    if (m_dragging)
        return 1.0;
    if (m_lastScrollMs < 0)
        return 0.0;
    const qint64 since = ScrivetHost::clock().nowMs() - m_lastScrollMs;
    const ScrollbarDecoration &d = *m_decoration;
    if (since <= d.timeToFadeMs)
        return 1.0;
    if (d.fadeDurationMs <= 0)
        return 0.0;
    // With timeToFadeMs 600 and fadeDurationMs 300, 750 ms after the last scroll gives 0.5. The
    // test above keeps a zero duration from becoming the divisor.
    return std::clamp(1.0 - double(since - d.timeToFadeMs) / double(d.fadeDurationMs), 0.0, 1.0);
}

void ScrivetScrollbar::onScroll()
{
    m_lastScrollMs = ScrivetHost::clock().nowMs();
    scheduleFade();
    update();
}

void ScrivetScrollbar::scheduleFade()
{
    // Cancelling first keeps to a single chain of timers. Each tick repaints before the opacity is
    // checked again, so the last, fully transparent frame is drawn too.
    m_fadeTimer.cancel();
    if (!m_lifetime || opacity() <= 0)
        return;
    m_fadeTimer = ScrivetHost::clock().singleShot(kScrollbarFadeFrameMs, m_lifetime.get(), [this] {
        update();
        scheduleFade();
    });
}

double ScrivetScrollbar::mainLength() const
{
    return m_orientation == Qt::Vertical ? height() : width();
}

QRectF ScrivetScrollbar::thumbRect() const
{
    const ScrollbarDecoration &d = *m_decoration;
    const double viewport = m_controller->ruruvViewportDimension();
    const double extent = m_controller->ruruvMaxScrollExtent();
    if (extent <= 0 || viewport <= 0)
        return {};
    const double track = std::max(0.0, mainLength() - 2 * d.mainAxisMargin);
    // The thumb is to the track as the viewport is to the whole content: track 200, viewport 100
    // and extent 300 give 50. The minimum length applies next, but the track still limits it.
    const double length = std::min(track, std::max(d.minThumbLength, track * viewport / (viewport + extent)));
    // Only the free part of the track is travelled: offset 150 in that case adds half of 150, or
    // 75, to the margin.
    const double start = d.mainAxisMargin + (track - length) * std::clamp(m_controller->ruruvPixels() / extent, 0.0, 1.0);
    const double t = thickness();
    if (m_orientation == Qt::Vertical)
        return QRectF(width() - d.crossAxisMargin - t, start, t, length);
    return QRectF(start, height() - d.crossAxisMargin - t, length, t);
}

void ScrivetScrollbar::paintEvent(QPaintEvent *)
{
    const double alpha = opacity();
    const QRectF thumb = thumbRect();
    if (alpha <= 0 || thumb.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QColor color = thumbColor();
    // The fade scales the colour's own alpha, so a translucent thumb stays translucent at full
    // opacity.
    color.setAlphaF(float(color.alphaF() * alpha));
    QPainterPath path;
    path.addRoundedRect(thumb, m_decoration->radius, m_decoration->radius);
    painter.fillPath(path, color);
}

bool ScrivetScrollbar::passThrough(QMouseEvent *event)
{
    if (!m_passThrough)
        return false;
    const QPointF local = m_passThrough->mapFromGlobal(mapToGlobal(event->position()));
    QMouseEvent forwarded(event->type(), local, event->scenePosition(), event->globalPosition(), event->button(),
                          event->buttons(), event->modifiers());
    QCoreApplication::sendEvent(m_passThrough, &forwarded);
    // Accepted so that Qt does not also offer the event to the parent widget. When there is no
    // target, the callers ignore the event and Qt does offer it.
    event->accept();
    return true;
}

void ScrivetScrollbar::mousePressEvent(QMouseEvent *event)
{
    const QRectF thumb = thumbRect();
    const double at = along(event->position());
    const double thumbStart = m_orientation == Qt::Vertical ? thumb.top() : thumb.left();
    const double thumbLength = m_orientation == Qt::Vertical ? thumb.height() : thumb.width();
    // The 20 pixels above and below make a horizontal thumb easier to grab; on a vertical one the
    // test of at cancels them.
    const bool onThumb = !thumb.isEmpty() && thumb.adjusted(0, -20, 0, 20).contains(event->position()) &&
                         at >= thumbStart && at <= thumbStart + thumbLength;
    const bool onVerticalTrack = m_orientation == Qt::Vertical && !thumb.isEmpty();
    // Off the thumb, a vertical track takes the click and a horizontal one passes it on.
    if (!interactive() || event->button() != Qt::LeftButton || !(onThumb || onVerticalTrack)) {
        if (!passThrough(event))
            event->ignore();
        return;
    }
    if (onThumb) {
        m_dragging = true;
        m_controller->beginDrag();
        // Remembering where the thumb was grabbed keeps it from leaping to the pointer on the
        // first move.
        m_dragOffset = at - thumbStart;
        if (m_orientation == Qt::Horizontal)
            setCursor(Qt::ClosedHandCursor);
    } else {
        // A click on the track pages toward it.
        const double page = m_controller->ruruvViewportDimension();
        m_controller->jumpTo(m_controller->ruruvPixels() + (at < thumbStart ? -page : page));
    }
    update();
    event->accept();
}

void ScrivetScrollbar::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging) {
        if (!passThrough(event))
            event->ignore();
        return;
    }
    const ScrollbarDecoration &d = *m_decoration;
    const QRectF thumb = thumbRect();
    const double thumbLength = m_orientation == Qt::Vertical ? thumb.height() : thumb.width();
    // Inverts thumbRect: with 150 free, a start of 75 and extent 300 give offset 150. A thumb that
    // fills the track leaves nothing to divide by, so no jump is made.
    const double track = std::max(0.0, mainLength() - 2 * d.mainAxisMargin) - thumbLength;
    if (track > 0) {
        const double start = along(event->position()) - m_dragOffset - d.mainAxisMargin;
        m_controller->jumpTo(std::clamp(start / track, 0.0, 1.0) * m_controller->ruruvMaxScrollExtent());
    }
    event->accept();
}

void ScrivetScrollbar::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging) {
        if (!passThrough(event))
            event->ignore();
        return;
    }
    m_dragging = false;
    m_controller->endDrag();
    if (m_orientation == Qt::Horizontal)
        setCursor(Qt::OpenHandCursor);
    // The fade delay counts from the release, not from the last move.
    m_lastScrollMs = ScrivetHost::clock().nowMs();
    scheduleFade();
    update();
    event->accept();
}

} // namespace orvane
