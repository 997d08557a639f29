#pragma once

#include "app/billing/accounting_period_selection.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <functional>

class QPushButton;

namespace orvane {

class OrvaneOptionChip;

// The accounting page's period: Month, Year and All time chips and, for the
// month and year scopes, a menu of the months or years that hold records.
class AccountingPeriodFilterWidget : public QWidget {
    Q_OBJECT
public:
    AccountingPeriodFilterWidget(const AccountingPeriodSelection &period, const QList<QDateTime> &months,
                                 const QList<int> &years, std::function<void(AccountingPeriodSelection)> onChanged,
                                 QWidget *parent = nullptr);

    OrvaneOptionChip *chip(AccountingPeriodScope scope) const;
    // None in the all-time scope.
    QPushButton *menuButton() const { return m_menuButton; }

private:
    QList<OrvaneOptionChip *> m_chips;
    QPushButton *m_menuButton = nullptr;
};

} // namespace orvane
