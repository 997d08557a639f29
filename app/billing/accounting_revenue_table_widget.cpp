/*
 * Builds the table once, in the constructor: a title, a caption and a panel in which a header, the
 * dollar series and a total are stacked as separate row widgets. The `addRow` lambda both lays a
 * row out and keeps its strings, so rowTexts() mirrors what is on screen. Revenue and payment
 * count are taken from the caller as given, and the shares are measured against that revenue; the
 * new and renewal sums are added up here while the series are walked.
 */
#include "app/billing/accounting_revenue_table_widget.h"

#include "app/billing/accounting_page_parts.h"
#include "app/billing/billing_period.h"
#include "app/billing/billing_transaction_helper.h"
#include "app/billing/billing_type_colors.h"
#include "app/ui/orvane_colors.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace orvane {

namespace {

// Shown instead of a count where there is no new and renewal split to report, so that it does not
// read as zero.
const QString kTableDash = QStringLiteral("\u2014");

QFrame *tableDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(213,210,208,0.17);"));
    return line;
}

// Five shares of the free width and a fixed 52 for the last column.
void tableColumns(QGridLayout *grid)
{
    // Each row has a grid of its own, so the columns line up because all rows get these same
    // numbers. The stretches add up to 14: the type column takes about 5/14 of the free width.
    const int stretches[] = {5, 2, 2, 2, 3};
    for (int i = 0; i < 5; ++i)
        grid->setColumnStretch(i, stretches[i]);
    grid->setColumnMinimumWidth(5, 52);
}

} // namespace

QString AccountingRevenueTableWidget::shareText(double total, double revenue)
{
    // Without positive revenue the share is 0, which avoids a division by zero. Halves round away
    // from zero: 25 of 200 is 12.5 and shows as 13%. Each share is rounded alone, so three equal
    // types show 33% each, 99% together.
    const double share = revenue > 0 ? total / revenue : 0;
    return QString::number(std::lround(share * 100)) + QLatin1Char('%');
}

AccountingRevenueTableWidget::AccountingRevenueTableWidget(const QList<AccountingTypeSeries> &series, double revenue,
                                                           int paymentCount, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AccountingRevenueTable"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(AccountingPageParts::text(QStringLiteral("Revenue summary"), this, rgba(OrvaneColors::text), 16, 700));
    column->addWidget(AccountingPageParts::muted(QStringLiteral("USD sales by type (excludes AI token usage)"), this));
    column->addSpacing(8);
    QFrame *box = AccountingPageParts::panel(this, QStringLiteral("AccountingRevenueBox"));
    auto *boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(0, 0, 0, 0);
    boxColumn->setSpacing(0);
    column->addWidget(box);

    const QColor dim = withAlphaColor(OrvaneColors::mutedText, 0.45);
    const auto addRow = [&](const QStringList &cells, const QList<QColor> &colors, const QList<int> &weights,
                            const QString &icon, const QColor &accent, bool footer) {
        auto *row = new QWidget(box);
        if (footer)
            row->setStyleSheet(QStringLiteral("background: rgba(26,26,38,0.8);"));
        auto *grid = new QGridLayout(row);
        grid->setContentsMargins(12, 10, 12, 10);
        tableColumns(grid);
        for (int i = 0; i < cells.size(); ++i) {
            QLabel *cell = AccountingPageParts::text(cells[i], row, colors.value(i), 0, weights.value(i, 400));
            cell->setAlignment(i == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
            // With an icon the first cell shares column 0 with the badge in a nested layout, so
            // the plain placement below is skipped.
            if (i == 0 && !icon.isEmpty()) {
                auto *type = new QHBoxLayout;
                type->setSpacing(8);
                type->addWidget(AccountingPageParts::badge(icon, accent, 28, row));
                type->addWidget(cell, 1);
                grid->addLayout(type, 0, 0);
                continue;
            }
            grid->addWidget(cell, 0, i);
        }
        boxColumn->addWidget(row);
        m_rows.append(cells);
    };

    const QColor muted = rgba(OrvaneColors::mutedText);
    const QColor text = rgba(OrvaneColors::text);
    addRow({QStringLiteral("TYPE"), QStringLiteral("NEW"), QStringLiteral("RENEWALS"), QStringLiteral("PAYMENTS"),
            QStringLiteral("REVENUE"), QStringLiteral("SHARE")},
           {muted, muted, muted, muted, muted, muted}, {700, 700, 700, 700, 700, 700}, QString(), QColor(), false);

    int newSum = 0;
    int renewalSum = 0;
    // Decides between sums and dashes in the total row: it takes a payment in a series with a
    // split. Without one, such series still show 0 in their own rows while the total shows dashes.
    bool anyBreakdownPaid = false;
    for (const AccountingTypeSeries &one : series) {
        if (one.isTokenUsage)
            continue;
        const QColor accent = QColor::fromRgba(BillingTypeColors::accentForFilter(one.filter));
        const bool split = one.hasNewRenewBreakdown();
        if (split) {
            newSum += one.newCount;
            renewalSum += one.renewalCount;
            anyBreakdownPaid |= one.count > 0;
        }
        boxColumn->addWidget(tableDivider(box));
        addRow({one.filter.label, split ? QString::number(one.newCount) : kTableDash,
                split ? QString::number(one.renewalCount) : kTableDash, QString::number(one.count),
                BillingConstantsHelper::formatUsd(one.total), shareText(one.total, revenue)},
               {text, split ? text : dim, split ? text : dim, text, text, accent}, {400, 400, 400, 400, 700, 600},
               BillingTransactionHelper::iconForFilter(one.filter), accent, false);
    }
    boxColumn->addWidget(tableDivider(box));
    const QColor amber = QColor::fromRgba(AccountingPageParts::pageAmber);
    // New and renewals may add up to less than the payment count, as series without a split are in
    // neither sum.
    addRow({QStringLiteral("Total"), anyBreakdownPaid ? QString::number(newSum) : kTableDash,
            anyBreakdownPaid ? QString::number(renewalSum) : kTableDash, QString::number(paymentCount),
            BillingConstantsHelper::formatUsd(revenue), QString()},
           {text, anyBreakdownPaid ? text : dim, anyBreakdownPaid ? text : dim, text, amber, text},
           {700, 400, 400, 400, 800, 400}, QString(), QColor(), true);
}

} // namespace orvane
