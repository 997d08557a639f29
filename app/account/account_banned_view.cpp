/*
 * Shows a centred notice whose one action is signing out. The constructor builds the widget tree
 * and ties the button to the account controller; the two labels get their fonts in resizeEvent(),
 * and paintEvent() lays the background beneath the children. The view keeps no account state and
 * does not navigate by itself after the sign-out.
 */
#include "app/account/account_banned_view.h"

#include "app/account/account_screen_text.h"
#include "app/account/controller_account.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/platform/navigator_pop_guard.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/theme_helper.h"
#include "app/ui/theme_values.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace orvane {

AccountBannedView::AccountBannedView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AccountBannedView"));
    new NavigatorPopGuard(this, [] { return false; });
    auto *outer = new QVBoxLayout(this);
    // Equal stretches here and after the column keep it vertically centred.
    outer->addStretch(1);
    auto *column = new QWidget(this);
    column->setMaximumWidth(420);
    auto *layout = new QVBoxLayout(column);
    layout->setSpacing(0);
    auto *mark = new QLabel(column);
    mark->setFixedSize(48, 48);
    mark->setAlignment(Qt::AlignCenter);
    mark->setPixmap(OrvaneIcons::pixmap(QStringLiteral("block"), 26, rgba(OrvaneColors::red), devicePixelRatioF()));
    // The alpha counts out of 255, so 36 gives a tint of about 14 %.
    mark->setStyleSheet(QStringLiteral("background: rgba(239, 68, 68, 36); border-radius: 12px;"));
    layout->addWidget(mark, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    m_title = accountScreenLabel(kTitle, column, OrvaneColors::text, Qt::AlignHCenter, true);
    layout->addWidget(m_title);
    layout->addSpacing(8);
    m_body = accountScreenLabel(kBody, column, OrvaneColors::mutedText, Qt::AlignHCenter, true);
    layout->addWidget(m_body);
    layout->addSpacing(24);
    m_signOut = new OrvaneButton(QStringLiteral("Sign out"), ThemeHelper::orvaneFilledButtonStyle(), column);
    // The lambda captures nothing, so the sign-out does not depend on a view that may be gone
    // before it ends.
    connect(m_signOut, &QAbstractButton::clicked, this,
            [] { spawn(appContainer().read<ControllerAccount>().signOut(), QStringLiteral("AccountBannedView.signOut")); });
    layout->addWidget(m_signOut, 0, Qt::AlignHCenter);
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch(1);
}

void AccountBannedView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The sizes are worked out from the widget, so a resize sets them again. Qt delivers a first
    // resize event before the view is shown, so the labels do not appear in the default font.
    m_title->setFont(orvaneFont(CustomTextSize::size20(this), 700));
    m_body->setFont(orvaneFont(CustomTextSize::size13(this)));
}

void AccountBannedView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), rgba(OrvaneColors::baseSurface));
}

} // namespace orvane
