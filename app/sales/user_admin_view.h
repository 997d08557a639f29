/*
 * Declares the widget for the user directory, with a search field, a reload button, a count label
 * and a list of user tiles. The view works on two controllers it holds by reference, and its
 * widget pointers start out null. The getters pass those pointers on without giving up the view's
 * hold on them.
 */
#pragma once

#include "app/account/user_model.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace orvane {

class ControllerAccount;
class ControllerUserAdmin;
class OrvaneButton;
class OrvaneSearchTextField;
class OrvaneTextController;
class UserAdminUserTileWidget;

// "/UserAdminView": the administrators' user directory.
class UserAdminView : public QWidget {
    Q_OBJECT
public:
    // Null: the process's controllers.
    explicit UserAdminView(ControllerUserAdmin *controller = nullptr, ControllerAccount *account = nullptr,
                           QWidget *parent = nullptr);

    QLabel *countLabel() const { return m_count; }
    OrvaneSearchTextField *searchField() const { return m_search; }
    OrvaneButton *reloadButton() const { return m_reload; }
    QList<UserAdminUserTileWidget *> tiles() const;

    // Takes the user by value, so the coroutine keeps its own copy while it is suspended.
    QCoro::Task<void> _confirmBan(UserModel user);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void scheduleRebuild();
    void rebuild();
    void buildDirectory(QVBoxLayout *column);
    void showMessage(const QString &text);

    // References cannot be rebound, so both controllers must outlive the view.
    ControllerUserAdmin &m_controller;
    ControllerAccount &m_account;
    OrvaneTextController *m_searchText = nullptr;
    OrvaneSearchTextField *m_search = nullptr;
    OrvaneButton *m_reload = nullptr;
    QLabel *m_count = nullptr;
    QWidget *m_page = nullptr;
    QWidget *m_gate = nullptr;
    QWidget *m_directory = nullptr;
    QVBoxLayout *m_directoryColumn = nullptr;
    QWidget *m_listHost = nullptr;
    QWidget *m_chipRow = nullptr;
    bool m_rebuildQueued = false;
    bool m_loadStarted = false;
};

} // namespace orvane
