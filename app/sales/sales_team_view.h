#pragma once

#include "app/account/user_model.h"
#include "app/sales/sales_period.h"
#include "app/sales/sales_records.h"

#include <QList>
#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace orvane {

class ControllerAccount;
class ControllerSales;
class SalesUserSearch;

// "/SalesTeamView": a sales manager's month of team results, rep shares and
// the grant of the sales role by e-mail. The back end decides who may.
class SalesTeamView : public QWidget {
    Q_OBJECT
public:
    explicit SalesTeamView(ControllerSales *sales = nullptr, ControllerAccount *account = nullptr,
                           QWidget *parent = nullptr);

    QLineEdit *searchField() const;

    SalesMonthSelection _resolveMonth(const UserModel &user) const;
    QCoro::Task<void> _loadTeamIfNeeded();
    QCoro::Task<void> _setRepPercent(QString uid, int percent);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void scheduleRebuild();
    void rebuild();
    QWidget *teamPanel(QWidget *parent);
    void showMessage(const QString &text);

    ControllerSales &m_sales;
    ControllerAccount &m_account;
    SalesUserSearch *m_userSearch = nullptr;
    std::optional<SalesMonthSelection> m_selectedMonth;
    QSet<QString> m_saving;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_outer = nullptr;
    bool m_rebuildQueued = false;
    bool m_loaded = false;
};

} // namespace orvane
