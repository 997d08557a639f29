/*
 * Builds the signed-in user's earnings page: the figures of a period, the referral code panel and,
 * by role, links to further sales pages. As on the team page, a change in either controller queues
 * one rebuild that replaces the whole content, and the chosen period is kept in the view. The
 * first show starts the bootstrap of the sales controller. The panels get plain inputs plus
 * callbacks, and those callbacks lead back to rotate, openReferrals or a new rebuild. The
 * referrals dialog is a free function that works on its own copy of the members.
 */
#include "app/sales/sales_view.h"

#include "app/account/controller_account.h"
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/platform/controller_navigator.h"
#include "app/sales/controller_sales.h"
#include "app/sales/sales_page_chrome.h"
#include "app/sales/sales_insights_helper.h"
#include "app/sales/sales_metrics_helper.h"
#include "app/sales/sales_nav_shortcuts_widget.h"
#include "app/sales/sales_overview_panel_widget.h"
#include "app/sales/sales_period_filter_widget.h"
#include "app/sales/sales_referral_panel_widget.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dashboard_subview_toolbar.h"
#include "app/ui/orvane_dialog_shell.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/ui/orvane_shimmer.h"
#include "app/ui/orvane_skeleton.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane {

namespace {

bool salesIsAdministrator(UserRole role) { return role == UserRole::admin || role == UserRole::superAdmin; }

// Takes the first letters of the first two words: "first middle last" gives "FM", "admin" gives
// "A". A blank name still splits into one empty part, so the test for an empty first part is what
// yields "?".
QString salesMemberInitials(const QString &name)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList parts = name.trimmed().split(blanks);
    if (parts.isEmpty() || parts.first().isEmpty())
        return QStringLiteral("?");
    if (parts.size() == 1)
        return parts.first().left(1).toUpper();
    return (parts.at(0).left(1) + parts.at(1).left(1)).toUpper();
}

} // namespace

// Controllers passed in take the place of those in the container; both are held by reference and
// must outlive the view. m_body has to be set before the first rebuild, which adds the content to
// it.
SalesView::SalesView(ControllerSales *sales, ControllerAccount *account, QWidget *parent)
    : QWidget(parent), m_sales(sales ? *sales : appContainer().read<ControllerSales>()),
      m_account(account ? *account : appContainer().read<ControllerAccount>())
{
    setObjectName(QStringLiteral("SalesView"));
    SalesPageChrome::paintBackground(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_body = outer;
    connect(&m_sales, &ChangeNotifier::changed, this, &SalesView::scheduleRebuild);
    connect(&m_account, &ChangeNotifier::changed, this, &SalesView::scheduleRebuild);
    rebuild();
}

void SalesView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Later show events stop here, so hiding and showing the page again does not repeat the
    // bootstrap.
    if (m_bootstrapped)
        return;
    m_bootstrapped = true;
    QPointer<SalesView> self(this);
    afterFrame(this, [self] {
        // The user is read when the callback runs, so a sign-in between the show event and this
        // point is still picked up.
        if (self)
            spawn(self->m_sales.bootstrapForUser(self->m_account.user()), QStringLiteral("SalesView.bootstrap"));
    });
}

// Many changes in one turn of the event loop lead to a single rebuild. The delay also matters for
// the period filter: its callback ends up here, and an immediate rebuild would replace the filter
// while it is still in its own handler.
void SalesView::scheduleRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void SalesView::showMessage(const QString &text) { SalesPageChrome::showSnackBar(this, text); }

