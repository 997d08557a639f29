/*
 * Shows the user directory to administrators, and a gate widget in its place to a banned or
 * unprivileged account. Changes in either controller go through scheduleRebuild(), which folds
 * them into one queued rebuild(). That picks gate or page, creates the page once and then has
 * buildDirectory() replace just the filter chips and the list. Clicks on tiles open dialogs or
 * start _confirmBan(), and filter and search input goes to the controller, which holds that state.
 * The first show starts the load.
 */
#include "app/sales/user_admin_view.h"

#include "app/account/account_banned_view.h"
#include "app/account/controller_account.h"
#include "app/billing/billing_empty_state_widget.h"
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/platform/controller_navigator.h"
#include "app/sales/controller_user_admin.h"
#include "app/sales/sales_page_chrome.h"
#include "app/sales/user_admin_cursor_key_dialog.h"
#include "app/sales/user_admin_directory_helper.h"
#include "app/sales/user_admin_token_dialog.h"
#include "app/sales/user_admin_user_tile_widget.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dashboard_subview_toolbar.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_option_chip.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/ui/orvane_search_text_field.h"
#include "app/ui/orvane_skeleton.h"
#include "app/ui/orvane_text_controller.h"
#include "app/ui/theme_helper.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane {

namespace {

// Points at string literals, which live as long as the program, so returning it by value is
// enough.
struct UserAdminEmptyText {
    const char *title;
    const char *message;
};

// A search outranks the key filter, since the query is the likelier reason for an empty list. A
// query of blanks counts as none: "  " with the withKey filter gives "No keys assigned".
UserAdminEmptyText userAdminEmptyText(const QString &query, UserAdminKeyFilter filter)
{
    if (!query.trimmed().isEmpty())
        return {"No matching users", "Try a different name, email, or role."};
    switch (filter) {
    case UserAdminKeyFilter::withKey:
        return {"No keys assigned", "Assign a Cursor key from Without key to see them here."};
    case UserAdminKeyFilter::withoutKey:
        return {"Everyone has a key", "Switch to With key to review or replace assigned keys."};
    case UserAdminKeyFilter::all:
        break;
    }
    return {"No users yet", "Accounts will appear here after they sign in."};
}

// With a key filter set, 3 visible users out of 12 loaded read "3 of 12". With the filter at all,
// the loaded total is shown, "12 users", or "1 user" for a single one.
QString userAdminCountText(const ControllerUserAdmin &controller)
{
    const int loaded = int(controller.users().size());
    if (controller.keyFilter() != UserAdminKeyFilter::all)
        return QStringLiteral("%1 of %2").arg(controller.visibleUsers().size()).arg(loaded);
    return loaded == 1 ? QStringLiteral("1 user") : QStringLiteral("%1 users").arg(loaded);
}

// Nobody signed in counts as a member, so the page stays closed until an account with one of the
// two administrator roles is known.
bool userAdminIsAdministrator(const std::optional<UserModel> &user)
{
    const UserRole role = user ? user->userRole : UserRole::member;
    return role == UserRole::admin || role == UserRole::superAdmin;
}

} // namespace

// A null argument falls back to the instance in the application container. Both controllers are
// kept as references and must outlive the view.
UserAdminView::UserAdminView(ControllerUserAdmin *controller, ControllerAccount *account, QWidget *parent)
    : QWidget(parent), m_controller(controller ? *controller : appContainer().read<ControllerUserAdmin>()),
      m_account(account ? *account : appContainer().read<ControllerAccount>())
{
    setObjectName(QStringLiteral("UserAdminView"));
    SalesPageChrome::paintBackground(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The field starts empty at every opening, while the controller keeps the
    // query of an earlier visit.
    m_searchText = new OrvaneTextController(QString(), this);
    connect(&m_controller, &ChangeNotifier::changed, this, &UserAdminView::scheduleRebuild);
    connect(&m_account, &ChangeNotifier::changed, this, &UserAdminView::scheduleRebuild);
    // Called directly rather than queued, so the view already has its gate or page when it is
    // first shown. It has to come after m_searchText is made, because the search field is built on
    // it.
    rebuild();
}

// Searches the current list host rather than the whole view: after a rebuild the previous host can
// linger until its deferred deletion, and its tiles must not be counted. Empty while a gate is
// shown.
QList<UserAdminUserTileWidget *> UserAdminView::tiles() const
{
    return m_listHost ? m_listHost->findChildren<UserAdminUserTileWidget *>() : QList<UserAdminUserTileWidget *>();
}

// Starts the load at the first show and not at later ones; after that the Reload button fetches
// again. The flag is set before the deferred call, so a second show in between does not start
// another load.
void UserAdminView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_loadStarted)
        return;
    m_loadStarted = true;
    QPointer<UserAdminView> self(this);
    afterFrame(this, [self] {
        if (self)
            spawn(self->m_controller.loadUsers(), QStringLiteral("UserAdminView.loadUsers"));
    });
}

