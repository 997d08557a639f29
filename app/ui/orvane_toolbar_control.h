#pragma once

#include <QColor>
#include <QMarginsF>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;

namespace orvane {

class OrvaneInkWell;
class OrvaneToolbarHoverState;

// What the framed toolbar controls share: a rounded box with the child
// centred inside its insets, an ink well without ink of its own, the hover
// flag that follows the control's route, and a plain-text tooltip. The box
// is compact inside the window bar (no top or bottom insets, natural
// height) and one control height tall elsewhere; placement is read again
// whenever the control is placed or shown.
class OrvaneToolbarControl : public QWidget {
    Q_OBJECT
public:
    ~OrvaneToolbarControl() override;

    QWidget *child() const { return m_child; }
    OrvaneInkWell *inkWell() const { return m_well; }
    OrvaneToolbarHoverState *hoverState() const { return m_hover; }
    bool isToolbarHovered() const;
    bool isEnabledForTaps() const { return bool(m_onTap); }

    void setTooltipText(const QString &text);
    QString tooltipText() const { return m_tooltip; }
    void setInsets(const QMarginsF &insets);
    QMarginsF insets() const { return m_insets; }
    // The insets in effect where the control sits now.
    QMarginsF effectivePadding() const;

    // The colours for the current state (the target of any animation).
    virtual QColor backgroundColor() const = 0;
    // A uniform 2 px border, none for no border.
    virtual std::optional<QColor> borderColor() const { return std::nullopt; }

    // Reads the window-bar placement again and relayouts.
    void syncLook();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    OrvaneToolbarControl(QWidget *child, QWidget *parent);

    // None disables the control: no taps, no hover, the forbidden cursor.
    void setTapAction(std::function<void()> onTap);
    // Width forced by the owner, none for the natural width.
    void setFixedControlWidth(std::optional<double> width);
    // The painted background colour (may lag the target while animating).
    virtual QColor paintedBackground() const { return backgroundColor(); }
    // The hover flag or the selection changed.
    virtual void lookChanged() { update(); }

    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void handleTap();
    void refreshWiring();

    QWidget *m_child;
    OrvaneInkWell *m_well;
    QWidget *m_box;
    QHBoxLayout *m_boxLayout;
    OrvaneToolbarHoverState *m_hover;
    std::function<void()> m_onTap;
    QMetaObject::Connection m_tapConnection;
    QString m_tooltip;
    QMarginsF m_insets;
    std::optional<double> m_width;
    bool m_inWindowBar = false;
};

} // namespace orvane