void SalesView::rebuild()
{
    // Reset before building, so that a change arriving during the build can queue the next pass.
    m_rebuildQueued = false;
    if (m_content)
        m_content->deleteLater();
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_body->addWidget(m_content, 1);
    const std::optional<UserModel> &signedIn = m_account.user();
    // Without a user there are no figures to compute, so placeholder rows stand in until the
    // account controller reports a change.
    if (!signedIn) {
        column->addWidget(new OrvaneSkeletonList(6, 18, m_content));
        return;
    }
    const UserModel &user = *signedIn;
    // A missing code and one of blanks both become empty. The busy mark, the copy action and the
    // insights below all go by this trimmed value.
    const QString code = user.referralCode.value_or(QString()).trimmed();
    // The mark covers the page only while there is no code to show. A user who already has one
    // sees the full page during the bootstrap.
    if (m_sales.isBootstrappingCode() && code.isEmpty()) {
        auto *busy = new QLabel(QStringLiteral("…"), m_content);
        busy->setObjectName(QStringLiteral("OrvaneBusyMark"));
        busy->setAlignment(Qt::AlignCenter);
        column->addWidget(busy, 1);
        return;
    }
    // The default period is not written to _selection, so it is worked out again from the user's
    // current data until a period is chosen.
    const SalesPeriodSelection period = _selection ? *_selection : SalesMetricsHelper::defaultPeriodSelection(user);
    QVBoxLayout *page = SalesPageChrome::addScrollingBody(this, m_content, column);
    QWidget *body = page->parentWidget();

    auto *title = new QLabel(QStringLiteral("Earnings"), body);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    page->addWidget(title);
    page->addWidget(new QLabel(QStringLiteral("Commission on token PAYG and AI from your referral portfolio."), body));
    if (m_sales.errorMessage())
        SalesPageChrome::addErrorLine(page, *m_sales.errorMessage());

    QPointer<SalesView> self(this);
    // One callback for two places: the overview panel and, if there is a secondary insight, the
    // referral panel.
    const auto openList = [self] {
        if (self)
            spawn(self->openReferrals(), QStringLiteral("SalesView.referrals"));
    };
    const QList<SalesDailyCommissionPoint> series = SalesMetricsHelper::periodTotalCommissionSeries(period, user);
    SalesOverviewPanelWidget::Inputs overview;
    overview.periodLabel = SalesMetricsHelper::periodLabel(period);
    overview.estimatedEarningsUsd = SalesMetricsHelper::periodTotalCommissionUsd(period, user);
    overview.qualifyingSpendUsd = SalesMetricsHelper::periodPurchaseVolumeUsd(period, user);
    overview.memberCount = user.portfolioMemberCount;
    overview.openReferrals = openList;
    // Values and times go into two lists that belong together by index, so both must be appended
    // in the same step.
    for (const SalesDailyCommissionPoint &point : series) {
        overview.chartValues.append(point.amountUsd);
        overview.chartTimes.append(point.day);
    }
    overview.hasDailyBreakdown = SalesMetricsHelper::periodHasDailyBreakdown(period, user);
    overview.rateLabel = SalesMetricsHelper::personalCommissionRateLabel(user);
    const double personal = SalesMetricsHelper::periodPersonalCommissionUsd(period, user);
    const double override = SalesMetricsHelper::periodTeamOverrideCommissionUsd(period, user);
    // The override is passed on only if it is positive and the personal part is less than the
    // total. With 30 personal, 20 override and 50 in total it is set; with 50 personal out of 50
    // the field keeps its default.
    if (override > 0 && personal < overview.estimatedEarningsUsd)
        overview.teamOverrideUsd = override;
    overview.isYear = period.isYear();
    // Created without a parent and handed over inside the inputs. Its callback stores the period
    // and rebuilds; unlike the month filter of the team page, it starts no load, as the figures
    // are computed from the user already held.
    overview.periodFilter = new SalesPeriodFilterWidget(
        period, user,
        [self](SalesPeriodSelection chosen) {
            if (!self)
                return;
            self->_selection = chosen;
            self->scheduleRebuild();
        },
        salesIsAdministrator(user.userRole), true);
    overview.earningsDelta = SalesMetricsHelper::periodCommissionDelta(period, user);
    overview.spendDelta = SalesMetricsHelper::periodVolumeDelta(period, user);
    page->addWidget(new SalesOverviewPanelWidget(overview, body));

    const SalesInsightsSnapshot insights = SalesInsightsHelper::snapshotFor(code, period, user);
    SalesReferralPanelWidget::Inputs referral;
    referral.code = code;
    referral.expiresAt = user.referralCodeExpiresAt;
    referral.isRotating = m_sales.isRotatingCode();
    if (!code.isEmpty()) {
        // Holds its own copy of the code, so the clipboard gets the code this panel displays. Only
        // the message needs the view, which is why the check comes after the copy.
        referral.onCopy = [self, code] {
            QGuiApplication::clipboard()->setText(code);
            if (self)
                self->showMessage(QStringLiteral("Code copied — send it when someone signs up"));
        };
    }
    // During a rotation the callback stays empty, which keeps a second rotation from being started
    // from this panel.
    if (!m_sales.isRotatingCode()) {
        referral.onRotate = [self] {
            if (self)
                spawn(self->rotate(), QStringLiteral("SalesView.rotate"));
        };
    }
    referral.primaryInsight = insights.primary;
    referral.secondaryInsight = insights.secondary;
    if (insights.secondary)
        referral.onViewReferrals = openList;
    page->addWidget(new SalesReferralPanelWidget(referral, body));

    QList<SalesNavShortcutItem> shortcuts;
    const UserRole role = user.userRole;
    // A sales manager gets the team link, an administrator gets this one and the organization
    // link, and other roles get none. The navigator is fetched on the click, not while building.
    if (role == UserRole::salesManager || salesIsAdministrator(role)) {
        shortcuts.append({QStringLiteral("Sales team & splits"), QStringLiteral("Onboard reps and set commission split"),
                          QStringLiteral("groups"), [self] {
                              if (self)
                                  appContainer().read<ControllerNavigator>().goToSalesTeamView(self);
                          }});
    }
    if (salesIsAdministrator(role)) {
        shortcuts.append({QStringLiteral("Sales organization"), QStringLiteral("Managers, teams, and company totals"),
                          QStringLiteral("corporate_fare"), [self] {
                              if (self)
                                  appContainer().read<ControllerNavigator>().goToSalesAdminView(self);
                          }});
    }
    // With an empty list the widget is left out altogether, so no empty block remains on the page.
    if (!shortcuts.isEmpty())
        page->addWidget(new SalesNavShortcutsWidget(shortcuts, body));
    page->addStretch(1);
}

