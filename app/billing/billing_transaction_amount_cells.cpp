/*
 * Lays out a record's token and dollar amounts as two fixed-width cells in a row.
 * BillingTransactionHelper supplies an optional text and a colour for each, and
 * billingAmountCell() turns them into a label. The widths and spacing are public constants that
 * the column header reuses, so a change to them moves both.
 */
#include "app/billing/billing_transaction_amount_cells.h"

#include "app/billing/billing_transaction_helper.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/theme_values.h"

#include <QHBoxLayout>
#include <QLabel>

#include <optional>

namespace orvane {

namespace {

// The fixed width makes amounts line up from row to row, whatever their length: 76 + 8 + 72 gives
// 156 pixels for the pair.
QLabel *billingAmountCell(const std::optional<QString> &text, quint32 color, int width, QWidget *parent)
{
    auto *cell = new QLabel(text.value_or(BillingTransactionAmountCells::placeholder), parent);
    cell->setTextFormat(Qt::PlainText);
    cell->setFixedWidth(width);
    cell->setAlignment(Qt::AlignRight | Qt::AlignTop);
    cell->setFont(orvaneFont(CustomTextSize::size13(parent), 700));
    QPalette palette = cell->palette();
    // Without a text the passed colour is ignored, and the dash gets its own faint one.
    palette.setColor(QPalette::WindowText, text ? rgba(color) : withAlphaColor(0xFFD5D2D0, 0.45));
    cell->setPalette(palette);
    return cell;
}

} // namespace

BillingTransactionAmountCells::BillingTransactionAmountCells(const TokenTransactionRecord &record, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    m_token = billingAmountCell(BillingTransactionHelper::tokenColumnLabel(record),
                                BillingTransactionHelper::tokenColumnColor(record), tokenWidth, this);
    m_token->setObjectName(QStringLiteral("billingTokenCell"));
    m_usd = billingAmountCell(BillingTransactionHelper::usdColumnLabel(record),
                              BillingTransactionHelper::usdColumnColor(record), usdWidth, this);
    m_usd->setObjectName(QStringLiteral("billingUsdCell"));
    row->addWidget(m_token);
    row->addWidget(m_usd);
}

} // namespace orvane
