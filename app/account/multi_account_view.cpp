/*
 * Builds a full-window notice with a badge, a title, a body and one button, all in a fixed-width
 * card centred by a stretch above and below it. The constructor creates the widgets once, and
 * resizeEvent() then sets the fonts and the three gap heights from the current size. Tapping the
 * button asks ControllerNavigator to go to the first view.
 */
#include "app/account/multi_account_view.h"

#include "app/account/account_entrance.h"
#include "app/account/account_screen_text.h"
#include "app/account/sign_in_button_widget.h"
#include "app/core/app_container.h"
#include "app/platform/controller_navigator.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/theme_values.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace orvane {

MultiAccountView::MultiAccountView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MultiAccountView"));
    auto *outer = new QVBoxLayout(this);
    outer->addStretch(1);
    auto *card = new QWidget(this);
    card->setFixedWidth(440);
    auto *column = new QVBoxLayout(card);
    column->setSpacing(0);
    m_badge = new QLabel(card);
    m_badge->setFixedSize(64, 64);
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setPixmap(OrvaneIcons::pixmap(QStringLiteral("devices"), 30, rgba(OrvaneColors::accent), devicePixelRatioF()));
    // The radius is half of the fixed 64 pixel side, which makes the square label a circle.
    m_badge->setStyleSheet(QStringLiteral("background: rgba(242, 102, 35, 36); border-radius: 32px;"));
    column->addWidget(m_badge, 0, Qt::AlignHCenter);
    // The gap widgets are empty spacers; their heights are set in resizeEvent().
    m_gapBadge = new QWidget(card);
    column->addWidget(m_gapBadge);
    m_title = accountScreenLabel(kTitle, card, OrvaneColors::text, Qt::AlignHCenter, true);
    column->addWidget(m_title);
    m_gapTitle = new QWidget(card);
    column->addWidget(m_gapTitle);
    m_body = accountScreenLabel(kBody, card, OrvaneColors::mutedText, Qt::AlignHCenter, true);
    column->addWidget(m_body);
    m_gapBody = new QWidget(card);
    column->addWidget(m_gapBody);
    // The callback holds a guarded pointer, so a tap handled after the view is gone does nothing
    // instead of using a dead object.
    QPointer<MultiAccountView> self(this);
    m_tryAgain = new SignInButtonWidget(QStringLiteral("Try Again"), QStringLiteral("refresh"), [self] {
        if (self)
            appContainer().read<ControllerNavigator>().goToFirstView(self);
    });
    column->addWidget(m_tryAgain);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    fadeInAccountWidget(card, 0, 500);
}

void MultiAccountView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const double h = height();
    // Gaps follow the view's height: at 1000 pixels they are 28, 12 and 40.
    m_gapBadge->setFixedHeight(int(std::lround(h * 0.028)));
    m_gapTitle->setFixedHeight(int(std::lround(h * 0.012)));
    m_gapBody->setFixedHeight(int(std::lround(h * 0.04)));
    m_title->setFont(orvaneFont(CustomTextSize::size24(this), 700));
    m_body->setFont(orvaneFont(CustomTextSize::size14(this)));
}

void MultiAccountView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), rgba(OrvaneColors::baseSurface));
}

} // namespace orvane