// Asks for a new code and reports the outcome. An empty result means success; otherwise it holds
// the text to show. The view may have been closed during the wait, so it is checked before the
// message.
QCoro::Task<void> SalesView::rotate()
{
    QPointer<SalesView> self(this);
    const std::optional<QString> failure = co_await m_sales.rotateReferralCode();
    if (!self)
        co_return;
    showMessage(failure ? *failure : QStringLiteral("New referral code issued"));
}

// Shows the referred users, loading them first if the controller doesn't have them yet. Once they
// are loaded, later calls go straight to the dialog.
QCoro::Task<void> SalesView::openReferrals()
{
    QPointer<SalesView> self(this);
    if (!m_sales.portfolioLoaded()) {
        // A busy mark over the page while the list loads; nothing but the end
        // of the load closes it.
        auto busyRoute = std::make_shared<QPointer<OrvaneModalRoute>>();
        // The builder writes the route into a slot shared with this coroutine, which is how the
        // code after the load can close the mark. The inner QPointer turns null if the route is
        // destroyed earlier, so pop is not called on a dead route.
        const DialogBuilder busy = [busyRoute](OrvaneModalRoute *route) -> QWidget * {
            *busyRoute = route;
            auto *holder = new QWidget;
            holder->setObjectName(QStringLiteral("SalesReferralsBusy"));
            auto *column = new QVBoxLayout(holder);
            column->setContentsMargins(24, 24, 24, 24);
            column->addWidget(new OrvaneBusyMark(28, holder), 0, Qt::AlignCenter);
            return holder;
        };
        AppDialogOptions options;
        // Neither a click outside nor Escape closes the mark, so it can't vanish while the load is
        // still running.
        options.barrierDismissible = false;
        options.closeOnEscape = false;
        // Spawned and not awaited: the mark is closed only after the load below, so waiting for it
        // here would keep that load from starting.
        spawn(showAppDialog(this, busy, options), QStringLiteral("SalesView.referralsBusy"));
        co_await m_sales.loadPortfolioMembers();
        // Closed even when the page went meanwhile: a busy mark nobody can
        // dismiss would hold the window.
        if (*busyRoute)
            (*busyRoute)->pop();
    }
    // Tested after the mark is closed and not before, because returning first would leave the mark
    // open. From here on the view itself is needed as the dialog's context.
    if (!self)
        co_return;
    // A copy, so the dialog keeps its list even if the controller loads another one while it is
    // open.
    const QList<SalesPortfolioMemberModel> members = m_sales.portfolioMembers();
    co_await showSalesReferralsListDialog(this, members);
}

// Shows one row per member, or a hint if there are none. The list is taken by value and copied
// into the builder, so the builder doesn't depend on the caller's list.
QCoro::Task<void> showSalesReferralsListDialog(QWidget *context, QList<SalesPortfolioMemberModel> members)
{
    const DialogBuilder builder = [members](OrvaneModalRoute *) -> QWidget * {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        // An empty list gets this text alone, since the loop below then adds no rows.
        if (members.isEmpty()) {
            auto *none = new QLabel(
                QStringLiteral("No referred users yet. Copy your code and send it when they create an account."), content);
            none->setWordWrap(true);
            column->addWidget(none);
        }
        for (const SalesPortfolioMemberModel &member : members) {
            auto *row = new QHBoxLayout;
            auto *avatar = new QLabel(salesMemberInitials(member.displayName), content);
            avatar->setObjectName(QStringLiteral("SalesMemberInitials"));
            // The fixed 32 by 32 size and the 16 px radius in the style sheet make a circle; the
            // radius has to stay half the side.
            avatar->setFixedSize(32, 32);
            avatar->setAlignment(Qt::AlignCenter);
            avatar->setStyleSheet(QStringLiteral("border-radius: 16px; color: #FBB03A; background: rgba(251,176,58,0.15);"));
            row->addWidget(avatar);
            auto *texts = new QVBoxLayout;
            auto *name = new QLabel(member.displayName, content);
            // Names and e-mails are shown literally; by default QLabel would render text that
            // looks like markup.
            name->setTextFormat(Qt::PlainText);
            texts->addWidget(name);
            auto *mail = new QLabel(member.email, content);
            mail->setTextFormat(Qt::PlainText);
            mail->setStyleSheet(QStringLiteral("color: rgba(213,210,208,0.6);"));
            texts->addWidget(mail);
            row->addLayout(texts, 1);
            column->addLayout(row);
        }
        OrvaneDialogShellOptions options;
        options.title = QStringLiteral("Referrals");
        options.subtitle = QStringLiteral("Users who joined with your referral code");
        options.icon = QStringLiteral("people");
        options.maxWidth = 440;
        options.scrollable = true;
        // The content is built without a parent and handed to the shell through its options.
        options.content = content;
        return new OrvaneDialogShell(options);
    };
    co_await showOrvaneDialog(context, builder);
}

} // namespace orvane
