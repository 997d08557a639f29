/*
 * Shows the accounting page and rebuilds its whole content whenever the controller reports a
 * change or a period is chosen. The first show by a user allowed to see it starts the controller's
 * watch, and destruction cancels it. Changes pass through a queued call, so a burst of them costs
 * one rebuild. Each rebuild picks one of four pages: no access, loading, empty or the figures.
 * Only the chosen period, the started flag and the toolbar outlive a rebuild; the rest is made
 * again from the controller's data.
 */
#include "app/billing/accounting_view.h"

#include "app/billing/accounting_monthly_history_panel_widget.h"
#include "app/billing/accounting_overview_panel_widget.h"
#include "app/billing/accounting_page_parts.h"
#include "app/billing/accounting_period_filter_widget.h"
#include "app/billing/accounting_revenue_helper.h"
#include "app/billing/accounting_revenue_table_widget.h"
#include "app/billing/accounting_type_charts_panel_widget.h"
#include "app/billing/controller_accounting.h"
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/core/clock.h"
#include "app/platform/controller_navigator.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dashboard_subview_toolbar.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_option_chip.h"
#include "app/ui/orvane_skeleton.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane {

namespace {

// The icon font here has no "analytics" glyph; its bar-chart sibling stands in.
const QString accountingBadgeIcon = QStringLiteral("assessment");

// The centred column of a message the page shows instead of figures.
QWidget *accountingStateMessage(QWidget *parent, const QString &title, const QString &message, const QColor &tone)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("AccountingStateMessage"));
    auto *column = new QVBoxLayout(box);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(8);
    QLabel *icon = AccountingPageParts::badge(accountingBadgeIcon, tone, 48, box);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    // With an empty title no heading is made, so the column has no blank gap between the icon and
    // the message.
    if (!title.isEmpty()) {
        QLabel *heading = AccountingPageParts::text(title, box, rgba(OrvaneColors::text), 16, 700);
        heading->setAlignment(Qt::AlignCenter);
        column->addWidget(heading);
    }
    QLabel *line = AccountingPageParts::text(message, box, tone, 0, 400);
    line->setObjectName(QStringLiteral("AccountingStateText"));
    line->setAlignment(Qt::AlignCenter);
    column->addWidget(line);
    return box;
}

} // namespace

// Without a controller passed in, the container's own is used. It is held by reference and called
// again in the destructor, so it must outlive the view.
AccountingView::AccountingView(ControllerAccounting *accounting, QWidget *parent)
    : QWidget(parent), m_accounting(accounting ? *accounting : appContainer().read<ControllerAccounting>())
{
    setObjectName(QStringLiteral("AccountingView"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, rgba(OrvaneColors::baseSurface));
    setPalette(pal);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // The toolbar keeps this callback, so it holds a guarded pointer and does nothing once the
    // view is gone.
    QPointer<AccountingView> self(this);
    m_column->addWidget(new OrvaneDashboardSubviewToolbar([self] {
        if (self)
            appContainer().read<ControllerNavigator>().popView(self);
    }, nullptr, {}, this));
    connect(&m_accounting, &ChangeNotifier::changed, this, &AccountingView::scheduleRebuild);
    // Called directly, unlike later rebuilds, so the view already has content before it is first
    // shown.
    rebuild();
}

AccountingView::~AccountingView()
{
    // Closing the page stops its queries; what was loaded stays.
    if (m_started)
        m_accounting.cancelStream();
}

void AccountingView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget can be shown many times, but the watch starts once. For a user without access
    // m_started stays false, so the next show checks again.
    if (m_started || !ControllerAccounting::signedInUserSeesAccounting())
        return;
    // Set before the deferred call, so a second show arriving in between doesn't queue another
    // watch.
    m_started = true;
    QPointer<AccountingView> self(this);
    // The watch begins after a frame, by which time the view may have been destroyed; hence the
    // guarded pointer.
    afterFrame(this, [self] {
        if (self)
            self->m_accounting.watchAllTransactions();
    });
}

// Stores the period, asks the controller for its usage, and schedules a rebuild itself so that the
// new period appears even if the controller reports no change. If it does report one, both
// requests fold into one rebuild. The call comes from the period filter, which the rebuild
// replaces, so the rebuild has to wait until that callback has returned.
void AccountingView::choosePeriod(const AccountingPeriodSelection &period)
{
    m_chosenPeriod = period;
    m_accounting.watchUsageForPeriod(period);
    scheduleRebuild();
}

