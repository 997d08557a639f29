#pragma once

#include "app/billing/accounting_period_selection.h"

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace orvane {

class AccountingPeriodFilterWidget;
class ControllerAccounting;

// The staff page of revenue and usage: the chosen period's total, a chart
// per activity type, the revenue table and the monthly history, all worked
// out from the accounting controller's merged ledger on every rebuild.
class AccountingView : public QWidget {
    Q_OBJECT
public:
    explicit AccountingView(ControllerAccounting *accounting = nullptr, QWidget *parent = nullptr);
    ~AccountingView() override;

    // None until the user picks a period.
    const std::optional<AccountingPeriodSelection> &chosenPeriod() const { return m_chosenPeriod; }
    void choosePeriod(const AccountingPeriodSelection &period);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void scheduleRebuild();
    void rebuild();
    void buildContent(QVBoxLayout *page, QWidget *body);
    // The period chip that holds the keyboard focus, if one does.
    std::optional<AccountingPeriodScope> focusedPeriodChip() const;

    ControllerAccounting &m_accounting;
    std::optional<AccountingPeriodSelection> m_chosenPeriod;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_content = nullptr;
    AccountingPeriodFilterWidget *m_periodFilter = nullptr;
    bool m_started = false;
    bool m_rebuildQueued = false;
};

} // namespace orvane
