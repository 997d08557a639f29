#pragma once

#include "app/account/user_role.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace orvane {

// A square toolbar button with a 16 px icon, its label as tooltip and an
// optional 7 px dot badge over its top-right corner.
class DashboardToolbarIconButton : public QWidget {
    Q_OBJECT
public:
    enum class Badge { none, invitation, supportUnread };

    DashboardToolbarIconButton(const QString &label, const QString &icon, std::function<void()> onPressed,
                               Badge badge = Badge::none, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    void setActive(bool active);
    bool isActive() const { return m_active; }
    // The badge shows while the button is active.
    bool showsBadge() const { return m_badge != Badge::none && m_active; }
    bool isHovered() const { return m_hovered; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_label;
    QString m_icon;
    std::function<void()> m_onPressed;
    Badge m_badge;
    bool m_active = false;
    bool m_hovered = false;
    bool m_pressed = false;
};

struct DashboardHeaderActions {
    std::function<void()> onNotifications;
    std::function<void()> onUsers;
    std::function<void()> onSales;
    std::function<void()> onSupport;
    std::function<void()> onSettings;
};

// The dashboard's toolbar rail: Notifications, Users, Sales, Support and
// Settings; Users and Sales only for the roles that have those screens.
class DashboardHeaderActionsWidget : public QWidget {
    Q_OBJECT
public:
    explicit DashboardHeaderActionsWidget(DashboardHeaderActions actions, QWidget *parent = nullptr);

    void setState(UserRole role, bool hasPendingInvitation, bool supportHasUnread);
    static bool roleSeesUsers(UserRole role);
    static bool roleSeesSales(UserRole role);
    // The shown buttons, left to right.
    QList<DashboardToolbarIconButton *> visibleButtons() const;
    DashboardToolbarIconButton *button(const QString &label) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<DashboardToolbarIconButton *> m_buttons;
};

} // namespace orvane
