/*
 * Draws pulsing placeholder blocks as a list, as lines and as cards. The base widget maps the
 * ticker's elapsed time to a rising and falling value, eases it into a blend of two greys, and
 * hands painter, area and colour to the callback its subclass supplied. The subclasses use their
 * stored counts and measures for sizeHint, so the gaps and margins there must match the numbers in
 * the drawing callbacks.
 */
#include "app/ui/orvane_skeleton.h"

#include "app/ui/orvane_colors.h"

#include <QEasingCurve>
#include <QPainter>

namespace orvane {

double orvaneSkeletonEase(double t)
{
    // Built once on the first call and shared by later ones, as the curve is needed for every
    // colour.
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.445, 0.05), QPointF(0.55, 0.95), QPointF(1.0, 1.0));
        return c;
    }();
    return curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

QColor orvaneSkeletonColor(double t) { return rgba(lerpRgb(0xFF2A2D3A, 0xFF4A5068, orvaneSkeletonEase(t))); }

OrvaneSkeletonPulse::OrvaneSkeletonPulse(Painter painter, QWidget *parent) : QWidget(parent), m_painter(std::move(painter))
{
    m_ticker = std::make_unique<FrameTicker>(this, [this](qint64 us) {
        m_value = valueAt(us / 1000);
        update();
    });
}

OrvaneSkeletonPulse::~OrvaneSkeletonPulse() { m_ticker.reset(); }

double OrvaneSkeletonPulse::valueAt(qint64 elapsedMs)
{
    // Folds time into one 4800 ms up-and-down cycle: 1200 ms gives 0.5 on the way up, 3600 ms
    // gives 1 - 1200 / 2400 = 0.5 on the way down.
    const qint64 phase = elapsedMs % (2 * halfCycleMs);
    return phase <= halfCycleMs ? double(phase) / halfCycleMs : 1.0 - double(phase - halfCycleMs) / halfCycleMs;
}

// Pulses only while it can be seen, so a placeholder left in a hidden page
// costs nothing.
void OrvaneSkeletonPulse::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_ticker->start();
}

void OrvaneSkeletonPulse::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_ticker->stop();
}

void OrvaneSkeletonPulse::paintEvent(QPaintEvent *)
{
    if (!m_painter)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    m_painter(p, QRectF(rect()), pulseColor());
}

namespace {

void bar(QPainter &p, const QRectF &r, double radius, const QColor &c)
{
    p.setBrush(c);
    p.drawRoundedRect(r, radius, radius);
}

} // namespace

// The callback copies count and rowHeight instead of capturing this, because it is built for the
// base class before m_count and m_rowHeight are initialised.
OrvaneSkeletonList::OrvaneSkeletonList(int count, double rowHeight, QWidget *parent)
    : OrvaneSkeletonPulse(
          [count, rowHeight](QPainter &p, const QRectF &area, const QColor &c) {
              const QRectF inner = area.adjusted(24, 20, -24, -24);
              for (int i = 0; i < count; ++i) {
                  const double top = inner.top() + i * (rowHeight + 14);
                  bar(p, QRectF(inner.left(), top, inner.width() * rowFraction(i), rowHeight), 6, c);
              }
          },
          parent),
      m_count(count), m_rowHeight(rowHeight)
{
}

QSize OrvaneSkeletonList::sizeHint() const
{
    // Gaps stand between rows only, and the count test keeps an empty list from getting a gap of
    // -14. Three rows of 18 give 54 + 28 = 82, so the height is 126.
    const double rows = m_count > 0 ? m_count * m_rowHeight + (m_count - 1) * 14 : 0;
    return QSize(320, int(20 + rows + 24));
}

OrvaneSkeletonLines::OrvaneSkeletonLines(int count, QWidget *parent)
    : OrvaneSkeletonPulse(
          [count](QPainter &p, const QRectF &area, const QColor &c) {
              const QRectF inner = area.adjusted(16, 12, -16, -12);
              for (int i = 0; i < count; ++i) {
                  const double top = inner.top() + i * (28 + 16);
                  bar(p, QRectF(inner.left(), top, 28, 28), 8, c);
                  const double fillLeft = inner.left() + 28 + 12;
                  const double fillRight = inner.right() - 48 - 24;
                  // The offset of 8 centres the 12 px bar on the 28 px square. At width 360 the
                  // bar runs from 56 to 272; in a very narrow area the width stops at 0 instead of
                  // going negative.
                  bar(p, QRectF(fillLeft, top + 8, std::max(0.0, fillRight - fillLeft), 12), 6, c);
                  bar(p, QRectF(inner.right() - 48, top + 8, 48, 12), 6, c);
              }
          },
          parent),
      m_count(count)
{
}

QSize OrvaneSkeletonLines::sizeHint() const
{
    return QSize(360, 12 + (m_count > 0 ? m_count * 28 + (m_count - 1) * 16 : 0) + 12);
}

OrvaneSkeletonCards::OrvaneSkeletonCards(int count, double cardWidth, double cardHeight, QWidget *parent)
    : OrvaneSkeletonPulse(
          [count, cardWidth, cardHeight](QPainter &p, const QRectF &area, const QColor &c) {
              double x = area.left(), y = area.top();
              for (int i = 0; i < count; ++i) {
                  // The first card of a row is placed even when it is wider than the area. With
                  // 220 px cards in 460 px, the second ends exactly at 460 and stays; the third
                  // wraps.
                  if (x > area.left() && x + cardWidth > area.right()) {
                      x = area.left();
                      y += cardHeight + 20;
                  }
                  const QRectF card(x, y, cardWidth, cardHeight);
                  p.setBrush(withAlphaColor(OrvaneColors::baseSurface, 0.45));
                  p.drawRoundedRect(card, 12, 12);
                  const QRectF inner = card.adjusted(16, 16, -16, -16);
                  bar(p, QRectF(inner.left(), inner.top(), 56, 40), 8, c);
                  const double bottom = inner.bottom();
                  // The two lower bars are stacked up from the bottom, 8 px apart: in a 132 px
                  // card they cover 86 to 98 and 106 to 116.
                  bar(p, QRectF(inner.left(), bottom - 10 - 8 - 12, 0.55 * cardWidth, 12), 6, c);
                  bar(p, QRectF(inner.left(), bottom - 10, 0.32 * cardWidth, 10), 6, c);
                  x += cardWidth + 20;
              }
          },
          parent),
      m_count(count), m_cardWidth(cardWidth), m_cardHeight(cardHeight)
{
}

QSize OrvaneSkeletonCards::sizeHint() const
{
    // Assumes two columns and rounds the rows up: five cards make three rows, 3 * 132 + 2 * 20 =
    // 436 high. The max keeps zero cards from yielding a negative gap.
    return QSize(int(2 * m_cardWidth + 20), int(m_cardHeight * ((m_count + 1) / 2) + 20 * std::max(0, (m_count + 1) / 2 - 1)));
}

} // namespace orvane
