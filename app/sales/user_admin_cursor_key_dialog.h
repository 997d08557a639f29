#pragma once

#include "app/account/user_model.h"
#include "app/sales/user_admin_dialog_status.h"
#include "app/ui/orvane_dialog_shell.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLineEdit;
class QToolButton;

namespace orvane {

class ControllerUserAdmin;
class OrvaneButton;
class OrvaneModalRoute;

// "Cursor API key": assign or remove one user's personal key. Only the
// fingerprint of a stored key is shown; the field never holds it.
class UserAdminCursorKeyDialog : public OrvaneDialogShell {
    Q_OBJECT
public:
    // The provider's personal keys start with this.
    static inline const QString keyPrefix = QStringLiteral("key_");

    UserAdminCursorKeyDialog(ControllerUserAdmin &controller, const UserModel &user, OrvaneModalRoute *route,
                             QWidget *parent = nullptr);

    QLineEdit *keyField() const { return m_field; }
    QToolButton *eyeButton() const { return m_eye; }
    OrvaneButton *assignButton() const { return m_assign; }
    // None when the user had no key at opening.
    OrvaneButton *removeButton() const { return m_remove; }
    QLabel *currentKeyLabel() const { return m_current; }
    QLabel *messageLabel() const { return m_status.messageLabel(); }

    QCoro::Task<void> _save();
    QCoro::Task<void> _clear();

private:
    void showCurrentKey();

    ControllerUserAdmin &m_controller;
    UserModel m_user;
    UserAdminDialogStatus m_status;
    QLabel *m_current = nullptr;
    QLineEdit *m_field = nullptr;
    QToolButton *m_eye = nullptr;
    OrvaneButton *m_assign = nullptr;
    OrvaneButton *m_close = nullptr;
    OrvaneButton *m_remove = nullptr;
};

QCoro::Task<void> showUserAdminCursorKeyDialog(QWidget *context, UserModel user,
                                               ControllerUserAdmin *controller = nullptr);

} // namespace orvane
