/*
 * Draws the administrators' sales page from the state of ControllerSales and ControllerAccount,
 * rebuilding its content widget whenever either one changes. The first show triggers one load of
 * the overview; after that, choosing a period or granting a manager loads it again. What must
 * outlive a rebuild (the search, the chosen period, the expanded managers) is held by the view,
 * while everything under m_content is thrown away and built anew. Changes go through
 * scheduleRebuild, which merges them into one queued rebuild.
 */
#include "app/sales/sales_admin_view.h"

#include "app/account/controller_account.h"
#include "app/billing/billing_period.h"
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/platform/controller_navigator.h"
#include "app/sales/controller_sales.h"
#include "app/sales/sales_page_chrome.h"
#include "app/sales/sales_metrics_helper.h"
#include "app/sales/sales_period_filter_widget.h"
#include "app/sales/sales_section_panel.h"
#include "app/sales/sales_team_member_earnings_row.h"
#include "app/sales/sales_team_summary_panel.h"
#include "app/sales/sales_user_search.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dashboard_subview_toolbar.h"
#include "app/ui/orvane_ring_button.h"
#include "app/ui/orvane_scaffold_messenger.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane {

namespace {

QLabel *adminMuted(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: rgba(213,210,208,0.6);"));
    return label;
}

// Decides only what this page draws. No signed-in user counts as not allowed, which also lets
// rebuild dereference the user after this test.
bool adminViewAllowed(const std::optional<UserModel> &user)
{
    return user && (user->userRole == UserRole::admin || user->userRole == UserRole::superAdmin);
}

} // namespace

// A null controller is replaced by the one from the app container. Both are kept as references, so
// they must outlive the view.
SalesAdminView::SalesAdminView(ControllerSales *sales, ControllerAccount *account, QWidget *parent)
    : QWidget(parent), m_sales(sales ? *sales : appContainer().read<ControllerSales>()),
      m_account(account ? *account : appContainer().read<ControllerAccount>())
{
    setObjectName(QStringLiteral("SalesAdminView"));
    SalesPageChrome::paintBackground(this);
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    // Created once here and not in rebuild, so the search object and its state survive when the
    // content is replaced.
    m_userSearch = new SalesUserSearch(m_sales, SalesUserSearch::Grant::salesManager, this);
    connect(m_userSearch, &SalesUserSearch::changed, this, &SalesAdminView::scheduleRebuild);
    // The controller leaves the reload to the page after a new manager.
    connect(m_userSearch, &SalesUserSearch::granted, this,
            [this] { spawn(_reload(), QStringLiteral("SalesAdminView.reload")); });
    connect(&m_sales, &ChangeNotifier::changed, this, &SalesAdminView::scheduleRebuild);
    connect(&m_account, &ChangeNotifier::changed, this, &SalesAdminView::scheduleRebuild);
    // Builds directly, so the view has content before its first show; the queued path serves later
    // changes.
    rebuild();
}

QString SalesAdminView::hitRoleEnd(const QString &roleText)
{
    return SalesUserSearch::hitRoleEnd(SalesUserSearch::Grant::salesManager, roleText);
}

QLineEdit *SalesAdminView::searchField() const { return m_userSearch->field(); }

void SalesAdminView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Showing the page again after it was hidden does not load again. The flag is set before the
    // callback is queued, so a second show in between cannot queue another load.
    if (m_loaded)
        return;
    m_loaded = true;
    // The view may be destroyed before the frame callback runs; the guarded pointer turns the
    // callback into a no-op then.
    QPointer<SalesAdminView> self(this);
    afterFrame(this, [self] {
        if (self)
            spawn(self->_reload(), QStringLiteral("SalesAdminView.reload"));
    });
}

// m_selected stays empty until the user picks a period. Until then the default is worked out from
// the user record on each call, so the load and the labels use the same rule.
SalesPeriodSelection SalesAdminView::_resolvePeriod(const UserModel &user) const
{
    return m_selected ? *m_selected : SalesMetricsHelper::defaultPeriodSelection(user);
}

