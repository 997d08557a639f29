/*
 * Builds the modal that assigns or removes one user's personal Cursor key and runs both requests
 * as coroutines. The shell options create the buttons first, the constructor picks them out by
 * position and wires them, and `_save` or `_clear` then calls the controller. Both work on the
 * dialog's own copy of the user and update it after a success, so the fingerprint line follows
 * without a reload. While a request is awaited, the shared status object locks the controls.
 */
#include "app/sales/user_admin_cursor_key_dialog.h"

#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/platform/backend/agent_key_record.h"
#include "app/sales/controller_user_admin.h"
#include "app/sales/user_admin_directory_helper.h"
#include "app/sales/user_admin_token_dialog.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/theme_helper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane {

namespace {

// The order of the actions is a contract with the constructor, which finds the buttons by index:
// an optional "Remove key", then "Close", then "Assign key" last.
OrvaneDialogShellOptions keyShellOptions(const UserModel &user)
{
    OrvaneDialogShellOptions options;
    options.title = QStringLiteral("Cursor API key");
    options.subtitle = userAdminDialogSubtitle(user);
    options.icon = QStringLiteral("key");
    options.maxWidth = 480;
    options.content = new QWidget;
    QList<QWidget *> actions;
    if (UserAdminDirectoryHelper::hasPersonalKey(user)) {
        ButtonStyle remove = ThemeHelper::orvaneDialogCancelButtonStyle();
        remove.foregroundColor = allStates(QColor(0xEF, 0x44, 0x44));
        actions.append(new OrvaneButton(QStringLiteral("Remove key"), remove));
    }
    actions.append(new OrvaneButton(QStringLiteral("Close"), ThemeHelper::orvaneOutlinedButtonStyle()));
    actions.append(new OrvaneButton(QStringLiteral("Assign key"), ThemeHelper::orvaneFilledButtonStyle()));
    options.actions = actions;
    return options;
}

// Empty when the user has no provider record; `_save` and `_clear` both stop on an empty uid
// before reaching the controller.
QString keyDialogUid(const UserModel &user) { return user.userProvider ? user.userProvider->uid : QString(); }

} // namespace

UserAdminCursorKeyDialog::UserAdminCursorKeyDialog(ControllerUserAdmin &controller, const UserModel &user,
                                                   OrvaneModalRoute *route, QWidget *parent)
    : OrvaneDialogShell(keyShellOptions(user), parent), m_controller(controller), m_user(user)
{
    setObjectName(QStringLiteral("UserAdminCursorKeyDialog"));
    const QList<QWidget *> &actions = *options().actions;
    // Three actions mean "Remove key" was added. With two, `m_remove` stays null and "Close" is at
    // index 0 instead of 1, which is why it is counted from the end.
    if (actions.size() == 3)
        m_remove = qobject_cast<OrvaneButton *>(actions.at(0));
    m_close = qobject_cast<OrvaneButton *>(actions.at(actions.size() - 2));
    m_assign = qobject_cast<OrvaneButton *>(actions.last());
    QWidget *content = options().content;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *intro = new QLabel(QStringLiteral("Paste a key from the Cursor team dashboard. Use one key per person. "
                                            "The list only shows a fingerprint, not the full secret."),
                             content);
    intro->setWordWrap(true);
    column->addWidget(intro);
    column->addWidget(new QLabel(QStringLiteral("Current key"), content));
    m_current = new QLabel(content);
    m_current->setObjectName(QStringLiteral("UserAdminCurrentKey"));
    m_current->setTextFormat(Qt::PlainText);
    m_current->setStyleSheet(
        QStringLiteral("font-family: monospace; padding: 8px; border-radius: 6px; background: rgba(36,39,54,0.8);"));
    column->addWidget(m_current);
    // Needs `m_current`, so it can only run once the label exists.
    showCurrentKey();
    column->addWidget(new QLabel(QStringLiteral("New key"), content));
    auto *fieldRow = new QHBoxLayout;
    m_field = new QLineEdit(content);
    m_field->setObjectName(QStringLiteral("UserAdminNewKey"));
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setPlaceholderText(QStringLiteral("Paste ") + keyPrefix + QStringLiteral("…"));
    fieldRow->addWidget(m_field, 1);
    m_eye = new QToolButton(content);
    m_eye->setObjectName(QStringLiteral("UserAdminKeyEye"));
    m_eye->setText(QStringLiteral("\U0001F441"));
    m_eye->setToolTip(QStringLiteral("Show API key"));
    // The field's echo mode is the only record of whether the key is visible; the tooltip names
    // what the next click will do.
    connect(m_eye, &QToolButton::clicked, this, [this] {
        const bool hidden = m_field->echoMode() == QLineEdit::Password;
        m_field->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
        m_eye->setToolTip(hidden ? QStringLiteral("Hide API key") : QStringLiteral("Show API key"));
    });
    fieldRow->addWidget(m_eye);
    column->addLayout(fieldRow);
    m_status.addMessageLine(column, content, QStringLiteral("UserAdminKeyMessage"));
    // The pointers are taken at this call, so the field, eye and buttons must be created before
    // it. `m_remove` may be null here; the status object skips null entries.
    m_status.setControls(m_assign, {m_close, m_field, m_eye, m_remove});

    // The click can come after the route is gone, so it is held weakly and checked before the pop.
    QPointer<OrvaneModalRoute> closing(route);
    connect(m_close, &QAbstractButton::clicked, this, [closing] {
        if (closing)
            closing->pop();
    });
    // Shared by the button and the Return key; the busy check keeps a second trigger from starting
    // another save while one is awaited.
    auto save = [this] {
        if (!m_status.isBusy())
            spawn(_save(), QStringLiteral("UserAdminCursorKeyDialog.save"));
    };
    connect(m_assign, &QAbstractButton::clicked, this, save);
    connect(m_field, &QLineEdit::returnPressed, this, save);
    UserAdminDialogStatus::focusWhenShown(m_field);
    if (m_remove) {
        connect(m_remove, &QAbstractButton::clicked, this,
                [this] { spawn(_clear(), QStringLiteral("UserAdminCursorKeyDialog.clear")); });
    }
}