// Several notifications before the event loop runs again lead to one rebuild. Queuing also lets
// the click or key handler that caused the change finish before its widgets are replaced. The call
// is bound to this view and is dropped if the view is destroyed first.
void UserAdminView::scheduleRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void UserAdminView::rebuild()
{
    // Cleared before the work, so that a change raised during the rebuild queues another one
    // instead of being lost.
    m_rebuildQueued = false;
    const std::optional<UserModel> &user = m_account.user();
    auto *outer = static_cast<QVBoxLayout *>(layout());
    const bool banned = user && user->isBanned;
    const bool allowed = userAdminIsAdministrator(user);
    // The ban is looked at first below, so a banned administrator gets the banned view and not
    // "Not allowed".
    if (banned || !allowed) {
        // The page takes its children with it, so the pointers into it are reset here; tiles() and
        // buildDirectory() test some of them for null. m_directory and m_directoryColumn are not
        // reset, but are read next only after the page block has assigned them again.
        if (m_page) {
            m_page->deleteLater();
            m_page = nullptr;
            m_search = nullptr;
            m_reload = nullptr;
            m_count = nullptr;
            m_listHost = nullptr;
            m_chipRow = nullptr;
        }
        // The gate is made anew on each gated rebuild, which also covers a switch from "Not
        // allowed" to the banned view.
        if (m_gate)
            m_gate->deleteLater();
        if (banned) {
            m_gate = new AccountBannedView(this);
        } else {
            auto *text = new QLabel(QStringLiteral("Not allowed"), this);
            text->setObjectName(QStringLiteral("UserAdminNotAllowed"));
            text->setAlignment(Qt::AlignCenter);
            m_gate = text;
        }
        outer->addWidget(m_gate, 1);
        return;
    }
    // Access has been granted: the gate must go before the page takes its place in the layout.
    if (m_gate) {
        m_gate->deleteLater();
        m_gate = nullptr;
    }
    // Built once and kept across rebuilds, so the search field keeps its focus and cursor while
    // the list below it changes. The search text belongs to the view rather than the page, so it
    // survives when a gate replaces the page and access returns later.
    if (!m_page) {
        m_page = new QWidget(this);
        auto *pageColumn = new QVBoxLayout(m_page);
        pageColumn->setContentsMargins(0, 0, 0, 0);
        pageColumn->setSpacing(0);
        m_reload = new OrvaneButton(QStringLiteral("Reload"), ThemeHelper::orvaneOutlinedButtonStyle(), m_page);
        m_reload->setObjectName(QStringLiteral("UserAdminReload"));
        m_reload->setIconName(QStringLiteral("refresh"));
        connect(m_reload, &QAbstractButton::clicked, this,
                [this] { spawn(m_controller.loadUsers(true), QStringLiteral("UserAdminView.reload")); });
        pageColumn->addWidget(new OrvaneDashboardSubviewToolbar(
            [this] { appContainer().read<ControllerNavigator>().popView(this); }, nullptr, QList<QWidget *>{m_reload},
            m_page));
        auto *scroll = new QScrollArea(m_page);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        OrvaneFocusRing::leaveOutOfTabOrder(scroll);
        auto *holder = new QWidget(scroll);
        auto *centre = new QHBoxLayout(holder);
        centre->setContentsMargins(24, 24, 24, 24);
        auto *column = new QVBoxLayout;
        auto *body = new QWidget(holder);
        // Limits the line length on wide windows. A 1400 pixel page leaves 1352 inside the two 24
        // pixel margins, and the body takes 1040 of them; a 1000 pixel page gives it all 952.
        body->setMaximumWidth(1040);
        body->setLayout(column);
        centre->addWidget(body, 1, Qt::AlignTop);
        scroll->setWidget(holder);
        pageColumn->addWidget(scroll, 1);

        auto *header = new QHBoxLayout;
        auto *icon = new QLabel(QStringLiteral("\U0001F465"), body);
        icon->setFixedSize(40, 40);
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(QStringLiteral("border-radius: 10px; background: rgba(251,176,58,0.12); color: #FBB03A;"));
        header->addWidget(icon);
        auto *titles = new QVBoxLayout;
        auto *title = new QLabel(QStringLiteral("Users"), body);
        title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
        titles->addWidget(title);
        auto *line = new QLabel(QStringLiteral("Assign Cursor keys, adjust token balances, and ban accounts. Settings "
                                               "cannot paste a key."),
                                body);
        line->setWordWrap(true);
        titles->addWidget(line);
        header->addLayout(titles, 1);
        column->addLayout(header);
        column->addSpacing(20);

        m_directory = new QFrame(body);
        m_directory->setObjectName(QStringLiteral("UserAdminDirectory"));
        // The selector limits the background and radius to this frame; bare declarations would
        // pass down to the widgets inside it. It has to match the object name set above.
        m_directory->setStyleSheet(QStringLiteral("#UserAdminDirectory { background: #242736; border-radius: 10px; }"));
        m_directoryColumn = new QVBoxLayout(m_directory);
        auto *titleRow = new QHBoxLayout;
        auto *directoryTitle = new QLabel(QStringLiteral("Directory"), m_directory);
        directoryTitle->setStyleSheet(QStringLiteral("font-weight: 600;"));
        titleRow->addWidget(directoryTitle, 1);
        m_count = new QLabel(m_directory);
        m_count->setObjectName(QStringLiteral("UserAdminCount"));
        titleRow->addWidget(m_count);
        m_directoryColumn->addLayout(titleRow);
        m_search = new OrvaneSearchTextField(m_searchText, QStringLiteral("Search name, email, role, or banned"), m_directory);
        // The typed text goes to the controller and the list is drawn from visibleUsers(), so this
        // view does no matching itself.
        connect(m_search, &OrvaneSearchTextField::changed, this,
                [this](const QString &text) { m_controller.setQuery(text); });
        m_directoryColumn->addWidget(m_search);
        column->addWidget(m_directory);
        column->addStretch(1);
        outer->addWidget(m_page, 1);
    }
    buildDirectory(m_directoryColumn);
}