QCoro::Task<void> SalesAdminView::_reload()
{
    const std::optional<UserModel> user = m_account.user();
    if (!user)
        co_return;
    const SalesPeriodSelection period = _resolvePeriod(*user);
    co_await m_sales.loadAdminOverview(period);
}

// Several changes in one turn of the event loop lead to one rebuild: the first queues it, the
// others see the flag and return. Queuing also lets a click handler inside the old content finish
// before that content is replaced.
void SalesAdminView::scheduleRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}


void SalesAdminView::rebuild()
{
    // Cleared before the work starts, so a change that arrives while the page is being built
    // queues another rebuild and is not lost.
    m_rebuildQueued = false;
    // deleteLater and not delete, because an event or signal of an old child widget may still be
    // in progress.
    if (m_content)
        m_content->deleteLater();
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    m_outer->addWidget(m_content, 1);
    const std::optional<UserModel> &signedIn = m_account.user();
    if (!adminViewAllowed(signedIn)) {
        auto *text = new QLabel(QStringLiteral("Not allowed"), m_content);
        text->setObjectName(QStringLiteral("SalesAdminNotAllowed"));
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text, 1);
        return;
    }
    // Widgets below are parented to the scrolled body, so they go away together with m_content.
    QVBoxLayout *page = SalesPageChrome::addScrollingBody(this, m_content, column);
    QWidget *body = page->parentWidget();

    const SalesPeriodSelection period = _resolvePeriod(*signedIn);
    const QString label = SalesMetricsHelper::periodLabel(period);
    auto *title = new QLabel(QStringLiteral("Sales organization"), body);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    page->addWidget(title);
    page->addWidget(adminMuted(QStringLiteral("Managers, their reps, and commissions for the selected period."), body));
    const std::optional<QString> &failure = m_sales.errorMessage();
    if (failure)
        SalesPageChrome::addErrorLine(page, *failure);
    // Totals exist only once the controller has them; until then the line is left out and no zero
    // amount is shown.
    if (m_sales.adminTotals()) {
        auto *total = new QLabel(QStringLiteral("Total commissions ") + label + QStringLiteral(": ") +
                                     BillingConstantsHelper::formatUsd(m_sales.adminTotals()->allCommissionUsd),
                                 body);
        total->setObjectName(QStringLiteral("SalesAdminTotal"));
        total->setStyleSheet(QStringLiteral("color: #FBB03A;"));
        page->addWidget(total);
    }
    QPointer<SalesAdminView> self(this);
    page->addWidget(new SalesPeriodFilterWidget(
        period, *signedIn,
        [self](SalesPeriodSelection chosen) {
            if (!self)
                return;
            // Stored before the load starts, so the rebuilds that follow, and any later _reload,
            // use the new period. The rebuild is requested here too, so the labels do not wait for
            // the load to report a change.
            self->m_selected = chosen;
            self->scheduleRebuild();
            spawn(self->m_sales.loadAdminOverview(chosen), QStringLiteral("SalesAdminView.period"));
        },
        true, false, body));

    auto *searchBody = new QWidget(body);
    auto *searchColumn = new QVBoxLayout(searchBody);
    searchColumn->setContentsMargins(0, 0, 0, 0);
    // Puts the long-lived search into the fresh column on each rebuild, which is why its input is
    // not tied to one content widget.
    m_userSearch->addTo(searchColumn, searchBody);
    page->addWidget(new SalesSectionPanel(QStringLiteral("Create sales manager"),
                                          QStringLiteral("Search by email \u2014 member accounts only"), searchBody, body));

    const QList<SalesAdminManagerRowModel> &managers = m_sales.adminManagers();
    const bool loading = m_sales.isLoadingAdminOverview();
    // A range of 0 to 0 makes Qt show a busy bar with no percentage, fitting a load whose progress
    // is unknown.
    if (loading && !managers.isEmpty()) {
        auto *bar = new QProgressBar(body);
        bar->setRange(0, 0);
        bar->setFixedHeight(2);
        bar->setTextVisible(false);
        page->addWidget(bar);
    } else if (!loading && managers.isEmpty() && !failure) {
        // Left out after a failure, because an empty list then says nothing about whether managers
        // exist; the error line stands above instead.
        page->addWidget(adminMuted(QStringLiteral("No sales managers yet."), body));
    } else if (!loading) {
        for (const SalesAdminManagerRowModel &manager : managers)
            page->addWidget(managerCard(manager, label, body));
    }
    page->addStretch(1);
}

