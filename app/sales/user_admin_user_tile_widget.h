#pragma once

#include "app/account/user_model.h"

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace orvane {

// One user of the directory: avatar, name and chips, the key status, the
// token balance and, when the signed-in user may ban this one, Ban or Unban.
class UserAdminUserTileWidget : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> openKeyDialog;
        std::function<void()> openTokenDialog;
        // None when the signed-in user may not ban this user.
        std::function<void()> ban;
    };

    UserAdminUserTileWidget(const UserModel &user, bool isOwnTile, bool dividerAbove, Actions actions,
                            QWidget *parent = nullptr);

    const UserModel &user() const { return m_user; }
    QAbstractButton *keyButton() const { return m_keyButton; }
    QAbstractButton *tokenButton() const { return m_tokenButton; }
    // None without a ban action.
    QAbstractButton *banButton() const { return m_banButton; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    UserModel m_user;
    bool m_own;
    bool m_dividerAbove;
    bool m_hovered = false;
    Actions m_actions;
    QAbstractButton *m_keyButton = nullptr;
    QAbstractButton *m_tokenButton = nullptr;
    QAbstractButton *m_banButton = nullptr;
};

} // namespace orvane