void AccountingView::scheduleRebuild()
{
    // Three changes before the event loop runs again lead to one rebuild, which reads the
    // controller's state at that later moment.
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    // With this view as the context object, Qt drops the queued call if the view is destroyed
    // first.
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

std::optional<AccountingPeriodScope> AccountingView::focusedPeriodChip() const
{
    // There is no filter when the last rebuild ended in a message or the loading skeleton.
    if (!m_periodFilter)
        return std::nullopt;
    for (const AccountingPeriodScope scope :
         {AccountingPeriodScope::month, AccountingPeriodScope::year, AccountingPeriodScope::allTime}) {
        if (OrvaneOptionChip *chip = m_periodFilter->chip(scope); chip && chip->inkWell()->hasFocus())
            return scope;
    }
    return std::nullopt;
}

void AccountingView::rebuild()
{
    // Cleared first, so a change reported while the page is being built queues a further rebuild
    // and is not lost.
    m_rebuildQueued = false;
    // The page is made again on every change, the chip a keyboard user is on
    // too: the focus goes to its new self, or it would drop out of the page.
    const std::optional<AccountingPeriodScope> focusedChip = focusedPeriodChip();
    // Only buildContent sets this again. The early returns below leave it null, which
    // focusedPeriodChip and the focus step at the end rely on.
    m_periodFilter = nullptr;
    // The old content is deleted once control returns to the event loop, and its child widgets go
    // with it.
    if (m_content)
        m_content->deleteLater();
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_content, 1);
    const QColor amber = QColor::fromRgba(AccountingPageParts::pageAmber);

    // Access is checked before everything else, so a user without it sees neither the skeleton nor
    // any figures.
    if (!ControllerAccounting::signedInUserSeesAccounting() || m_accounting.isAccessDenied()) {
        column->addWidget(accountingStateMessage(m_content, QString(), ControllerAccounting::staffOnlyMessage, amber), 1);
        return;
    }
    // Before the watch has started an empty ledger means nothing yet, so the skeleton is shown and
    // not the message about missing data.
    if (!m_started || m_accounting.isLoading()) {
        auto *skeleton = new OrvaneSkeletonList(6, 18, m_content);
        column->setContentsMargins(24, 24, 24, 24);
        column->addWidget(skeleton);
        column->addStretch(1);
        return;
    }
    // Both must be empty: subscriptions alone are enough to show the figures page.
    if (m_accounting.mergedLedger().isEmpty() && m_accounting.subscriptionsById().empty()) {
        // A failed read is not an empty ledger.
        const bool failed = m_accounting.creditsLoadFailed();
        column->addWidget(accountingStateMessage(
                              m_content, QStringLiteral("No ledger data yet"),
                              failed ? QStringLiteral("Could not load transactions.")
                                     : QStringLiteral("Transactions from Billings will appear here once activity is recorded."),
                              failed ? amber : rgba(OrvaneColors::mutedText)),
                          1);
        return;
    }
    auto *scroll = new QScrollArea(m_content);
    scroll->setObjectName(QStringLiteral("AccountingScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *holder = new QWidget(scroll);
    auto *centre = new QHBoxLayout(holder);
    centre->setContentsMargins(24, 24, 24, 24);
    auto *body = new QWidget(holder);
    // The holder follows the width of the scroll area, while the body stops growing at 1040 to
    // keep lines and charts readable on a wide window.
    body->setMaximumWidth(1040);
    auto *page = new QVBoxLayout(body);
    page->setSpacing(16);
    centre->addWidget(body, 1, Qt::AlignTop);
    scroll->setWidget(holder);
    column->addWidget(scroll, 1);
    buildContent(page, body);
    // Done last, as the new chip exists only after buildContent. The tab reason makes the focus
    // count as a keyboard move.
    if (focusedChip && m_periodFilter) {
        if (OrvaneOptionChip *chip = m_periodFilter->chip(*focusedChip))
            chip->inkWell()->setFocus(Qt::TabFocusReason);
    }
}

void AccountingView::buildContent(QVBoxLayout *page, QWidget *body)
{
    const QColor amber = QColor::fromRgba(AccountingPageParts::pageAmber);
    const QList<TokenTransactionRecord> &ledger = m_accounting.mergedLedger();
    // Read once, so the default period and the months and years on offer agree even if midnight
    // passes during the build.
    const QDateTime now = Clock::instance().now();
    // Until the user chooses, the default is worked out again on every rebuild and can move as the
    // ledger fills. A choice stays for the life of the view.
    const AccountingPeriodSelection period =
        m_chosenPeriod ? *m_chosenPeriod : AccountingRevenueHelper::defaultSelection(ledger, now);
    const QList<TokenTransactionRecord> inPeriod = AccountingRevenueHelper::filterTransactionsForPeriod(ledger, period);
    // Takes the whole ledger as well as the period's records. The charts, the table, the payment
    // count and the combined line all come from this one result.
    const QList<AccountingTypeSeries> series =
        AccountingRevenueHelper::buildTypeSeries(ledger, inPeriod, period, m_accounting.subscriptions());
    const double revenue = AccountingRevenueHelper::totalAttributedRevenue(inPeriod);
    const int payments = AccountingRevenueHelper::totalPaymentCountFromSeries(series);
    const QList<double> combined = AccountingRevenueHelper::combineRevenueSeries(series);
    // The combined line borrows the dates of the first series, which relies on the series sharing
    // the same points in time. The check is needed because first() must not be called on an empty
    // list.
    const QList<QDateTime> combinedDates = series.isEmpty() ? QList<QDateTime>() : series.first().dates;

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(AccountingPageParts::badge(accountingBadgeIcon, amber, 40, body));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(AccountingPageParts::text(QStringLiteral("Accounting"), body, rgba(OrvaneColors::text), 24, 700));
    titles->addWidget(AccountingPageParts::muted(QStringLiteral("Revenue & usage aligned with Billings activity types"), body));
    header->addLayout(titles, 1);
    page->addLayout(header);

    // Adds the line to the page at once, so the order of the calls is the order on screen. The
    // reference captures are fine as it is used only within this method.
    const auto amberLine = [&](const QString &text, const QString &name) {
        QLabel *line = AccountingPageParts::text(text, body, amber);
        line->setObjectName(name);
        line->setWordWrap(true);
        page->addWidget(line);
    };
    if (m_accounting.subscriptionsNotice())
        amberLine(*m_accounting.subscriptionsNotice(), QStringLiteral("AccountingSubscriptionsNotice"));
    // Reached when the load failed but there is still something to show; with nothing at all,
    // rebuild shows its own message instead.
    if (m_accounting.creditsLoadFailed())
        amberLine(QStringLiteral("Could not load transactions."), QStringLiteral("AccountingLoadFailed"));
    // Credits and usage are counted together: 2 unparsed credits and 1 unparsed usage document are
    // reported as 3.
    const int unparsed = m_accounting.unparsedCreditCount() + m_accounting.unparsedUsageCount();
    if (unparsed > 0)
        amberLine(QString::number(unparsed) +
                      QStringLiteral(" ledger document(s) could not be parsed and were excluded from totals."),
                  QStringLiteral("AccountingUnparsedLine"));

    QPointer<AccountingView> self(this);
    m_periodFilter = new AccountingPeriodFilterWidget(period, AccountingRevenueHelper::availableMonths(ledger, now),
                                                     AccountingRevenueHelper::availableYears(ledger, now),
                                                     [self](AccountingPeriodSelection chosen) {
                                                         if (self)
                                                             self->choosePeriod(chosen);
                                                     },
                                                     body);
    page->addWidget(m_periodFilter);
    // Every revenue row opens its month: no months, no revenue rows.
    const QList<MonthlyAccountingSummary> months = m_accounting.monthlySummaries();
    // The hint suggests a wider period, so it appears only for a single month, and only when the
    // history has months to turn to.
    if (!(revenue > 0) && !months.isEmpty() &&
        period.scope == AccountingPeriodScope::month) {
        QLabel *hint = AccountingPageParts::muted(QStringLiteral("No recognized payments in ") +
                                                      AccountingRevenueHelper::periodLabel(period) +
                                                      QStringLiteral(". Try the month of the charge, Year, or All time."),
                                                  body);
        hint->setObjectName(QStringLiteral("AccountingPeriodHint"));
        hint->setWordWrap(true);
        page->addWidget(hint);
    }
    page->addWidget(new AccountingOverviewPanelWidget(AccountingRevenueHelper::periodLabel(period), revenue, payments,
                                                      combined, combinedDates, body));
    page->addWidget(new AccountingTypeChartsPanelWidget(series, body));
    page->addWidget(new AccountingRevenueTableWidget(series, revenue, payments, body));
    // The history gets every monthly summary the controller gives, whatever period is chosen
    // above.
    page->addWidget(new AccountingMonthlyHistoryPanelWidget(months, body));
    // Takes up the spare height, so the panels stay together at the top.
    page->addStretch(1);
}

} // namespace orvane
