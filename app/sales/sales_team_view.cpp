/*
 * Builds the sales manager's page from the state of two controllers and throws the widgets away
 * whenever that state changes. Changes of the controllers, the user search, the chosen month and
 * running saves all meet in scheduleRebuild, which queues one rebuild. The rebuild reads the
 * controllers afresh, so widgets hold no state that must survive, apart from the search, which
 * lives beside the content. Loads and saves run as spawned coroutines; code that touches the view
 * after a wait or from a stored callback checks a QPointer first.
 */
#include "app/sales/sales_team_view.h"

#include "app/account/controller_account.h"
#include "app/billing/billing_period.h"
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/platform/controller_navigator.h"
#include "app/sales/controller_sales.h"
#include "app/sales/sales_page_chrome.h"
#include "app/sales/sales_metrics_helper.h"
#include "app/sales/sales_month_filter_widget.h"
#include "app/sales/sales_section_panel.h"
#include "app/sales/sales_team_member_earnings_row.h"
#include "app/sales/sales_team_summary_panel.h"
#include "app/sales/sales_user_search.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dashboard_subview_toolbar.h"
#include "app/ui/orvane_scaffold_messenger.h"

#include <QComboBox>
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

// Makes the page's secondary text. Plain text matters because rep e-mails pass through here and
// must not be read as markup.
QLabel *teamMuted(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: rgba(213,210,208,0.6);"));
    return label;
}

} // namespace

// Controllers passed in replace those of the app container. They are kept as references, so they
// must outlive the view.
SalesTeamView::SalesTeamView(ControllerSales *sales, ControllerAccount *account, QWidget *parent)
    : QWidget(parent), m_sales(sales ? *sales : appContainer().read<ControllerSales>()),
      m_account(account ? *account : appContainer().read<ControllerAccount>())
{
    setObjectName(QStringLiteral("SalesTeamView"));
    SalesPageChrome::paintBackground(this);
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    // The search and m_outer must exist before the first rebuild, which uses both. The search is a
    // child of the view and not of m_content, so replacing the content leaves it alone.
    m_userSearch = new SalesUserSearch(m_sales, SalesUserSearch::Grant::salesRole, this);
    connect(m_userSearch, &SalesUserSearch::changed, this, &SalesTeamView::scheduleRebuild);
    connect(&m_sales, &ChangeNotifier::changed, this, &SalesTeamView::scheduleRebuild);
    connect(&m_account, &ChangeNotifier::changed, this, &SalesTeamView::scheduleRebuild);
    rebuild();
}

void SalesTeamView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again, and the flag limits the initial load
    // to the first. It is set before the deferred call, so a second show in between does not queue
    // another load.
    if (m_loaded)
        return;
    m_loaded = true;
    // The view may be gone by the time the callback runs, hence the guarded pointer.
    QPointer<SalesTeamView> self(this);
    afterFrame(this, [self] {
        if (self)
            spawn(self->_loadTeamIfNeeded(), QStringLiteral("SalesTeamView.load"));
    });
}

SalesMonthSelection SalesTeamView::_resolveMonth(const UserModel &user) const
{
    // The default is worked out on each call and not stored, so it follows the user's data until a
    // month is picked; from then on the pick wins.
    return m_selectedMonth ? *m_selectedMonth : SalesMetricsHelper::defaultMonthSelection(user);
}

// Requests the reps of the resolved month, or nothing when no user is signed in. The user and
// month are locals of the coroutine and stay valid while it waits. The view is not touched after
// the wait, so no guard is needed here, unlike in _setRepPercent.
QCoro::Task<void> SalesTeamView::_loadTeamIfNeeded()
{
    const std::optional<UserModel> user = m_account.user();
    if (!user)
        co_return;
    const std::optional<SalesMonthSelection> month = _resolveMonth(*user);
    co_await m_sales.loadTeamReps(month, false);
}

// Merges bursts of changes: the first call queues a rebuild and later calls return until it has
// run. Queuing also lets a combo box or button finish its own signal before its widget is
// replaced. With `this` as context, the call is dropped if the view is destroyed first.
void SalesTeamView::scheduleRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void SalesTeamView::showMessage(const QString &text) { SalesPageChrome::showSnackBar(this, text); }

QLineEdit *SalesTeamView::searchField() const { return m_userSearch->field(); }

