#pragma once

#include "app/billing/token_transaction_record.h"

#include <QWidget>

class QLabel;

namespace orvane {

// A record's token and dollar amounts, 76 and 72 wide, 8 apart, right-aligned;
// a cell without an amount shows a faint dash.
class BillingTransactionAmountCells : public QWidget {
    Q_OBJECT
public:
    static constexpr int tokenWidth = 76;
    static constexpr int usdWidth = 72;
    static constexpr int spacing = 8;
    static inline const QString placeholder = QStringLiteral("\u2014");

    explicit BillingTransactionAmountCells(const TokenTransactionRecord &record, QWidget *parent = nullptr);

    QLabel *tokenCell() const { return m_token; }
    QLabel *usdCell() const { return m_usd; }

private:
    QLabel *m_token;
    QLabel *m_usd;
};

} // namespace orvane
