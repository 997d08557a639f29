#pragma once

#include "app/ui/frame_ticker.h"

#include <QGradientStops>
#include <QLabel>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace orvane {

// Draws its child through a bright band that sweeps from left to right every
// 1.6 s: every pixel keeps its coverage and takes the band's colour.
//
// The band moves on every frame. Given a content key (a number that changes
// with everything the child shows, apart from its size), the child's picture
// is kept between frames and only the band is painted again; without one the
// child is drawn anew on every frame.
class OrvaneShimmer : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 cycleMs = 1600;
    using ContentKey = std::function<std::optional<size_t>()>;

    explicit OrvaneShimmer(QWidget *child, QWidget *parent = nullptr);
    OrvaneShimmer(QWidget *child, ContentKey contentKey, QWidget *parent = nullptr);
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
    void hideEvent(QHideEvent *event) override;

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

    // What a label shows apart from its size: its text, font, colours and
    // whether it is enabled.
    static size_t labelContentKey(const QLabel &label);

private:
    OrvaneShimmerText(QLabel *label, QWidget *parent);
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