void SalesTeamView::rebuild()
{
    // Cleared first, so a change reported while the page is being built queues another pass and is
    // not lost.
    m_rebuildQueued = false;
    if (m_content)
        m_content->deleteLater();
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    m_outer->addWidget(m_content, 1);
    const std::optional<UserModel> &signedIn = m_account.user();
    if (!signedIn) {
        auto *busy = new QLabel(QStringLiteral("…"), m_content);
        busy->setObjectName(QStringLiteral("OrvaneBusyMark"));
        busy->setAlignment(Qt::AlignCenter);
        column->addWidget(busy, 1);
        return;
    }
    QVBoxLayout *page = SalesPageChrome::addScrollingBody(this, m_content, column);
    // Widgets on the page need the scrolled widget as parent; it is reached through the layout
    // that addScrollingBody returns.
    QWidget *body = page->parentWidget();

    const SalesMonthSelection month = _resolveMonth(*signedIn);
    auto *title = new QLabel(QStringLiteral("Sales team"), body);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    page->addWidget(title);
    page->addWidget(teamMuted(QStringLiteral("Your earnings and each rep\u2019s commissions for the selected month."), body));
    if (m_sales.teamErrorMessage())
        SalesPageChrome::addErrorLine(page, *m_sales.teamErrorMessage());
    QPointer<SalesTeamView> self(this);
    page->addWidget(new SalesMonthFilterWidget(
        month, *signedIn,
        [self](SalesMonthSelection chosen) {
            if (!self)
                return;
            // The pick is stored before the load starts, so the queued rebuild and later ones
            // resolve to the new month whatever the load brings.
            self->m_selectedMonth = chosen;
            self->scheduleRebuild();
            const std::optional<SalesMonthSelection> asked = chosen;
            spawn(self->m_sales.loadTeamReps(asked, true), QStringLiteral("SalesTeamView.month"));
        },
        false, body));
    const auto &leader = m_sales.teamLeader();
    const auto &totals = m_sales.teamTotals();
    // The six amounts come from both records, so the card waits until both are there. The braces
    // fill Amounts by position: you earn, portfolio, override, reps, spend, combined.
    if (leader && totals) {
        page->addWidget(new SalesTeamSummaryPanel(
            SalesMetricsHelper::monthLabel(month),
            {leader->youEarnUsd, leader->personalCommissionUsd, leader->overrideCommissionUsd, totals->repsCommissionUsd,
             totals->teamVolumeUsd, totals->teamCommissionUsd},
            body));
    }
    page->addWidget(new SalesSectionPanel(
        QStringLiteral("Commission pool"),
        QStringLiteral("Each referred purchase pays up to 5% total. Set each rep\u2019s share; you keep the remainder on their sales."),
        teamMuted(QStringLiteral("Example: rep at 3% earns $3 on $100 referred spend; you earn $2 override on that sale."), body),
        body));
    page->addWidget(teamPanel(body));
    page->addStretch(1);
}

