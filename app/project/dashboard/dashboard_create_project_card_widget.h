#pragma once

#include "app/ui/orvane_animation_controller.h"

#include <QWidget>

#include <functional>

namespace orvane {

// The first tile of the dashboard grid: a plus sign and "New project". Enter
// or Space opens it from the keyboard, which shows the focus ring.
class DashboardCreateProjectCardWidget : public QWidget {
    Q_OBJECT
public:
    explicit DashboardCreateProjectCardWidget(std::function<void()> onTap, QWidget *parent = nullptr);

    bool isHovered() const { return m_isHovered; }
    QSize sizeHint() const override { return QSize(240, 292); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void()> m_onTap;
    bool m_isHovered = false;
    bool m_pressed = false;
    OrvaneAnimationController m_hover{this, 200};
};

} // namespace orvane