QCoro::Task<void> UserAdminCursorKeyDialog::_save()
{
    const QString uid = keyDialogUid(m_user);
    const QString key = m_field->text().trimmed();
    // An empty key is reported ahead of a missing uid, so with both absent the message asks for
    // the key.
    if (uid.isEmpty() || key.isEmpty()) {
        m_status.setMessage(key.isEmpty() ? QStringLiteral("Paste a Cursor API key.") : QStringLiteral("Missing user id."), false);
        co_return;
    }
    // The dialog may be destroyed while the controller is awaited. After the `co_await`, members
    // may be touched only if this guard still holds; the locals live in the coroutine frame and
    // stay valid.
    QPointer<UserAdminCursorKeyDialog> self(this);
    m_status.setBusy(true);
    m_status.setMessage(std::nullopt, false);
    const bool saved = co_await m_controller.setCursorApiKey(key, uid);
    if (!self)
        co_return;
    m_status.setBusy(false);
    // On failure the field keeps its text, so the same key can be tried again.
    if (!saved) {
        m_status.setMessage(QStringLiteral("Could not save the key."), false);
        co_return;
    }
    // What was saved, as the user's tile now shows it; the key itself is
    // not kept.
    m_user.personalCursorApiKey.reset();
    // The key had to be reset first: `keyFingerprintOf` prefers a present key over the stored
    // fingerprint, so an older key would hide the new one.
    m_user.personalCursorApiKeyFingerprint = AgentKeyRecord::fingerprint(key);
    showCurrentKey();
    m_status.setMessage(QStringLiteral("Saved. This user will use the assigned key."), true);
    m_field->clear();
}

QCoro::Task<void> UserAdminCursorKeyDialog::_clear()
{
    const QString uid = keyDialogUid(m_user);
    if (uid.isEmpty())
        co_return;
    // There are two suspensions below, the confirmation and the request, and the dialog can vanish
    // during either, so the guard is tested after both.
    QPointer<UserAdminCursorKeyDialog> self(this);
    ConfirmDialogOptions confirm;
    confirm.tone = OrvaneDialogTone::destructive;
    const QString title = QStringLiteral("Remove Cursor key?");
    const QString message = QStringLiteral("This user will fall back to Orvane credits and the company Cursor key.");
    const QString confirmLabel = QStringLiteral("Remove key");
    const bool confirmed = co_await showOrvaneConfirmDialog(this, title, message, confirmLabel, confirm);
    if (!confirmed || !self)
        co_return;
    // Set only after the confirmation, so declining leaves the controls and the message as they
    // were.
    m_status.setBusy(true);
    const bool removed = co_await m_controller.clearCursorApiKey(uid);
    if (!self)
        co_return;
    m_status.setBusy(false);
    if (removed) {
        // Both fields are reset because `hasPersonalKey` is true when either one is set.
        m_user.personalCursorApiKey.reset();
        m_user.personalCursorApiKeyFingerprint.reset();
        showCurrentKey();
    }
    m_status.setMessage(removed ? QStringLiteral("Key removed.") : QStringLiteral("Could not remove the key."), removed);
}

void UserAdminCursorKeyDialog::showCurrentKey()
{
    m_current->setText(UserAdminDirectoryHelper::hasPersonalKey(m_user) ? UserAdminDirectoryHelper::keyFingerprintOf(m_user)
                                                                         : QStringLiteral("No key assigned"));
}

// `user` is taken by value and copied into the builder, so neither depends on the caller's object.
// The controller is kept by reference in the dialog and must outlive it.
QCoro::Task<void> showUserAdminCursorKeyDialog(QWidget *context, UserModel user, ControllerUserAdmin *controller)
{
    ControllerUserAdmin *used = controller ? controller : &appContainer().read<ControllerUserAdmin>();
    const DialogBuilder builder = [used, user](OrvaneModalRoute *route) -> QWidget * {
        return new UserAdminCursorKeyDialog(*used, user, route);
    };
    co_await showOrvaneDialog(context, builder);
}

} // namespace orvane
