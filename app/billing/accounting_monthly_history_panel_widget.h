#pragma once

#include "app/billing/accounting_type_series.h"

#include <QList>
#include <QStringList>
#include <QWidget>

namespace orvane {

// Every month of the ledger, newest first, with a pill per type that earned.
class AccountingMonthlyHistoryPanelWidget : public QWidget {
    Q_OBJECT
public:
    explicit AccountingMonthlyHistoryPanelWidget(const QList<MonthlyAccountingSummary> &summaries,
                                                 QWidget *parent = nullptr);

    // The pill texts of each month row, in row order.
    const QList<QStringList> &pillTexts() const { return m_pills; }

private:
    QList<QStringList> m_pills;
};

} // namespace orvane
