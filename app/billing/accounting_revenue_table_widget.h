#pragma once

#include "app/billing/accounting_type_series.h"

#include <QFrame>
#include <QList>
#include <QStringList>

namespace orvane {

// Dollar sales by type with new and renewal counts, AI usage left out.
class AccountingRevenueTableWidget : public QWidget {
    Q_OBJECT
public:
    AccountingRevenueTableWidget(const QList<AccountingTypeSeries> &series, double revenue, int paymentCount,
                                 QWidget *parent = nullptr);

    // The cells of each row as shown, the footer last.
    const QList<QStringList> &rowTexts() const { return m_rows; }
    // Of the revenue, as a whole percent; "0%" without revenue.
    static QString shareText(double total, double revenue);

private:
    QList<QStringList> m_rows;
};

} // namespace orvane
