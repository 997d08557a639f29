#pragma once

#include "scrivet/core/editor_clock.h"
#include "scrivet/view/scrivet_style_records.h"

#include <QWidget>

#include <memory>
#include <optional>

namespace orvane {

class ScrivetScrollController;

// An overlay scrollbar of the editor, painted with QPainter over the text.
// The thumb shows while scrolling and fades out after the decoration's
// delay, or stays while the view forces it; it can be dragged and the track
// clicked only while the controller drives a single viewport.
class ScrivetScrollbar : public QWidget {
public:
    ScrivetScrollbar(Qt::Orientation orientation, ScrivetScrollController *controller, QWidget *parent);
    ~ScrivetScrollbar() override;

    void setDecoration(std::shared_ptr<const ScrollbarDecoration> decoration);
    // Forced visibility (pointer over the editor, or a scroll pulse).
    void setThumbVisibility(bool forced);
    // Where the bar's strip starts (the gutter's width for the horizontal bar).
    void setGutterInset(double inset);
    // Places the bar along the matching edge of the area it scrolls.
    void placeIn(const QRect &area);
    // Presses the bar does not take (off the thumb of the horizontal strip)
    // go on to this widget, the text below.
    void setPassThroughTarget(QWidget *target) { m_passThrough = target; }

    double opacity() const;
    bool isThumbDragging() const { return m_dragging; }
    QRectF thumbRect() const;
    QColor thumbColor() const;
    bool interactive() const;
    double thickness() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void onScroll();
    void scheduleFade();
    double mainLength() const;
    double along(QPointF p) const { return m_orientation == Qt::Vertical ? p.y() : p.x(); }

    bool passThrough(QMouseEvent *event);

    Qt::Orientation m_orientation;
    QWidget *m_passThrough = nullptr;
    ScrivetScrollController *m_controller;
    std::shared_ptr<const ScrollbarDecoration> m_decoration;
    bool m_forced = false;
    double m_gutterInset = 0;
    qint64 m_lastScrollMs = -1;
    bool m_dragging = false;
    double m_dragOffset = 0;
    int m_listener = 0;
    EditorTimer m_fadeTimer;
    std::unique_ptr<QObject> m_lifetime = std::make_unique<QObject>();
};

} // namespace orvane
