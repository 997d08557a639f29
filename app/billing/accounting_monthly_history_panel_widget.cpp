/*
 * Builds one row per monthly summary, in the order given, inside a bordered box under a heading.
 * Each row shows the month, its total, its payment count and a pill for every filter with a
 * positive amount. Everything is built once in the constructor, which also records the pill texts
 * by row.
 */
#include "app/billing/accounting_monthly_history_panel_widget.h"

#include "app/billing/accounting_page_parts.h"
#include "app/billing/accounting_revenue_helper.h"
#include "app/billing/billing_period.h"
#include "app/billing/billing_type_colors.h"
#include "app/ui/orvane_colors.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

AccountingMonthlyHistoryPanelWidget::AccountingMonthlyHistoryPanelWidget(
    const QList<MonthlyAccountingSummary> &summaries, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AccountingMonthlyHistory"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // With no months the panel hides itself before any heading or box is made, and the pill list
    // stays empty. The explicit hide also keeps it hidden when its parent is shown.
    if (summaries.isEmpty()) {
        hide();
        return;
    }
    column->addWidget(AccountingPageParts::text(QStringLiteral("Monthly history"), this, rgba(OrvaneColors::text), 16, 700));
    column->addWidget(AccountingPageParts::muted(QStringLiteral("Ledger-style breakdown by calendar month"), this));
    column->addSpacing(8);
    QFrame *box = AccountingPageParts::panel(this, QStringLiteral("AccountingMonthBox"));
    auto *rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    column->addWidget(box);
    const QColor amber = QColor::fromRgba(AccountingPageParts::pageAmber);
    for (int i = 0; i < summaries.size(); ++i) {
        const MonthlyAccountingSummary &summary = summaries[i];
        // Dividers go before every row but the first, so three months get two lines and none at
        // the edges.
        if (i > 0) {
            auto *line = new QFrame(box);
            line->setFixedHeight(1);
            line->setStyleSheet(QStringLiteral("background: rgba(213,210,208,0.17);"));
            rows->addWidget(line);
        }
        auto *row = new QWidget(box);
        auto *rowColumn = new QVBoxLayout(row);
        rowColumn->setContentsMargins(14, 12, 14, 12);
        rowColumn->setSpacing(6);
        auto *first = new QHBoxLayout;
        first->addWidget(AccountingPageParts::text(summary.monthKey, row, rgba(OrvaneColors::text), 0, 700));
        first->addStretch(1);
        first->addWidget(AccountingPageParts::text(BillingConstantsHelper::formatUsd(summary.totalUsd), row, amber, 0, 700));
        rowColumn->addLayout(first);
        rowColumn->addWidget(AccountingPageParts::muted(AccountingPageParts::paymentsText(summary.paymentCount), row));
        // The pills wrap onto as many lines as they need, 12 apart.
        auto *pills = new QGridLayout;
        pills->setHorizontalSpacing(12);
        pills->setVerticalSpacing(6);
        QStringList texts;
        for (const BillingTransactionFilter &filter : AccountingRevenueHelper::tableFilters()) {
            // Written as a negated test so that NaN is skipped along with zero and negative
            // amounts.
            const double amount = summary.amountFor(filter);
            if (!(amount > 0))
                continue;
            const QString text = filter.label + QLatin1Char(' ') + BillingConstantsHelper::formatUsd(amount);
            const QColor accent = QColor::fromRgba(BillingTypeColors::accentForFilter(filter));
            QColor tint = accent;
            tint.setAlphaF(0.12f);
            QLabel *pill = AccountingPageParts::text(text, row, accent, 0, 600);
            // The new rules are appended because setStyleSheet replaces the whole sheet, which
            // would lose what text() had set. The tint is written with its alpha as #AARRGGBB,
            // while the border uses the plain accent.
            pill->setStyleSheet(pill->styleSheet() + QStringLiteral(" background: %1; border: 1px solid %2; "
                                                                   "border-radius: 10px; padding: 3px 9px;")
                                                         .arg(tint.name(QColor::HexArgb), accent.name()));
            // Counts pills already placed, not filters visited, so skipped filters leave no gaps.
            // With three per line, the fourth pill has index 3 and lands in row 1, column 0.
            const int index = int(texts.size());
            pills->addWidget(pill, index / 3, index % 3, Qt::AlignLeft);
            texts.append(text);
        }
        // Column 3 holds no pill; it takes the spare width so that the pills stay packed to the
        // left.
        pills->setColumnStretch(3, 1);
        rowColumn->addLayout(pills);
        // Appended even when the month has no pills, so that index i here always matches row i.
        m_pills.append(texts);
        rows->addWidget(row);
    }
}

} // namespace orvane
