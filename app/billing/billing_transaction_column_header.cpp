/*
 * Builds the "Tokens" and "USD" headings and places them through the same row layout class that
 * the list rows use. Widths and spacing come from BillingTransactionAmountCells, so the headings
 * keep to the columns when those constants change. The bar wraps the header in side insets.
 */
#include "app/billing/billing_transaction_column_header.h"

#include "app/billing/billing_text_label.h"
#include "app/billing/billing_transaction_amount_cells.h"
#include "app/billing/billing_transaction_list_row_layout.h"
#include "app/ui/orvane_colors.h"

#include <QHBoxLayout>
#include <QLabel>

namespace orvane {

BillingTransactionAmountHeaderLabels::BillingTransactionAmountHeaderLabels(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(BillingTransactionAmountCells::spacing);
    const struct {
        const char *text;
        int width;
    } cells[] = {{"Tokens", BillingTransactionAmountCells::tokenWidth}, {"USD", BillingTransactionAmountCells::usdWidth}};
    for (const auto &cell : cells) {
        QLabel *label = billingTextLabel(QString::fromUtf8(cell.text), this, 11, 600, OrvaneColors::mutedText);
        // billingTextLabel() turns wrapping on; a heading has to stay on one line. The right
        // alignment matches the amounts below.
        label->setWordWrap(false);
        label->setFixedWidth(cell.width);
        label->setAlignment(Qt::AlignRight);
        row->addWidget(label);
    }
}

BillingTransactionColumnHeader::BillingTransactionColumnHeader(QWidget *parent) : QWidget(parent)
{
    // An empty widget of fixed width holds the place of a row's leading part, and another empty
    // one stands in for its middle, leaving just the amount headings visible. They start without a
    // parent and get one when they are laid out.
    auto *leading = new QWidget;
    leading->setFixedWidth(34);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new BillingTransactionListRowLayout(leading, new QWidget, new BillingTransactionAmountHeaderLabels, 8));
}

BillingTransactionColumnHeaderBar::BillingTransactionColumnHeaderBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("billingColumnHeaderBar"));
    auto *row = new QHBoxLayout(this);
    // The same side insets as the group panels in the scrolling column.
    row->setContentsMargins(16, 4, 16, 0);
    row->addWidget(new BillingTransactionColumnHeader(this));
}

} // namespace orvane
