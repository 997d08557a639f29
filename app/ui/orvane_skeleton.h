#pragma once

#include "app/ui/frame_ticker.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <memory>

class QPainter;

namespace orvane {

// The ease-in-out-sine curve (cubic Bezier 0.445, 0.05, 0.55, 0.95).
double orvaneSkeletonEase(double t);
// The pulse colour for a controller value t in 0..1.
QColor orvaneSkeletonColor(double t);

// Grey placeholder blocks that slowly pulse between two greys: a controller
// runs 0 to 1 in 2400 ms and back, and every frame the painter draws the
// placeholder in the current colour.
class OrvaneSkeletonPulse : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 halfCycleMs = 2400;
    using Painter = std::function<void(QPainter &, const QRectF &area, const QColor &pulse)>;

    explicit OrvaneSkeletonPulse(Painter painter, QWidget *parent = nullptr);
    ~OrvaneSkeletonPulse() override;

    double value() const { return m_value; }
    QColor pulseColor() const { return orvaneSkeletonColor(m_value); }
    bool isTicking() const { return m_ticker && m_ticker->isTicking(); }
    // Controller value `elapsedMs` after the start: up, then down, repeating.
    static double valueAt(qint64 elapsedMs);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Painter m_painter;
    std::unique_ptr<FrameTicker> m_ticker;
    double m_value = 0.0;
};

class OrvaneSkeletonList : public OrvaneSkeletonPulse {
    Q_OBJECT
public:
    explicit OrvaneSkeletonList(int count, double rowHeight = 18, QWidget *parent = nullptr);
    // Width of row i as a fraction of the row.
    static double rowFraction(int i) { return 0.42 + 0.16 * (i % 3); }
    QSize sizeHint() const override;

private:
    int m_count;
    double m_rowHeight;
};

class OrvaneSkeletonLines : public OrvaneSkeletonPulse {
    Q_OBJECT
public:
    explicit OrvaneSkeletonLines(int count, QWidget *parent = nullptr);
    QSize sizeHint() const override;

private:
    int m_count;
};

class OrvaneSkeletonCards : public OrvaneSkeletonPulse {
    Q_OBJECT
public:
    OrvaneSkeletonCards(int count, double cardWidth = 220, double cardHeight = 132, QWidget *parent = nullptr);
    QSize sizeHint() const override;

private:
    int m_count;
    double m_cardWidth, m_cardHeight;
};

} // namespace orvane
