/*
 * Fills a view with one card per running subscription, or with an empty state when there are none.
 * The constructor builds the fixed frame and hooks refresh() to the controller's changed signal;
 * the first show then asks the controller to start watching the current user. Each refresh() reads
 * the running list afresh and reconciles the widgets with it by subscription id, so a card stays
 * the same object while its data moves on. Outside refresh() itself, either m_list or m_empty is
 * set, not both.
 */
#include "app/billing/billing_subscriptions_view.h"

#include "app/billing/billing_empty_state_widget.h"
#include "app/billing/billing_subscription_card_widget.h"
#include "app/billing/billing_text_label.h"
#include "app/billing/controller_billing.h"
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/platform/controller_navigator.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dashboard_subview_toolbar.h"

#include <QFrame>
#include <QHash>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane {

namespace {

constexpr int kSubscriptionsColumnWidth = 720;

} // namespace

// A null controller falls back to the one in the app container. It is held by reference, so it
// must outlive the view.
BillingSubscriptionsView::BillingSubscriptionsView(ControllerBilling *billing, QWidget *parent)
    : QWidget(parent), m_billing(billing ? *billing : appContainer().read<ControllerBilling>())
{
    setObjectName(QStringLiteral("BillingSubscriptionsView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new OrvaneToolbarBackBar([this] { appContainer().read<ControllerNavigator>().popView(this); }, this));
    auto *centre = new QHBoxLayout;
    centre->setContentsMargins(24, 20, 24, 24);
    auto *column = new QWidget(this);
    column->setMaximumWidth(kSubscriptionsColumnWidth);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    stack->addWidget(billingTextLabel(QStringLiteral("Running subscriptions"), column, 20, 700, 0xFFF2F2F2));
    stack->addWidget(billingTextLabel(QStringLiteral("Cancel anytime \u2014 access continues until the end of the "
                                                     "billing period."),
                                      column, 12, 400, OrvaneColors::mutedText));
    stack->addSpacing(16);
    m_bodyHost = new QWidget(column);
    new QVBoxLayout(m_bodyHost);
    m_bodyHost->layout()->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(m_bodyHost, 1);
    centre->addWidget(column, 1);
    outer->addLayout(centre, 1);
    connect(&m_billing, &ChangeNotifier::changed, this, &BillingSubscriptionsView::refresh);
    // The signal reports later changes only, so the state at construction has to be drawn here.
    refresh();
}

void BillingSubscriptionsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A view can be hidden and shown many times; the flag keeps the watch request to the first
    // show.
    if (m_started)
        return;
    m_started = true;
    // The callback runs later, and the view may be gone by then; the QPointer is null in that case
    // and nothing happens.
    QPointer<BillingSubscriptionsView> self(this);
    afterFrame(this, [self] {
        if (self)
            self->m_billing.watchForCurrentUser();
    });
}

void BillingSubscriptionsView::refresh()
{
    const QList<SubscriptionModel> running = m_billing.activeSubscriptions();
    if (running.isEmpty()) {
        if (m_empty)
            return;
        if (m_list) {
            // deleteLater() waits for the event loop, so hiding first takes the old list off the
            // screen at once. The cards are descendants of the list and die with it, which is why
            // m_cards must be cleared too.
            m_list->hide();
            m_list->deleteLater();
            m_list = nullptr;
            m_cards.clear();
        }
        m_empty = new BillingEmptyStateWidget(
            QStringLiteral("autorenew"), QStringLiteral("No active subscriptions"),
            QStringLiteral("Hosting, storage, domains and support plans appear here once you subscribe."), m_bodyHost);
        m_bodyHost->layout()->addWidget(m_empty);
        return;
    }
    if (m_empty) {
        m_empty->hide();
        m_empty->deleteLater();
        m_empty = nullptr;
    }
    if (!m_list) {
        auto *area = new QScrollArea(m_bodyHost);
        area->setObjectName(QStringLiteral("billingSubscriptionsScroll"));
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *content = new QWidget;
        auto *cards = new QVBoxLayout(content);
        cards->setContentsMargins(0, 0, 0, 0);
        cards->setSpacing(12);
        // The trailing stretch keeps a few cards at the top; cards are inserted by index in front
        // of it.
        cards->addStretch(1);
        area->setWidget(content);
        m_bodyHost->layout()->addWidget(area);
        m_list = area;
    }
    auto *content = static_cast<QScrollArea *>(m_list)->widget();
    auto *cards = static_cast<QVBoxLayout *>(content->layout());
    // Cards are taken out of this map as their subscriptions turn up, so whatever is left at the
    // end has stopped running.
    QHash<QString, BillingSubscriptionCardWidget *> byId;
    for (BillingSubscriptionCardWidget *card : std::as_const(m_cards))
        byId.insert(card->subscription().id, card);
    QList<BillingSubscriptionCardWidget *> next;
    for (const SubscriptionModel &subscription : running) {
        BillingSubscriptionCardWidget *card = byId.take(subscription.id);
        if (!card)
            card = new BillingSubscriptionCardWidget(subscription, m_billing, content);
        else if (card->subscription().toMap() != subscription.toMap())
            card->setSubscription(subscription);
        // Reinserting at the running index makes the layout follow the list's order. With cards A,
        // B, C and a new list C, A, card C goes to 0 and A to 1, while B stays in byId and is
        // dropped below. For a new card the removal does nothing.
        cards->removeWidget(card);
        cards->insertWidget(int(next.size()), card);
        next.append(card);
    }
    for (BillingSubscriptionCardWidget *gone : std::as_const(byId)) {
        gone->hide();
        gone->deleteLater();
    }
    m_cards = next;
}

} // namespace orvane
