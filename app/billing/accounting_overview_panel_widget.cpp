/*
 * Lays out a period's sales card: a badge, the total with its payment count, and a revenue chart
 * below. The constructor fills everything from its arguments, and resizeEvent() later only decides
 * whether the payments chip fits.
 */
#include "app/billing/accounting_overview_panel_widget.h"

#include "app/billing/accounting_page_parts.h"
#include "app/billing/billing_period.h"
#include "app/billing/ide_performance_sparkline_widget.h"
#include "app/ui/orvane_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace orvane {

AccountingOverviewPanelWidget::AccountingOverviewPanelWidget(const QString &periodLabel, double revenue,
                                                             int paymentCount, const QList<double> &values,
                                                             const QList<QDateTime> &dates, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("AccountingOverviewPanel"));
    // The selector names this object because QLabel is also a QFrame; a bare QFrame rule would
    // draw the border and background around the labels inside too.
    setStyleSheet(QStringLiteral("QFrame#AccountingOverviewPanel { background: #242736; border: 1px solid "
                                 "rgba(213,210,208,0.17); border-radius: 12px; }"));
    const QColor amber = QColor::fromRgba(AccountingPageParts::pageAmber);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto *top = new QHBoxLayout;
    top->addWidget(AccountingPageParts::badge(QStringLiteral("payments"), amber, 40, this), 0, Qt::AlignTop);
    auto *metrics = new QVBoxLayout;
    metrics->setSpacing(2);
    metrics->addWidget(AccountingPageParts::muted(QStringLiteral("Total sales"), this, 11));
    auto *total = AccountingPageParts::text(BillingConstantsHelper::formatUsd(revenue), this, rgba(OrvaneColors::text),
                                            26, 700);
    total->setObjectName(QStringLiteral("AccountingTotalSales"));
    metrics->addWidget(total);
    metrics->addWidget(AccountingPageParts::muted(
        periodLabel + QStringLiteral(" \u00b7 ") + AccountingPageParts::paymentsText(paymentCount), this));
    // The metrics take all spare width, which pushes the chip to the right edge.
    top->addLayout(metrics, 1);
    m_chip = AccountingPageParts::text(AccountingPageParts::paymentsText(paymentCount), this, amber, 0, 600);
    m_chip->setObjectName(QStringLiteral("AccountingPaymentsChip"));
    m_chip->setStyleSheet(m_chip->styleSheet() +
                          QStringLiteral(" background: rgba(251,176,58,0.15); border-radius: 12px; padding: 4px 10px;"));
    // Starts hidden because the final width is not known yet; resizeEvent() shows it when there is
    // room. The payment count also stands in the line under the total, so a narrow panel still
    // shows it.
    m_chip->setVisible(false);
    top->addWidget(m_chip, 0, Qt::AlignTop);
    column->addLayout(top);

    SparklineCardParams chart;
    chart.title = QStringLiteral("Total revenue");
    // Formatted from the same revenue as the large total above, so the two figures agree. The
    // chart points come separately from values and dates, which are passed on unchanged and not
    // summed or checked against revenue here.
    chart.valueText = BillingConstantsHelper::formatUsd(revenue);
    chart.unit = QStringLiteral("USD");
    chart.caption = QStringLiteral("All services combined");
    chart.values = values;
    chart.timestamps = dates;
    chart.accentColor = amber;
    chart.showGrid = true;
    chart.decimals = 2;
    chart.cardHeight = 168;
    chart.chartHeight = 96;
    column->addWidget(new IdePerformanceSparklineWidget(chart, this));
}

void AccountingOverviewPanelWidget::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // Decided anew on each resize from the new width: 639 hides the chip, 640 shows it. A hidden
    // widget takes no room in the layout, so the metrics gain its space. m_chip needs no null
    // test, as the constructor always sets it.
    m_chip->setVisible(event->size().width() >= kChipMinWidth);
}

} // namespace orvane
