#pragma once

#include "app/ui/frame_ticker.h"

#include <QGradientStops>
#include <QLabel>
#include <QWidget>

#include <memory>

namespace orvane {

// Draws its child through a bright band that sweeps from left to right every
// 1.6 s: every pixel keeps its coverage and takes the band's colour.
class OrvaneShimmer : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 cycleMs = 1600;

    explicit OrvaneShimmer(QWidget *child, QWidget *parent = nullptr);
    ~OrvaneShimmer() override;

    double value() const { return m_value; }
    bool isTicking() const { return m_ticker && m_ticker->isTicking(); }
    QWidget *child() const { return m_child; }

    // Band centre on the box axis where -1 is the left edge and +1 the right.
    static double bandOffset(double t) { return t * 2.4 - 1.2; }
    // The gradient's start and end x in a box of `width` for value t.
    static std::pair<double, double> gradientSpan(double t, double width);
    static QGradientStops gradientStops();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *m_child;
    std::unique_ptr<FrameTicker> m_ticker;
    double m_value = 0.0;
};

class OrvaneShimmerText : public OrvaneShimmer {
    Q_OBJECT
public:
    explicit OrvaneShimmerText(const QString &text, QWidget *parent = nullptr);
    QLabel *label() const { return static_cast<QLabel *>(child()); }
};

// A tiny shimmering bar used as a busy indicator.
class OrvaneBusyMark : public QWidget {
    Q_OBJECT
public:
    explicit OrvaneBusyMark(double size = 16, QWidget *parent = nullptr);
    OrvaneShimmer *shimmer() const { return m_shimmer; }

private:
    OrvaneShimmer *m_shimmer;
};

} // namespace orvane
