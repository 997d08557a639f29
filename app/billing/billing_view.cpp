/*
 * Builds the billing page as a toolbar over one centred column with the wallet banner and the
 * activity panel. The two controllers are passed in or read from the app container and held by
 * reference, not owned. Account changes update the banner's balance and the accounting button,
 * while the activity panel follows the billing controller by itself. The first show starts the
 * controller's watching, and destruction queues the end of its streams.
 */
#include "app/billing/billing_view.h"

#include "app/account/controller_account.h"
#include "app/billing/billing_icon_tile.h"
#include "app/billing/billing_plans_dialog_widget.h"
#include "app/billing/billing_text_label.h"
#include "app/billing/billing_transactions_body.h"
#include "app/billing/billing_wallet_banner_widget.h"
#include "app/billing/controller_accounting.h"
#include "app/billing/controller_billing.h"
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/platform/controller_navigator.h"
#include "app/remote/services.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dashboard_subview_toolbar.h"
#include "app/ui/theme_helper.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {

namespace {

constexpr int kBillingColumnWidth = 1040;

QWidget *billingPageHeader()
{
    // Made without a parent; adding it to the column's layout gives it one, and with that an
    // owner.
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    QLabel *tile = billingIconTile(QStringLiteral("account_balance_wallet"), 40, 20, rgba(0xFFFBB03A),
                                   withAlphaColor(0xFFFBB03A, 0.12), 10, header);
    row->addWidget(tile);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(billingTextLabel(QStringLiteral("Billings"), header, 20, 700, 0xFFF2F2F2));
    titles->addWidget(
        billingTextLabel(QStringLiteral("Subscriptions, purchases & activity"), header, 12, 400, OrvaneColors::mutedText));
    row->addLayout(titles, 1);
    return header;
}

QWidget *billingActivitySectionHeader()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(2, 0, 0, 0);
    row->setSpacing(10);
    // Both labels sit on the baseline, so the larger title and the smaller hint read as one line
    // of text.
    row->addWidget(billingTextLabel(QStringLiteral("Activity"), header, 15, 700, 0xFFF2F2F2), 0, Qt::AlignBaseline);
    row->addWidget(billingTextLabel(QStringLiteral("Filter by type"), header, 12, 400, OrvaneColors::mutedText), 1,
                   Qt::AlignBaseline);
    return header;
}

} // namespace

BillingView::BillingView(ControllerBilling *billing, ControllerAccount *account, QWidget *parent)
    : QWidget(parent), m_billing(billing ? *billing : appContainer().read<ControllerBilling>()),
      m_account(account ? *account : appContainer().read<ControllerAccount>())
{
    setObjectName(QStringLiteral("BillingView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    QList<QWidget *> actions;
    m_accounting = new OrvaneButton(QStringLiteral("Accounting"), ThemeHelper::orvaneOutlinedButtonStyle(), this);
    m_accounting->setObjectName(QStringLiteral("BillingAccountingButton"));
    m_accounting->setIconName(QStringLiteral("analytics"));
    // The navigator is read at the click, so building the page does not need it.
    connect(m_accounting, &QAbstractButton::clicked, this,
            [this] { appContainer().read<ControllerNavigator>().goToAccountingView(this); });
    actions.append(m_accounting);
    m_subscriptions =
        new OrvaneButton(QStringLiteral("Active subscriptions"), ThemeHelper::orvaneOutlinedButtonStyle(), this);
    m_subscriptions->setObjectName(QStringLiteral("BillingSubscriptionsButton"));
    m_subscriptions->setIconName(QStringLiteral("autorenew"));
    connect(m_subscriptions, &QAbstractButton::clicked, this,
            [this] { appContainer().read<ControllerNavigator>().goToBillingSubscriptionsView(this); });
    actions.append(m_subscriptions);
    outer->addWidget(new OrvaneDashboardSubviewToolbar(
        [this] { appContainer().read<ControllerNavigator>().popView(this); }, nullptr, actions, this));

    auto *centre = new QHBoxLayout;
    centre->setContentsMargins(24, 20, 24, 24);
    auto *column = new QWidget(this);
    // A cap and not a fixed width: in a narrow window the column shrinks with it.
    column->setMaximumWidth(kBillingColumnWidth);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(billingPageHeader());
    stack->addSpacing(18);
    // Guards the buy callback against a page that is gone. The dialog gets a guarded pointer too,
    // since the spawned task can still be running when the page is deleted.
    QPointer<BillingView> self(this);
    // The balance of 0 lasts only until refreshAccount runs at the end of this constructor.
    m_banner = new BillingWalletBannerWidget(0, [self] {
        if (self)
            spawn(showBillingPlansDialog(QPointer<QWidget>(self.data())), QStringLiteral("BillingView.buyTokens"));
    });
    stack->addWidget(m_banner);
    // Without a payment back end "Buy tokens" can only say so: say it here
    // too, before the user picks an amount.
    if (!Services::isAnswered(QStringLiteral("createTokenCheckout"))) {
        stack->addSpacing(8);
        m_paymentsNotice = billingTextLabel(Services::paymentsNotConfiguredText, column, 12, 400, OrvaneColors::mutedText);
        m_paymentsNotice->setObjectName(QStringLiteral("billingPaymentsNotice"));
        stack->addWidget(m_paymentsNotice);
    }
    stack->addSpacing(22);
    stack->addWidget(billingActivitySectionHeader());
    stack->addSpacing(10);
    m_body = new BillingTransactionsBody(m_billing, column);
    // The one stretched item of the column, so spare height goes to the activity panel and the
    // parts above keep theirs.
    stack->addWidget(m_body, 1);
    // Without an alignment Qt centres a widget that may not fill its space, so width beyond the
    // 1040 is split between both sides.
    centre->addWidget(column, 1);
    outer->addLayout(centre, 1);

    connect(&m_account, &ChangeNotifier::changed, this, &BillingView::refreshAccount);
    // Shows the user already loaded, for whom no change signal may follow. It uses m_banner and
    // m_accounting without a null check, so both must exist before this call and the connection
    // above.
    refreshAccount();
}

BillingView::~BillingView()
{
    // Once the current handler has finished: the page's subscription stream
    // goes with it.
    QPointer<ControllerBilling> billing(&m_billing);
    // The application is the context because a queued call dies with its receiver, and this page
    // is being destroyed. The lambda holds the controller by guarded pointer and not through
    // m_billing, since the page no longer exists when it runs and the controller may be gone as
    // well.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [billing] {
            if (billing)
                billing->cancelStreams();
        },
        Qt::QueuedConnection);
}

void BillingView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events come again after each hiding; the flag keeps the start of the watching to the
    // first one.
    if (m_started)
        return;
    m_started = true;
    QPointer<BillingView> self(this);
    // Runs later than this handler, so the page may have been deleted in between and is checked
    // again.
    afterFrame(this, [self] {
        if (self)
            self->m_billing.watchForCurrentUser();
    });
}

void BillingView::refreshAccount()
{
    const std::optional<UserModel> &user = m_account.user();
    // Without a user the balance falls back to 0, so a previous user's figure does not stay on
    // screen.
    m_banner->setTokenBalance(user ? user->tokenBalance : 0);
    // Gets the optional itself, so the case without a user is decided there too.
    m_accounting->setVisible(ControllerAccounting::userSeesAccounting(user));
}

} // namespace orvane