// Builds the members card: the search at the top, then either a progress bar or the rows. Rows are
// left out during a load, and the bar appears only if there was a leader or rep to show before; a
// first load shows just the search. The subtitle counts the held reps in both cases.
QWidget *SalesTeamView::teamPanel(QWidget *parent)
{
    const QList<SalesRepModel> &reps = m_sales.teamReps();
    const auto &leader = m_sales.teamLeader();
    auto *panelBody = new QWidget(parent);
    auto *column = new QVBoxLayout(panelBody);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_userSearch->addTo(column, panelBody);
    QPointer<SalesTeamView> self(this);
    const bool held = leader || !reps.isEmpty();
    if (m_sales.isLoadingTeam()) {
        if (held) {
            auto *bar = new QProgressBar(panelBody);
            bar->setObjectName(QStringLiteral("SalesTeamProgress"));
            // An equal minimum and maximum puts the bar into its busy animation, as the load
            // reports no progress.
            bar->setRange(0, 0);
            bar->setFixedHeight(2);
            bar->setTextVisible(false);
            column->addWidget(bar);
        }
    } else {
        auto *divider = new QFrame(panelBody);
        divider->setFrameShape(QFrame::HLine);
        column->addWidget(divider);
        // The leader's own line comes before the reps and has no rate menu. It shows personal
        // commission above personal volume.
        if (leader) {
            column->addWidget(new SalesTeamMemberEarningsRow(
                leader->displayName, leader->email + QStringLiteral(" · Your portfolio (5%)"),
                leader->personalCommissionUsd, leader->personalVolumeUsd, QStringLiteral("You"), panelBody));
        }
        for (const SalesRepModel &rep : reps) {
            auto *repBox = new QWidget(panelBody);
            repBox->setObjectName(QStringLiteral("SalesRepRow"));
            auto *repColumn = new QVBoxLayout(repBox);
            repColumn->setContentsMargins(0, 6, 0, 6);
            auto *head = new QHBoxLayout;
            auto *name = new QLabel(QStringLiteral("\u2605 ") + rep.displayName, repBox);
            name->setTextFormat(Qt::PlainText);
            head->addWidget(name, 1);
            // A running save marks just this rep and, further down, locks just this rep's menu, so
            // a second save for the same rep can't be started here while others stay editable.
            if (m_saving.contains(rep.uid))
                head->addWidget(new QLabel(QStringLiteral("…"), repBox));
            repColumn->addLayout(head);
            repColumn->addWidget(teamMuted(rep.email, repBox));
            // Keeps the menu index within its five entries: a stored 3 selects index 2, a stored 0
            // is shown as 1%, a stored 8 as 5%. The upper bound of 5 recurs in the menu loop and
            // in the texts about the pool and portfolio, so they have to change together.
            const int rate = std::clamp(rep.commissionPercent, 1, 5);
            const int kept = SalesMetricsHelper::managerOverridePercentForRep(rep.commissionPercent);
            auto *line = teamMuted(BillingConstantsHelper::formatUsd(rep.commissionUsd) + QStringLiteral(" commission · ") +
                                       BillingConstantsHelper::formatUsd(rep.purchaseVolumeUsd) +
                                       QStringLiteral(" spend · your override ") +
                                       BillingConstantsHelper::formatUsd(SalesMetricsHelper::managerOverrideCommissionOnRepVolume(
                                           rep.commissionPercent, rep.purchaseVolumeUsd)),
                                   repBox);
            line->setObjectName(QStringLiteral("SalesRepLine"));
            repColumn->addWidget(line);
            auto *rateRow = new QHBoxLayout;
            rateRow->addWidget(new QLabel(QStringLiteral("Rep rate"), repBox));
            auto *menu = new QComboBox(repBox);
            menu->setObjectName(QStringLiteral("SalesRepRate"));
            for (int p = 1; p <= 5; ++p)
                menu->addItem(QStringLiteral("%1%").arg(p), p);
            menu->setCurrentIndex(rate - 1);
            menu->setEnabled(!m_saving.contains(rep.uid));
            // Copied because `rep` refers into the controller's list, which may change before the
            // menu is used.
            const QString uid = rep.uid;
            // `activated` fires for a user's choice only, so setCurrentIndex above doesn't start a
            // save. Index 2 carries the value 3. An entry without data would give 0, which the
            // check below rejects.
            connect(menu, &QComboBox::activated, repBox, [self, menu, uid](int index) {
                const int chosen = menu->itemData(index).toInt();
                if (self && chosen >= 1)
                    spawn(self->_setRepPercent(uid, chosen), QStringLiteral("SalesTeamView.rate"));
            });
            rateRow->addWidget(menu);
            rateRow->addStretch(1);
            auto *keep = new QLabel(QStringLiteral("You keep %1%").arg(kept), repBox);
            keep->setObjectName(QStringLiteral("SalesRepKeep"));
            rateRow->addWidget(keep);
            repColumn->addLayout(rateRow);
            column->addWidget(repBox);
        }
    }
    // One rep reads "1 rep · you + reps", three read "3 reps · you + reps", and none turns the
    // subtitle into a hint to search.
    const int count = int(reps.size());
    const QString subtitle = count > 0 ? QStringLiteral("%1 rep%2 · you + reps").arg(count).arg(count == 1 ? "" : "s")
                                       : QStringLiteral("Search by email to grant the sales role");
    return new SalesSectionPanel(QStringLiteral("Team members"), subtitle, panelBody, parent);
}

// Saves a rep's share and keeps the uid in m_saving for that time. The uid is taken by value
// because the coroutine runs on after the menu that started it may have been replaced.
QCoro::Task<void> SalesTeamView::_setRepPercent(QString uid, int percent)
{
    QPointer<SalesTeamView> self(this);
    m_saving.insert(uid);
    scheduleRebuild();
    const std::optional<QString> failure = co_await m_sales.setRepCommissionPercent(uid, percent);
    if (!self)
        co_return;
    // Runs for success and failure alike, or the rep's menu would stay locked. The rebuild reads
    // the rate from the controller again, so after a failure the menu falls back to the rate held
    // there.
    m_saving.remove(uid);
    scheduleRebuild();
    if (failure)
        showMessage(*failure);
}

} // namespace orvane
