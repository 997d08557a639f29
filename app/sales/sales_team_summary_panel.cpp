/*
 * Shows a team's earnings on one card: three label and amount rows, then two muted lines for the
 * spend and for how the viewer's own earnings split. The constructor only formats the amounts it
 * is given. It does no sums, so figures that don't add up are shown as they are.
 */
#include "app/sales/sales_team_summary_panel.h"

#include "app/billing/billing_period.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

namespace {

// Appends one row to the column: the label stretches, which pushes the amount to the right edge.
// Highlighting changes only the amount's colour, size and weight. The labels belong to `parent`,
// while the row layout passes to the column through addLayout.
void addSummaryRow(QVBoxLayout *column, const QString &label, double amount, bool highlighted, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    auto *name = new QLabel(label, parent);
    name->setStyleSheet(QStringLiteral("color: rgba(213,210,208,0.6);"));
    row->addWidget(name, 1);
    auto *value = new QLabel(BillingConstantsHelper::formatUsd(amount), parent);
    value->setStyleSheet(highlighted ? QStringLiteral("color: #FBB03A; font-size: 14px; font-weight: 700;")
                                     : QStringLiteral("font-size: 12px; font-weight: 600;"));
    row->addWidget(value);
    column->addLayout(row);
    // The column's own spacing is 0, so this gap is what parts the rows; it also follows the last
    // row, ahead of the spend line.
    column->addSpacing(4);
}

} // namespace

SalesTeamSummaryPanel::SalesTeamSummaryPanel(const QString &label, const Amounts &amounts, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SalesTeamSummaryPanel"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#SalesTeamSummaryPanel { background: rgba(251,176,58,0.06); "
                                 "border: 1px solid rgba(251,176,58,0.25); border-radius: 8px; }"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(0);
    auto *heading = new QLabel(QStringLiteral("Team total · ") + label, this);
    heading->setStyleSheet(QStringLiteral("font-weight: 600;"));
    column->addWidget(heading);
    column->addSpacing(8);
    addSummaryRow(column, QStringLiteral("You earn (portfolio + override)"), amounts.youEarnUsd, true, this);
    addSummaryRow(column, QStringLiteral("Reps earn"), amounts.repsEarnUsd, false, this);
    addSummaryRow(column, QStringLiteral("Combined team commissions"), amounts.combinedUsd, true, this);
    auto *spend = new QLabel(BillingConstantsHelper::formatUsd(amounts.qualifyingSpendUsd) +
                                 QStringLiteral(" qualifying spend across you + reps"),
                             this);
    spend->setStyleSheet(QStringLiteral("color: rgba(213,210,208,0.6);"));
    column->addWidget(spend);
    // Breaks the first row's amount into its two parts, using the separate fields and not a
    // subtraction.
    auto *split = new QLabel(QStringLiteral("Your portfolio ") + BillingConstantsHelper::formatUsd(amounts.portfolioUsd) +
                                 QStringLiteral(" · Override ") + BillingConstantsHelper::formatUsd(amounts.overrideUsd),
                             this);
    split->setStyleSheet(QStringLiteral("color: rgba(213,210,208,0.6);"));
    column->addWidget(split);
}

} // namespace orvane