// Runs at the end of each rebuild that shows the page and needs the page's widgets to exist. The
// title row and search field stay; the chip row and list host are replaced and appended after
// them, in that order.
void UserAdminView::buildDirectory(QVBoxLayout *column)
{
    m_count->setText(userAdminCountText(m_controller));
    // Off while a load runs, so a second click cannot start another one.
    m_reload->setEnabled(!m_controller.isLoading());
    // Deletion is deferred because the old row and list may still have events on the way to them.
    if (m_chipRow)
        m_chipRow->deleteLater();
    if (m_listHost)
        m_listHost->deleteLater();

    m_chipRow = new QWidget(m_directory);
    auto *chips = new QHBoxLayout(m_chipRow);
    chips->setContentsMargins(0, 0, 0, 0);
    // The first chip shows the sum of the two counts: 3 with a key and 9 without give "All · 12",
    // "With key · 3" and "Without key · 9".
    const int with = m_controller.withKeyCount();
    const int without = m_controller.withoutKeyCount();
    const std::pair<UserAdminKeyFilter, QString> entries[] = {
        {UserAdminKeyFilter::all, QStringLiteral("All · %1").arg(with + without)},
        {UserAdminKeyFilter::withKey, QStringLiteral("With key · %1").arg(with)},
        {UserAdminKeyFilter::withoutKey, QStringLiteral("Without key · %1").arg(without)},
    };
    for (const auto &[filter, label] : entries) {
        OrvaneOptionChip::Options options;
        options.label = label;
        options.selected = m_controller.keyFilter() == filter;
        // filter refers into the local array, which is gone by the time a chip is clicked, so the
        // callback captures a copy.
        const UserAdminKeyFilter chosen = filter;
        auto *chip = new OrvaneOptionChip(options, [this, chosen] { m_controller.setKeyFilter(chosen); }, m_chipRow);
        chip->setObjectName(QStringLiteral("UserAdminFilterChip"));
        // A narrow page squeezes the row; the counts at the chips' ends must stay whole.
        chip->setSizePolicy(QSizePolicy::Fixed, chip->sizePolicy().verticalPolicy());
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    column->addWidget(m_chipRow);

    m_listHost = new QWidget(m_directory);
    auto *list = new QVBoxLayout(m_listHost);
    list->setContentsMargins(0, 8, 0, 0);
    list->setSpacing(0);
    auto *divider = new QFrame(m_listHost);
    divider->setFrameShape(QFrame::HLine);
    list->addWidget(divider);
    const QList<UserModel> visible = m_controller.visibleUsers();
    // The order of the cases matters. The skeleton and the error panel appear just when no users
    // are loaded, so during a reload, or after a failed one, users already held stay listed. With
    // nothing loaded, a running load hides an earlier error.
    if (m_controller.isLoading() && m_controller.users().isEmpty()) {
        auto *skeleton = new OrvaneSkeletonList(5, 18, m_listHost);
        skeleton->setFixedHeight(240);
        list->addWidget(skeleton);
    } else if (m_controller.errorText() && m_controller.users().isEmpty()) {
        list->addWidget(new BillingEmptyStateWidget(QStringLiteral("error_outline"), QStringLiteral("Could not load users"),
                                                      *m_controller.errorText(), m_listHost));
    } else if (!visible.isEmpty()) {
        const UserRole role = m_controller.signedInRole();
        const QString ownUid = m_controller.signedInUid();
        bool first = true;
        for (const UserModel &user : visible) {
            const QString uid = user.userProvider ? user.userProvider->uid : QString();
            UserAdminUserTileWidget::Actions actions;
            // Each callback holds its own copy of the user, as the loop's list ends with this
            // function. The dialog therefore opens with the data the tile was built from; the
            // token dialog then looks up the current balance in the controller.
            actions.openKeyDialog = [this, user] {
                spawn(showUserAdminCursorKeyDialog(this, user, &m_controller), QStringLiteral("UserAdminView.keyDialog"));
            };
            actions.openTokenDialog = [this, user] {
                spawn(showUserAdminTokenDialog(this, user, &m_controller), QStringLiteral("UserAdminView.tokenDialog"));
            };
            // Leaving ban unset is how the tile learns to show no ban button.
            if (UserAdminDirectoryHelper::canBanTarget(role, ownUid, user))
                actions.ban = [this, user] { spawn(_confirmBan(user), QStringLiteral("UserAdminView.ban")); };
            // The first tile gets no divider of its own, because the line at the top of the list
            // already separates it.
            list->addWidget(new UserAdminUserTileWidget(user, uid == ownUid, !first, actions, m_listHost));
            first = false;
        }
    } else {
        // Reached when users are loaded but none is visible, or when an idle load without an error
        // brought none; the text depends on the query and filter.
        const UserAdminEmptyText text = userAdminEmptyText(m_controller.query(), m_controller.keyFilter());
        list->addWidget(new BillingEmptyStateWidget(QStringLiteral("person_search"), QString::fromUtf8(text.title),
                                                      QString::fromUtf8(text.message), m_listHost));
    }
    column->addWidget(m_listHost);
}

void UserAdminView::showMessage(const QString &text) { SalesPageChrome::showSnackBar(this, text); }

// Asks for confirmation, sends the change and reports the result in a snack bar. The user comes by
// value, because the tile and callback that supplied it may be replaced by a rebuild while the
// coroutine waits.
QCoro::Task<void> UserAdminView::_confirmBan(UserModel user)
{
    const QString uid = user.userProvider ? user.userProvider->uid.trimmed() : QString();
    if (uid.isEmpty())
        co_return;
    QPointer<UserAdminView> self(this);
    // The direction is fixed from the state the tile showed, so the question, the request and the
    // final message agree even if the list changes in the meantime.
    const bool ban = !user.isBanned;
    const QString name = UserAdminDirectoryHelper::displayName(user);
    ConfirmDialogOptions options;
    options.tone = ban ? OrvaneDialogTone::destructive : OrvaneDialogTone::neutral;
    const QString title = (ban ? QStringLiteral("Ban ") : QStringLiteral("Unban ")) + name + QStringLiteral("?");
    const QString message =
        ban ? QStringLiteral("They will be signed out of Orvane Vivodur and cannot use AI or the product until you unban them.")
            : QStringLiteral("They will be able to sign in and use Orvane Vivodur again.");
    const QString confirmLabel = ban ? QStringLiteral("Ban user") : QStringLiteral("Unban user");
    const bool confirmed = co_await showOrvaneConfirmDialog(this, title, message, confirmLabel, options);
    // The view can be destroyed during either wait, so self is tested after both, before any
    // member is used again.
    if (!confirmed || !self)
        co_return;
    const std::optional<QString> failure = co_await m_controller.setBanned(ban, uid);
    if (!self)
        co_return;
    // A failure text is shown as the controller gave it; otherwise the name is followed by " is
    // banned." or " is unbanned.".
    showMessage(failure ? *failure : name + (ban ? QStringLiteral(" is banned.") : QStringLiteral(" is unbanned.")));
}

} // namespace orvane
