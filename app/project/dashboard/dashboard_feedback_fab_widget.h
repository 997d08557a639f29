#pragma once

#include "app/ui/orvane_animation_controller.h"

#include <QWidget>

#include <functional>

namespace orvane {

// The floating feedback pill at the bottom right: the left part opens the
// feedback board, the close icon dismisses the pill for the session.
class DashboardFeedbackFabWidget : public QWidget {
    Q_OBJECT
public:
    static inline const QString kText = QStringLiteral("Your Feedback matters!");

    DashboardFeedbackFabWidget(std::function<void()> onOpen, std::function<void()> onDismiss,
                               QWidget *parent = nullptr);

    void setHasUnread(bool unread);
    bool hasUnread() const { return m_unread; }
    bool isHovered() const { return m_hovered; }
    QWidget *openPart() const { return m_open; }
    QWidget *closePart() const { return m_close; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_unread = false;
    bool m_hovered = false;
    OrvaneAnimationController m_hover{this, 160};
    QWidget *m_open;
    QWidget *m_close;
};

} // namespace orvane
