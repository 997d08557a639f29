#pragma once

#include "app/sales/sales_period.h"
#include "app/sales/sales_records.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QVBoxLayout;

namespace orvane {

class ControllerAccount;
class ControllerSales;

// "/SalesView", the Earnings page of the sales back office.
class SalesView : public QWidget {
    Q_OBJECT
public:
    // Null: the process's controllers.
    explicit SalesView(ControllerSales *sales = nullptr, ControllerAccount *account = nullptr, QWidget *parent = nullptr);

    const std::optional<SalesPeriodSelection> &selection() const { return _selection; }

    QCoro::Task<void> openReferrals();
    QCoro::Task<void> rotate();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void scheduleRebuild();
    void rebuild();
    void showMessage(const QString &text);

    ControllerSales &m_sales;
    ControllerAccount &m_account;
    std::optional<SalesPeriodSelection> _selection;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_body = nullptr;
    bool m_rebuildQueued = false;
    bool m_bootstrapped = false;
};

// "Referrals": the users who joined with the code.
QCoro::Task<void> showSalesReferralsListDialog(QWidget *context, QList<SalesPortfolioMemberModel> members);

} // namespace orvane
