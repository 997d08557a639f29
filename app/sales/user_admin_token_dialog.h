#pragma once

#include "app/account/user_model.h"
#include "app/sales/user_admin_filters.h"
#include "app/sales/user_admin_dialog_status.h"
#include "app/ui/orvane_dialog_shell.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLineEdit;

namespace orvane {

class ControllerUserAdmin;
class OrvaneButton;
class OrvaneModalRoute;
class OrvaneOptionChip;

// "Token balance": set, add to or remove from one user's balance. It never
// closes itself; an answer that comes after it closed is dropped.
class UserAdminTokenDialog : public OrvaneDialogShell {
    Q_OBJECT
public:
    UserAdminTokenDialog(ControllerUserAdmin &controller, const UserModel &user, OrvaneModalRoute *route,
                         QWidget *parent = nullptr);

    QLineEdit *amountField() const { return m_amount; }
    QLineEdit *noteField() const { return m_note; }
    OrvaneButton *updateButton() const { return m_update; }
    OrvaneButton *closeActionButton() const { return m_close; }
    QLabel *balanceLabel() const { return m_balance; }
    QLabel *messageLabel() const { return m_status.messageLabel(); }
    UserAdminTokenMode mode() const { return m_mode; }
    void setMode(UserAdminTokenMode mode);
    bool isBusy() const { return m_status.isBusy(); }

    QCoro::Task<void> _save();

private:
    void refresh();
    void setBusy(bool busy);

    ControllerUserAdmin &m_controller;
    UserModel m_user;
    UserAdminTokenMode m_mode = UserAdminTokenMode::set;
    UserAdminDialogStatus m_status;
    QLabel *m_balance = nullptr;
    QLabel *m_helper = nullptr;
    QLineEdit *m_amount = nullptr;
    QLineEdit *m_note = nullptr;
    QList<OrvaneOptionChip *> m_chips;
    QWidget *m_chipRow = nullptr;
    OrvaneButton *m_update = nullptr;
    OrvaneButton *m_close = nullptr;
};

// The controller defaults to the process's.
QCoro::Task<void> showUserAdminTokenDialog(QWidget *context, UserModel user, ControllerUserAdmin *controller = nullptr);

// "Name · e-mail", or the name alone without an e-mail.
QString userAdminDialogSubtitle(const UserModel &user);

} // namespace orvane
