#pragma once

#include <QWidget>

#include <optional>

namespace orvane {

// The kit's one cursor rule: an explicit cursor wins; otherwise an area with
// a primary tap action shows the pointing hand, one without the forbidden
// cursor.
Qt::CursorShape orvaneCursorFor(std::optional<Qt::CursorShape> explicitCursor, bool hasTapAction);

// A pointer-hover region around a child with enter and exit signals and the
// kit's cursor.
class OrvaneHoverRegion : public QWidget {
    Q_OBJECT
public:
    explicit OrvaneHoverRegion(QWidget *child, bool clickable = false,
                               std::optional<Qt::CursorShape> cursor = std::nullopt, bool opaque = false,
                               QWidget *parent = nullptr);
    void setClickable(bool clickable);
    void setExplicitCursor(std::optional<Qt::CursorShape> cursor);
    bool isOpaque() const { return m_opaque; }
    bool isHovered() const { return m_hovered; }

Q_SIGNALS:
    void entered();
    void exited();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void applyCursor();
    bool m_clickable;
    std::optional<Qt::CursorShape> m_cursor;
    bool m_opaque;
    bool m_hovered = false;
};

} // namespace orvane
