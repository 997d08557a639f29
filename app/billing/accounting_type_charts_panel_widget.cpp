/*
 * Builds one card for each activity type it is given and arranges the cards in a grid that has one
 * or two columns depending on the widget's width. The cards and their sparklines are made once, in
 * the constructor, from the series passed in; after that only their grid positions change.
 * Construction places them in a single column, and each resize works out the column count again
 * and moves the cards when it differs. New figures therefore need a new panel.
 */
#include "app/billing/accounting_type_charts_panel_widget.h"

#include "app/ai/markup/conversation_context_helper.h"
#include "app/billing/accounting_page_parts.h"
#include "app/billing/billing_period.h"
#include "app/billing/billing_transaction_helper.h"
#include "app/billing/billing_type_colors.h"
#include "app/billing/ide_performance_sparkline_widget.h"
#include "app/ui/orvane_colors.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>

namespace orvane {

QString AccountingTypeChartsPanelWidget::valueText(const AccountingTypeSeries &series)
{
    // The total is a double even for tokens, so it is rounded to a whole number before grouping:
    // 1234.6 is shown as 1235.
    if (series.isTokenUsage)
        return ConversationContextHelper::_formatGroupedNumber(qint64(std::llround(series.total)));
    return BillingConstantsHelper::formatUsd(series.total);
}

QString AccountingTypeChartsPanelWidget::captionText(const AccountingTypeSeries &series)
{
    // Decided by the count and not the total, so payments that add up to zero still count as
    // activity.
    if (series.count == 0)
        return QStringLiteral("No activity in this period");
    return QString::number(series.count) + (series.isTokenUsage ? QStringLiteral(" AI turns") : QStringLiteral(" payments"));
}

AccountingTypeChartsPanelWidget::AccountingTypeChartsPanelWidget(const QList<AccountingTypeSeries> &series,
                                                                 QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AccountingTypeChartsPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(AccountingPageParts::text(QStringLiteral("By activity type"), this, rgba(OrvaneColors::text), 16, 700));
    column->addWidget(AccountingPageParts::muted(QStringLiteral("Same categories as Billings \u00b7 one chart per type"), this));
    column->addSpacing(8);
    m_grid = new QGridLayout;
    m_grid->setSpacing(12);
    column->addLayout(m_grid);

    for (const AccountingTypeSeries &one : series) {
        // One accent per type, shared by the badge, the headline figure and the sparkline.
        const QColor accent = QColor::fromRgba(BillingTypeColors::accentForFilter(one.filter));
        QFrame *card = AccountingPageParts::panel(this, QStringLiteral("AccountingTypeChartCard"));
        auto *cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(12, 12, 12, 12);
        cardColumn->setSpacing(8);
        auto *head = new QHBoxLayout;
        head->addWidget(AccountingPageParts::badge(BillingTransactionHelper::iconForFilter(one.filter), accent, 32, card));
        auto *label = AccountingPageParts::text(one.filter.label, card, rgba(OrvaneColors::text), 0, 600);
        // The label wraps and takes the spare width, so a long name grows downwards and leaves the
        // figure beside it room.
        label->setWordWrap(true);
        head->addWidget(label, 1);
        head->addWidget(AccountingPageParts::text(valueText(one), card, accent, 0, 700));
        cardColumn->addLayout(head);
        SparklineCardParams chart;
        chart.title = QStringLiteral("Trend");
        chart.valueText = valueText(one);
        chart.unit = one.isTokenUsage ? QStringLiteral("tokens") : QStringLiteral("USD");
        chart.caption = captionText(one);
        chart.values = one.values;
        chart.timestamps = one.dates;
        chart.accentColor = accent;
        chart.showGrid = false;
        chart.decimals = one.isTokenUsage ? 0 : 2;
        chart.cardHeight = 112;
        chart.chartHeight = 60;
        auto *sparkline = new IdePerformanceSparklineWidget(chart, card);
        m_charts.append(sparkline);
        cardColumn->addWidget(sparkline);
        m_cards.append(card);
    }
    // m_columns starts at 0, so this first call gets past the early return in place() and puts the
    // cards into the grid.
    place(1);
}

void AccountingTypeChartsPanelWidget::place(int columns)
{
    // Resize events come in quick succession while a window is dragged; the layout is touched only
    // when the count changes. The count must be at least 1, as it divides below.
    if (columns == m_columns)
        return;
    m_columns = columns;
    // Taking a card out of the grid neither deletes it nor changes its parent, so the same widgets
    // can be added again.
    for (QWidget *card : std::as_const(m_cards))
        m_grid->removeWidget(card);
    // Fills row by row: with two columns the card at index 3 lands in row 1, column 1.
    for (int i = 0; i < m_cards.size(); ++i)
        m_grid->addWidget(m_cards[i], i / columns, i % columns);
}

void AccountingTypeChartsPanelWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The threshold itself counts as wide: 719 gives one column, 720 gives two.
    place(event->size().width() >= kTwoColumnMinWidth ? 2 : 1);
}

} // namespace orvane