// Builds one card anew on each rebuild. The body is added only for an expanded manager, so
// collapsed cards cost just their header.
QWidget *SalesAdminView::managerCard(const SalesAdminManagerRowModel &manager, const QString &periodLabel,
                                     QWidget *parent)
{
    auto *card = new QWidget(parent);
    card->setObjectName(QStringLiteral("SalesManagerCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    // The id selector limits the background to the card itself; without it the rule would reach
    // the child widgets as well.
    card->setStyleSheet(QStringLiteral("#SalesManagerCard { background: #242736; border-radius: 10px; }"));
    auto *column = new QVBoxLayout(card);
    const bool open = m_expanded.contains(manager.uid);
    auto *header = new OrvaneRingButton<QPushButton>(card);
    header->setText(manager.displayName + QStringLiteral("  ") + manager.email + QStringLiteral("\nTeam ") +
                    BillingConstantsHelper::formatUsd(manager.teamCommissionUsd) + QStringLiteral(" · Manager earns ") +
                    BillingConstantsHelper::formatUsd(manager.totalCommissionUsd) +
                    (open ? QStringLiteral("   \u25B2") : QStringLiteral("   \u25BC")));
    header->setObjectName(QStringLiteral("SalesManagerHeader"));
    header->setFlat(true);
    header->setStyleSheet(QStringLiteral("text-align: left; padding: 8px;"));
    QPointer<SalesAdminView> self(this);
    // Copied for the click handler, since the manager reference belongs to a list that the next
    // load may replace.
    const QString uid = manager.uid;
    connect(header, &QPushButton::clicked, card, [self, uid] {
        if (!self)
            return;
        // remove returns true if the id was in the set, so one call both collapses an open card
        // and tells when to open a closed one. Keyed by id, the open state holds through rebuilds,
        // even if the managers change order.
        if (!self->m_expanded.remove(uid))
            self->m_expanded.insert(uid);
        self->scheduleRebuild();
    });
    column->addWidget(header);
    if (!open)
        return card;
    auto *divider = new QFrame(card);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    // The six amounts are matched by position and share one kind of value, so a swapped pair would
    // compile and show wrong figures. Keep this order in step with the panel's.
    column->addWidget(new SalesTeamSummaryPanel(periodLabel,
                                                {manager.totalCommissionUsd, manager.personalCommissionUsd,
                                                 manager.teamOverrideCommissionUsd, manager.repsCommissionUsd,
                                                 manager.teamVolumeUsd, manager.teamCommissionUsd},
                                                card));
    auto *heading = new QLabel(QStringLiteral("Team members"), card);
    heading->setStyleSheet(QStringLiteral("font-weight: 600;"));
    column->addWidget(heading);
    // The manager's own portfolio comes first as a row of its own, with personal figures and a
    // "Manager" tag; the rep rows pass no tag.
    column->addWidget(new SalesTeamMemberEarningsRow(manager.displayName, manager.email + QStringLiteral(" · Manager portfolio"),
                                                     manager.personalCommissionUsd, manager.personalVolumeUsd,
                                                     QStringLiteral("Manager"), card));
    for (const SalesAdminRepRowModel &rep : manager.reps) {
        // arg applies to the literal alone, before the address is joined, so a percent sequence
        // inside an address is not replaced. A percent of 10 gives " · 10%".
        column->addWidget(new SalesTeamMemberEarningsRow(
            rep.displayName, rep.email + QStringLiteral(" · %1%").arg(rep.commissionPercent), rep.commissionUsd,
            rep.purchaseVolumeUsd, std::nullopt, card));
    }
    if (manager.reps.isEmpty())
        column->addWidget(adminMuted(QStringLiteral("No sales reps under this manager"), card));
    return card;
}

} // namespace orvane
