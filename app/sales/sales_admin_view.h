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

// "/SalesAdminView": the whole sales organisation for a month or a year,
// for administrators only.
class SalesAdminView : public QWidget {
    Q_OBJECT
public:
    explicit SalesAdminView(ControllerSales *sales = nullptr, ControllerAccount *account = nullptr,
                            QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    // The end of a search hit's row for its role text.
    static QString hitRoleEnd(const QString &roleText);

    SalesPeriodSelection _resolvePeriod(const UserModel &user) const;
    QCoro::Task<void> _reload();
    QCoro::Task<void> _runSearch();
    QCoro::Task<void> _promoteManager(QString uid);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void scheduleRebuild();
    void rebuild();
    QWidget *managerCard(const SalesAdminManagerRowModel &manager, const QString &periodLabel, QWidget *parent);
    void showMessage(const QString &text);

    ControllerSales &m_sales;
    ControllerAccount &m_account;
    QLineEdit *m_search = nullptr;
    QString m_searchText;
    bool m_searching = false;
    QList<SalesUserSearchHit> m_hits;
    std::optional<SalesPeriodSelection> m_selected;
    QSet<QString> m_expanded;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_outer = nullptr;
    bool m_rebuildQueued = false;
    bool m_loaded = false;
};

} // namespace orvane
