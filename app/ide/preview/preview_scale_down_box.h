#pragma once

#include <QPointer>
#include <QWidget>

namespace orvane {

// Holds its child at the child's natural size and, when the box is smaller,
// draws it scaled down to fit (never up). Qt lays widgets out without
// transforms, so a scaled child is drawn through render() and presses,
// releases, moves, hovering and tooltips are passed on to the widget under
// the scaled point.
class PreviewScaleDownBox : public QWidget {
    Q_OBJECT
public:
    explicit PreviewScaleDownBox(QWidget *child, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter,
                                 QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    // 1 while the child fits; below 1 while it is drawn scaled.
    double scale() const { return m_scale; }
    // Where a point of the child shows in the box.
    QPointF mapFromChild(QPointF childPoint) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The child's natural size changed; a host that wraps the box in a
    // widget without a layout passes this on as its own size hint change.
    void naturalSizeChanged();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void relayout();
    QPointF scaledOrigin() const;
    // The point in the child that a point of the box shows.
    QPointF toChild(QPointF boxPoint) const;
    void forwardMouse(QMouseEvent *event, QWidget *target);
    // Enter and leave for the widgets between the box and the one under the
    // pointer, as Qt would send them to an unscaled child.
    void hoverTo(QWidget *target, QPointF boxPoint, QPointF globalPoint);

    QPointer<QWidget> m_child;
    Qt::Alignment m_alignment;
    double m_scale = 1.0;
    QPointer<QWidget> m_pressed;
    QPointer<QWidget> m_hovered;
    // An event nobody in the child takes climbs back up to the box.
    bool m_forwarding = false;
};

} // namespace orvane
