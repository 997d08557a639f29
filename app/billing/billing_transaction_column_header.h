#pragma once

#include <QWidget>

namespace orvane {

// "Tokens" and "USD" over the two amount cells.
class BillingTransactionAmountHeaderLabels : public QWidget {
    Q_OBJECT
public:
    explicit BillingTransactionAmountHeaderLabels(QWidget *parent = nullptr);
};

// The amount header labels placed by the rows' own layout, so they stand
// over the amount cells.
class BillingTransactionColumnHeader : public QWidget {
    Q_OBJECT
public:
    explicit BillingTransactionColumnHeader(QWidget *parent = nullptr);
};

// The header above the list's scrolling part, inset like the rows' panels.
class BillingTransactionColumnHeaderBar : public QWidget {
    Q_OBJECT
public:
    explicit BillingTransactionColumnHeaderBar(QWidget *parent = nullptr);
};

} // namespace orvane
