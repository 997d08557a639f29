/*
 * Builds the dashboard's toolbar row and the square icon buttons in it. The row creates its
 * buttons once; setState then only shows, hides or activates them, finding each by its label,
 * which makes the label a lookup key as well as a tooltip. A button repaints itself when its hover
 * or active state changes, and runs its callback on a left click or an accepted key.
 */
#include "app/project/dashboard/dashboard_header_actions_widget.h"

#include "app/platform/orvane_window_bar.h"
#include "app/project/dashboard/dashboard_glyph.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_toolbar_metrics.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace orvane {

DashboardToolbarIconButton::DashboardToolbarIconButton(const QString &label, const QString &icon,
                                                       std::function<void()> onPressed, Badge badge, QWidget *parent)
    : QWidget(parent), m_label(label), m_icon(icon), m_onPressed(std::move(onPressed)), m_badge(badge)
{
    // The object name follows the label, as in "dashboardToolbarUsers", so renaming a label also
    // changes what style sheets and findChild must look for.
    setObjectName(QStringLiteral("dashboardToolbar") + label);
    setToolTip(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button, but a mouse click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
    OrvaneFocusRing::track();
}

QSize DashboardToolbarIconButton::sizeHint() const
{
    // Widget sizes are whole pixels, so the control height is rounded to the nearest one: 27.5
    // becomes 28.
    const int side = int(std::lround(OrvaneToolbarMetrics::controlHeightOf(this)));
    return QSize(side, side);
}

void DashboardToolbarIconButton::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    update();
}

void DashboardToolbarIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (m_hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(rgba(OrvaneColors::hoverTint));
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 7, 7);
    }
    // Active wins over hovered, so a button with something pending keeps the accent colour under
    // the pointer; only the background tint then shows the hover.
    const QColor color = m_active    ? rgba(OrvaneColors::accent)
                         : m_hovered ? rgba(OrvaneColors::text)
                                     : rgba(OrvaneColors::mutedText);
    paintDashboardGlyph(painter, box, m_icon, 16, color);
    if (showsBadge()) {
        // A 7 px accent dot with a dark ring, 4 px in from the corner.
        const QRectF dot(box.right() - 4 - 7, box.top() + 4, 7, 7);
        painter.setPen(QPen(rgba(OrvaneColors::baseSurface), 1.5));
        painter.setBrush(rgba(OrvaneColors::accent));
        painter.drawEllipse(dot);
    }
    // Painted last so that neither the hover tint nor the badge covers the ring.
    OrvaneFocusRing::paintIfShown(this, painter, box, 7);
}

void DashboardToolbarIconButton::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    update();
}

void DashboardToolbarIconButton::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    update();
}

void DashboardToolbarIconButton::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void DashboardToolbarIconButton::mouseReleaseEvent(QMouseEvent *event)
{
    // The press must have started on this button with the left mouse button, and the release must
    // fall inside it; letting go elsewhere does nothing.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    // An action left empty in DashboardHeaderActions still gets its button, which then ignores
    // clicks.
    if (click && m_onPressed)
        m_onPressed();
}

void DashboardToolbarIconButton::keyPressEvent(QKeyEvent *event)
{
    if (!OrvaneFocusRing::pressOnKey(event, m_onPressed))
        QWidget::keyPressEvent(event);
}

DashboardHeaderActionsWidget::DashboardHeaderActionsWidget(DashboardHeaderActions actions, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DashboardHeaderActionsWidget"));
    using Badge = DashboardToolbarIconButton::Badge;
    // The buttons are children of this widget, so Qt deletes them and the list only refers to
    // them. List order is also the order on screen, left to right.
    m_buttons = {
        new DashboardToolbarIconButton(QStringLiteral("Notifications"), QStringLiteral("notifications_none"),
                                       actions.onNotifications, Badge::invitation, this),
        new DashboardToolbarIconButton(QStringLiteral("Users"), QStringLiteral("people_outline"), actions.onUsers,
                                       Badge::none, this),
        new DashboardToolbarIconButton(QStringLiteral("Sales"), QStringLiteral("handshake"), actions.onSales,
                                       Badge::none, this),
        new DashboardToolbarIconButton(QStringLiteral("Support"), QStringLiteral("support_agent"), actions.onSupport,
                                       Badge::supportUnread, this),
        new DashboardToolbarIconButton(QStringLiteral("Settings"), QStringLiteral("settings"), actions.onSettings,
                                       Badge::none, this),
    };
    auto *row = new QHBoxLayout(this);
    // With the window bar style active, paintEvent draws no rail, so the 4 px padding inside its
    // edges is dropped too.
    const bool inBar = OrvaneWindowBarStyle::isActive(this);
    row->setContentsMargins(inBar ? 0 : 4, 0, inBar ? 0 : 4, 0);
    row->setSpacing(2);
    for (DashboardToolbarIconButton *button : std::as_const(m_buttons))
        row->addWidget(button);
    // Starts as a plain member with nothing pending, so Users and Sales stay hidden until a call
    // passes a role that sees them.
    setState(UserRole::member, false, false);
}

// Admins and super admins see both Users and Sales, while sales and salesManager see Sales alone.
// These checks decide visibility only; they do not guard the callbacks.
bool DashboardHeaderActionsWidget::roleSeesUsers(UserRole role)
{
    return role == UserRole::admin || role == UserRole::superAdmin;
}

bool DashboardHeaderActionsWidget::roleSeesSales(UserRole role)
{
    return role == UserRole::sales || role == UserRole::salesManager || role == UserRole::admin
           || role == UserRole::superAdmin;
}

void DashboardHeaderActionsWidget::setState(UserRole role, bool hasPendingInvitation, bool supportHasUnread)
{
    // The labels here must match the constructor's letter for letter, since button() returns null
    // for an unknown one and the result is used directly.
    button(QStringLiteral("Users"))->setVisible(roleSeesUsers(role));
    button(QStringLiteral("Sales"))->setVisible(roleSeesSales(role));
    button(QStringLiteral("Notifications"))->setActive(hasPendingInvitation);
    button(QStringLiteral("Support"))->setActive(supportHasUnread);
}

QList<DashboardToolbarIconButton *> DashboardHeaderActionsWidget::visibleButtons() const
{
    QList<DashboardToolbarIconButton *> shown;
    for (DashboardToolbarIconButton *button : m_buttons) {
        // isHidden tells whether the button itself was hidden, so the list is right even before
        // the window is shown, when isVisible would be false for them all.
        if (!button->isHidden())
            shown.append(button);
    }
    return shown;
}

DashboardToolbarIconButton *DashboardHeaderActionsWidget::button(const QString &label) const
{
    for (DashboardToolbarIconButton *button : m_buttons) {
        if (button->label() == label)
            return button;
    }
    return nullptr;
}

void DashboardHeaderActionsWidget::paintEvent(QPaintEvent *)
{
    // Without the window bar style the row draws its own rounded, translucent rail behind the
    // buttons.
    if (OrvaneWindowBarStyle::isActive(this))
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(rgba(OrvaneColors::hairline), 1));
    painter.setBrush(withAlphaColor(OrvaneColors::raisedSurface, 0.6));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
}

} // namespace orvane
