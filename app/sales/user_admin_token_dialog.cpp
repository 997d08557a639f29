/*
 * Changes one user's token balance through the controller: the chosen mode, a digits-only amount
 * and an optional note go to setTokenBalance(), and the answer comes back as a status line.
 * refresh() redraws what depends on state (balance, chips, hint and tab order) and runs after a
 * mode change, a busy change and a controller notification. m_status holds the busy flag, which
 * blocks a second save and a mode change while a request is pending. _save() is a coroutine, so it
 * checks that the dialog still exists after its wait.
 */
#include "app/sales/user_admin_token_dialog.h"

#include "app/ai/markup/conversation_context_helper.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/sales/controller_user_admin.h"
#include "app/sales/user_admin_directory_helper.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_form_keys.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_option_chip.h"
#include "app/ui/theme_helper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {

namespace {

// One row per mode chip: the mode it selects, its caption, and the hint shown below the amount
// field while it is selected.
struct TokenModeEntry {
    UserAdminTokenMode mode;
    const char *label;
    const char *helper;
};

// refresh() walks this table, so its order is the order of the chips. A mode without a row would
// get no chip, and selecting it would leave the previous hint standing.
const TokenModeEntry kTokenModes[] = {
    {UserAdminTokenMode::set, "Set to", "Replace their current balance."},
    {UserAdminTokenMode::add, "Add", "Add this many tokens."},
    {UserAdminTokenMode::subtract, "Remove", "Remove this many tokens. The balance cannot go below zero."},
};

// The constructor finds the buttons by position, Close at 0 and Update at 1, so the order of the
// actions must match it. The content widget starts empty and is filled there too.
OrvaneDialogShellOptions tokenShellOptions(const UserModel &user)
{
    OrvaneDialogShellOptions options;
    options.title = QStringLiteral("Token balance");
    options.subtitle = userAdminDialogSubtitle(user);
    options.icon = QStringLiteral("toll");
    options.maxWidth = 480;
    options.content = new QWidget;
    options.actions = QList<QWidget *>{
        new OrvaneButton(QStringLiteral("Close"), ThemeHelper::orvaneOutlinedButtonStyle()),
        new OrvaneButton(QStringLiteral("Update"), ThemeHelper::orvaneFilledButtonStyle()),
    };
    return options;
}

// Empty when the user has no provider record; _save() refuses to send a request for such a user.
QString tokenDialogUid(const UserModel &user) { return user.userProvider ? user.userProvider->uid : QString(); }

} // namespace

QString userAdminDialogSubtitle(const UserModel &user)
{
    const QString name = UserAdminDirectoryHelper::displayName(user);
    const QString email = UserAdminDirectoryHelper::email(user);
    return email.isEmpty() ? name : name + QStringLiteral(" · ") + email;
}

UserAdminTokenDialog::UserAdminTokenDialog(ControllerUserAdmin &controller, const UserModel &user,
                                           OrvaneModalRoute *route, QWidget *parent)
    : OrvaneDialogShell(tokenShellOptions(user), parent), m_controller(controller), m_user(user)
{
    setObjectName(QStringLiteral("UserAdminTokenDialog"));
    m_close = qobject_cast<OrvaneButton *>(options().actions->at(0));
    m_update = qobject_cast<OrvaneButton *>(options().actions->at(1));
    QWidget *content = options().content;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *intro = new QLabel(QStringLiteral("Changes go through the billing ledger. The user sees the new balance immediately."),
                             content);
    intro->setWordWrap(true);
    column->addWidget(intro);
    column->addWidget(new QLabel(QStringLiteral("Current balance"), content));
    m_balance = new QLabel(content);
    m_balance->setObjectName(QStringLiteral("UserAdminTokenBalance"));
    m_balance->setStyleSheet(QStringLiteral("padding: 8px; border-radius: 6px; background: rgba(36,39,54,0.8);"));
    column->addWidget(m_balance);
    m_chipRow = new QWidget(content);
    new QHBoxLayout(m_chipRow);
    m_chipRow->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_chipRow);
    m_amount = new QLineEdit(content);
    m_amount->setObjectName(QStringLiteral("UserAdminTokenAmount"));
    m_amount->setPlaceholderText(QStringLiteral("Amount"));
    m_amount->setInputMethodHints(Qt::ImhDigitsOnly);
    // Digits only: whatever else is typed or pasted is dropped.
    connect(m_amount, &QLineEdit::textChanged, this, [this](const QString &text) {
        // setText() raises textChanged again, but the second pass finds nothing to drop and stops.
        // Pasting "1,250 t" sets "1250", and the repeat leaves that as it is.
        QString digits;
        for (const QChar c : text) {
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                digits.append(c);
        }
        if (digits != text)
            m_amount->setText(digits);
    });
    column->addWidget(m_amount);
    m_helper = new QLabel(content);
    m_helper->setStyleSheet(QStringLiteral("color: rgba(213,210,208,0.6);"));
    column->addWidget(m_helper);
    m_note = new QLineEdit(content);
    m_note->setObjectName(QStringLiteral("UserAdminTokenNote"));
    m_note->setPlaceholderText(QStringLiteral("Note (optional)"));
    column->addWidget(m_note);
    m_status.addMessageLine(column, content, QStringLiteral("UserAdminTokenMessage"));
    m_status.setControls(m_update, {m_close, m_amount, m_note});

    // The route can be null from the start or destroyed before the click; the guarded pointer
    // turns both cases into no action.
    QPointer<OrvaneModalRoute> closing(route);
    connect(m_close, &QAbstractButton::clicked, this, [closing] {
        if (closing)
            closing->pop();
    });
    // Shared by the Update button and Return in the amount field. Without the busy test, pressing
    // Return twice with Add and 100 could send two requests and add 200.
    auto save = [this] {
        if (!m_status.isBusy())
            spawn(_save(), QStringLiteral("UserAdminTokenDialog.save"));
    };
    connect(m_update, &QAbstractButton::clicked, this, save);
    connect(m_amount, &QLineEdit::returnPressed, this, save);
    connect(&m_controller, &ChangeNotifier::changed, this, &UserAdminTokenDialog::refresh);
    // Fills the balance, chips and hint, which are still blank at this point, and sets the first
    // tab order.
    refresh();
    UserAdminDialogStatus::focusWhenShown(m_amount);
}

