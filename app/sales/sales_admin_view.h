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

// "/SalesAdminView": the whole sales organisation for a month or a year,
// for administrators only.
class SalesAdminView : public QWidget {
    Q_OBJECT
public:
    explicit SalesAdminView(ControllerSales *sales = nullptr, ControllerAccount *account = nullptr,
                            QWidget *parent = nullptr);

    QLineEdit *searchField() const;
    // The end of a search hit's row for its role text.
    static QString hitRoleEnd(const QString &roleText);

    SalesPeriodSelection _resolvePeriod(const UserModel &user) const;
    QCoro::Task<void> _reload();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void scheduleRebuild();
    void rebuild();
    QWidget *managerCard(const SalesAdminManagerRowModel &manager, const QString &periodLabel, QWidget *parent);

    ControllerSales &m_sales;
    ControllerAccount &m_account;
    SalesUserSearch *m_userSearch = nullptr;
    std::optional<SalesPeriodSelection> m_selected;
    QSet<QString> m_expanded;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_outer = nullptr;
    bool m_rebuildQueued = false;
    bool m_loaded = false;
};

} // namespace orvane
