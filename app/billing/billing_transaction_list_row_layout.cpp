/*
 * Places three given widgets in one horizontal row; adding them to the layout makes this widget
 * their parent, so it deletes them, and m_trailing is a plain pointer without ownership.
 */
#include "app/billing/billing_transaction_list_row_layout.h"

#include <QHBoxLayout>

namespace orvane {

BillingTransactionListRowLayout::BillingTransactionListRowLayout(QWidget *leading, QWidget *body, QWidget *trailing,
                                                                 int verticalPadding, QWidget *parent)
    : QWidget(parent), m_trailing(trailing)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(leftInset, verticalPadding, rightInset, verticalPadding);
    row->setSpacing(gap);
    row->addWidget(leading, 0, Qt::AlignTop);
    row->addWidget(body, 1, Qt::AlignTop);
    row->addWidget(trailing, 0, Qt::AlignTop);
}

} // namespace orvane