void UserAdminTokenDialog::setMode(UserAdminTokenMode mode)
{
    // Keeps the chip shown as selected in step with the mode already sent by a pending save.
    if (m_status.isBusy())
        return;
    m_mode = mode;
    refresh();
}

void UserAdminTokenDialog::refresh()
{
    // The listed copy shows an update at once; the opened one stands in when
    // the list no longer has the user.
    qint64 balance = m_user.tokenBalance;
    for (const UserModel &listed : m_controller.users()) {
        if (tokenDialogUid(listed) == tokenDialogUid(m_user))
            balance = listed.tokenBalance;
    }
    m_balance->setText(ConversationContextHelper::_formatGroupedNumber(balance) + QStringLiteral(" tokens"));
    QLayout *row = m_chipRow->layout();
    // A click on a chip gets here through setMode(), so that chip may still be running its
    // handler; deleteLater() puts its destruction off until the handler has returned. Removing and
    // hiding it at once keeps the old chips from showing beside the new ones.
    for (OrvaneOptionChip *chip : std::as_const(m_chips)) {
        row->removeWidget(chip);
        chip->hide();
        chip->deleteLater();
    }
    m_chips.clear();
    for (const TokenModeEntry &entry : kTokenModes) {
        OrvaneOptionChip::Options options;
        options.label = QString::fromUtf8(entry.label);
        options.selected = entry.mode == m_mode;
        // Read anew at each rebuild, so a controller notification that arrives during a save does
        // not bring back clickable chips.
        options.enabled = !m_status.isBusy();
        const UserAdminTokenMode mode = entry.mode;
        auto *chip = new OrvaneOptionChip(options, [this, mode] { setMode(mode); }, m_chipRow);
        chip->setObjectName(QStringLiteral("TokenModeChip"));
        row->addWidget(chip);
        m_chips.append(chip);
        if (entry.mode == m_mode)
            m_helper->setText(QString::fromUtf8(entry.helper));
    }
    // The chips are made after the field below them: Tab reads them first,
    // as they stand, then the field, the note and the actions.
    QList<QWidget *> order = OrvaneFocusRing::tabStopsIn(m_chipRow);
    order << m_amount << m_note << m_close << m_update;
    OrvaneFormKeys::setTabOrder(order);
}

// The flag has to change first, because refresh() reads it to enable or disable the chips.
void UserAdminTokenDialog::setBusy(bool busy)
{
    m_status.setBusy(busy);
    refresh();
}

// Validates, sends one change and reports the outcome. A missing uid or an amount that does not
// parse ends it before any request. The mode is passed along as chosen: Add with "250" sends add
// and 250, and no new balance is computed here.
QCoro::Task<void> UserAdminTokenDialog::_save()
{
    const QString uid = tokenDialogUid(m_user);
    const std::optional<qint64> amount = UserAdminDirectoryHelper::parseTokenAmount(m_amount->text());
    if (uid.isEmpty()) {
        m_status.setMessage(QStringLiteral("Missing user id."), false);
        co_return;
    }
    if (!amount) {
        m_status.setMessage(QStringLiteral("Enter a whole number of tokens."), false);
        co_return;
    }
    // Taken before the wait, since the dialog can be closed and destroyed while the request runs.
    QPointer<UserAdminTokenDialog> self(this);
    setBusy(true);
    m_status.setMessage(std::nullopt, false);
    const QString note = m_note->text().trimmed();
    const qint64 tokens = *amount;
    const std::optional<QString> failure = co_await m_controller.setTokenBalance(uid, m_mode, tokens, note);
    // Until this test passes, no member may be touched: the object behind them may be gone.
    if (!self)
        co_return;
    setBusy(false);
    // After a failure the amount and note stay in their fields for another try; after a success
    // the amount is cleared, so a further Update needs a new number.
    if (failure) {
        m_status.setMessage(*failure, false);
        co_return;
    }
    m_status.setMessage(QStringLiteral("Token balance updated."), true);
    m_amount->clear();
}

// The user is taken by value because the coroutine can outlast the caller's object, and the
// builder keeps its own copy. The dialog holds the controller by reference, so a controller passed
// in must outlive it.
QCoro::Task<void> showUserAdminTokenDialog(QWidget *context, UserModel user, ControllerUserAdmin *controller)
{
    ControllerUserAdmin *used = controller ? controller : &appContainer().read<ControllerUserAdmin>();
    const DialogBuilder builder = [used, user](OrvaneModalRoute *route) -> QWidget * {
        return new UserAdminTokenDialog(*used, user, route);
    };
    co_await showOrvaneDialog(context, builder);
}

} // namespace orvane
