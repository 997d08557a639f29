#pragma once

#include "app/ui/macos_control_click_tracker.h"

#include <QColor>
#include <QWidget>

#include <optional>

class QPainter;

namespace orvane {

// A clickable area around a child with hover and highlight reporting and the
// kit's cursor rule. It paints the theme's hover colour while hovered, a
// highlight only when one is given, and never a splash unless a splash colour
// is given. Callbacks are signals; "has a tap action" means tapped() is
// connected. Only an area with a tap action takes keyboard focus: Enter or
// Space taps it, and it shows the keyboard-focus ring.
class OrvaneInkWell : public QWidget {
    Q_OBJECT
public:
    explicit OrvaneInkWell(QWidget *child, QWidget *parent = nullptr);

    OrvaneInkWell &setHoverColor(std::optional<QColor> color);
    OrvaneInkWell &setFocusColor(std::optional<QColor> color);
    OrvaneInkWell &setHighlightColor(std::optional<QColor> color);
    OrvaneInkWell &setSplashColor(std::optional<QColor> color);
    OrvaneInkWell &setBorderRadius(double radius);
    OrvaneInkWell &setCircle(bool circle);
    OrvaneInkWell &setCanRequestFocus(bool can);
    OrvaneInkWell &setMouseCursor(std::optional<Qt::CursorShape> cursor);

    bool hasTapAction() const;
    bool isHovered() const { return m_hovered; }
    bool isHighlighted() const { return m_pressed; }
    // The colour painted under the child right now (transparent for none).
    QColor currentInkColor() const;

Q_SIGNALS:
    void tapped();
    void doubleTapped();
    void secondaryTapUp(const QPointF &globalPosition, const QPointF &localPosition);
    void highlightChanged(bool highlighted);
    void hoverChanged(bool hovered);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;

private:
    void setPressed(bool pressed);
    void refreshCursor();
    void paintFocusRing(QPainter &p) const;

    std::optional<QColor> m_hoverColor, m_focusColor, m_highlightColor, m_splashColor;
    double m_radius = 0;
    bool m_circle = false;
    bool m_canRequestFocus = true;
    std::optional<Qt::CursorShape> m_cursor;
    bool m_hovered = false;
    bool m_pressed = false;
    MacosControlClickTracker m_tracker;
};

// A plain gesture area: primary taps and secondary presses, with the kit's
// cursor and no ink at all. No double-tap handling.
class OrvaneClickable : public QWidget {
    Q_OBJECT
public:
    explicit OrvaneClickable(QWidget *child, std::optional<Qt::CursorShape> cursor = std::nullopt,
                             QWidget *parent = nullptr);
    bool hasTapAction() const;

Q_SIGNALS:
    void tapped();
    void secondaryTapDown(const QPointF &globalPosition, const QPointF &localPosition);
    void secondaryTapUp(const QPointF &globalPosition, const QPointF &localPosition);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;

private:
    void refreshCursor();
    std::optional<Qt::CursorShape> m_cursor;
    MacosControlClickTracker m_tracker;
    bool m_primaryDown = false;
};

} // namespace orvane
