/*
 * Puts together the earnings panel: period filter and headline amount, key-figure strip, then
 * commission chart. All of it is filled once from a single Inputs value; amounts are formatted
 * here but not recalculated, so the caller must pass figures that belong to the same period. Year
 * or month, daily breakdown and a positive team override decide the wording and the last card.
 * After construction only the head changes, switching between stacked and side by side as the
 * panel is resized.
 */
#include "app/sales/sales_overview_panel_widget.h"

#include "app/billing/billing_period.h"
#include "app/billing/ide_performance_sparkline_widget.h"
#include "app/sales/sales_kpi_strip_widget.h"
#include "app/ui/orvane_colors.h"
#include "app/sales/sales_metrics_helper.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLocale>

namespace orvane {

namespace {

QLabel *overviewMuted(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: rgba(213,210,208,0.6);"));
    return label;
}

// True guarantees that the override holds a value, so callers dereference it after this test. An
// override of 0 counts as none.
bool overviewHasOverride(const SalesOverviewPanelWidget::Inputs &in)
{
    return in.teamOverrideUsd && *in.teamOverrideUsd > 0;
}

QWidget *earningsHero(const SalesOverviewPanelWidget::Inputs &in, QWidget *parent)
{
    auto *hero = new QWidget(parent);
    auto *column = new QVBoxLayout(hero);
    column->setContentsMargins(0, 0, 0, 0);
    auto *caption = overviewMuted(QStringLiteral("Estimated earnings"), hero);
    // A new style sheet replaces the one set by overviewMuted, so the muted colour has to be
    // repeated here.
    caption->setStyleSheet(QStringLiteral("color: rgba(213,210,208,0.6); font-size: 11px; font-weight: 600;"));
    column->addWidget(caption);
    auto *amount = new QLabel(BillingConstantsHelper::formatUsd(in.estimatedEarningsUsd), hero);
    amount->setObjectName(QStringLiteral("SalesEstimatedEarnings"));
    amount->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: 700;"));
    column->addWidget(amount);
    // The comparison line takes the place of the plain period label; without a comparison to show,
    // the label stands there instead.
    if (in.earningsDelta.showBadge()) {
        auto *line = new QLabel(SalesKpiStripWidget::deltaText(in.earningsDelta, true), hero);
        line->setObjectName(QStringLiteral("SalesHeroDeltaLine"));
        line->setStyleSheet(QStringLiteral("color: %1;").arg(SalesKpiStripWidget::deltaColor(in.earningsDelta)));
        line->setAccessibleName(line->text());
        column->addWidget(line);
    } else {
        column->addWidget(overviewMuted(in.periodLabel, hero));
    }
    column->addWidget(overviewMuted(BillingConstantsHelper::formatUsd(in.qualifyingSpendUsd) +
                                        QStringLiteral(" qualifying spend · ") + in.rateLabel +
                                        QStringLiteral(" on your portfolio"),
                                    hero));
    // The override is already part of the headline amount. This line only names its share and adds
    // nothing to it.
    if (overviewHasOverride(in))
        column->addWidget(overviewMuted(QStringLiteral("Includes ") + BillingConstantsHelper::formatUsd(*in.teamOverrideUsd) +
                                            QStringLiteral(" team override"),
                                        hero));
    return hero;
}

// Makes four cards in every case; only the last one varies. The braces fill SalesKpiItem by
// position: label, value, icon, caption, delta, tap action, hint, so a change to that struct's
// field order must be followed here.
QList<SalesKpiItem> overviewItems(const SalesOverviewPanelWidget::Inputs &in)
{
    QList<SalesKpiItem> items;
    SalesKpiItem spend{QStringLiteral("Qualifying spend"), BillingConstantsHelper::formatUsd(in.qualifyingSpendUsd),
                       QStringLiteral("payments"), in.periodLabel + QStringLiteral(" token PAYG & AI"), in.spendDelta,
                       {}, std::nullopt};
    // The card's spoken name leaves out the badge text, so the hint tells a screen reader which
    // period the figure is compared with.
    if (in.spendDelta.showBadge())
        spend.hint = QStringLiteral("vs ") + in.spendDelta.previousLabel;
    items.append(spend);
    // The one card given an action. If openReferrals is empty, the card turns into a plain figure.
    items.append({QStringLiteral("Referrals"), QLocale(QLocale::English, QLocale::UnitedStates).toString(in.memberCount),
                  QStringLiteral("people"), QStringLiteral("Open portfolio"), std::nullopt, in.openReferrals,
                  QStringLiteral("Open referral list")});
    items.append({QStringLiteral("Your rate"), in.rateLabel, QStringLiteral("percent"),
                  QStringLiteral("Commission on your portfolio"), std::nullopt, {}, std::nullopt});
    // With an override the last card shows its amount; otherwise it counts the chart points above
    // zero, so values of 0, 4.20, 0 and 1.00 show as 2.
    if (overviewHasOverride(in)) {
        items.append({QStringLiteral("Team override"), BillingConstantsHelper::formatUsd(*in.teamOverrideUsd),
                      QStringLiteral("supervisor_account"), QStringLiteral("Included in estimated earnings"), std::nullopt,
                      {}, std::nullopt});
    } else {
        // The points are months for a year and days for a month. A month without daily figures
        // gets a caption that says why the count has nothing to go on.
        const QString caption =
            in.isYear ? QStringLiteral("Months with commission in ") + in.periodLabel
            : in.hasDailyBreakdown ? QStringLiteral("Days with commission in ") + in.periodLabel
                                   : QStringLiteral("Monthly total only — daily chart for the current month");
        items.append({in.isYear ? QStringLiteral("Months earning") : QStringLiteral("Days earning"),
                      QString::number(SalesMetricsHelper::countPositiveValues(in.chartValues)),
                      QStringLiteral("calendar_today"), caption, std::nullopt, {}, std::nullopt});
    }
    return items;
}

// The year test comes first because a year's chart holds monthly totals whatever the daily flag
// says. The UTC note appears only with daily points, whose days are UTC days.
QString overviewChartCaption(const SalesOverviewPanelWidget::Inputs &in)
{
    if (in.isYear)
        return in.periodLabel + QStringLiteral(" · monthly totals in chart");
    if (in.hasDailyBreakdown)
        return in.periodLabel + QStringLiteral(" (UTC) · token PAYG & AI · ") + in.rateLabel +
               QStringLiteral(" on your portfolio");
    return in.periodLabel + QStringLiteral(" · monthly total only (daily chart for current month)");
}

} // namespace

SalesOverviewPanelWidget::SalesOverviewPanelWidget(const Inputs &inputs, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SalesOverviewPanel"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#SalesOverviewPanel { background: #242736; border: 1px solid rgba(36,39,54,0.35); "
                                 "border-radius: 10px; }"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(0);
    m_head = new QBoxLayout(QBoxLayout::TopToBottom);
    m_head->setSpacing(16);
    // Kept as a member because resizeEvent moves it within the head.
    m_hero = earningsHero(inputs, this);
    m_filter = inputs.periodFilter;
    // The filter is optional and made by the caller. Reparenting hands it to the panel, which then
    // deletes it with its other children.
    if (m_filter) {
        m_filter->setParent(this);
        m_filter->setMaximumWidth(280);
        m_head->addWidget(m_filter);
    }
    m_head->addWidget(m_hero);
    column->addLayout(m_head);
    column->addSpacing(16);
    m_strip = new SalesKpiStripWidget(overviewItems(inputs), this);
    column->addWidget(m_strip);
    column->addSpacing(12);
    SparklineCardParams chart;
    chart.variant = SparklineCardVariant::inset;
    chart.cardHeight = 168;
    chart.chartHeight = 96;
    chart.title = inputs.isYear ? QStringLiteral("Monthly commission") : QStringLiteral("Daily commission");
    chart.valueText = BillingConstantsHelper::formatUsd(inputs.estimatedEarningsUsd);
    chart.unit = QStringLiteral("USD");
    chart.caption = overviewChartCaption(inputs);
    // Values and times are parallel lists: entry i of one belongs to entry i of the other.
    chart.values = inputs.chartValues;
    chart.timestamps = inputs.chartTimes;
    chart.accentColor = QColor::fromRgba(OrvaneColors::accent);
    chart.showGrid = true;
    chart.decimals = 2;
    auto *card = new IdePerformanceSparklineWidget(std::move(chart), this);
    card->setObjectName(QStringLiteral("SalesCommissionChart"));
    column->addWidget(card);
}

void SalesOverviewPanelWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Measures the panel's own width, not the window's, so a narrow column in a wide window stays
    // stacked.
    const bool wide = width() >= 720;
    // Nothing moves while the width stays on the same side of 720, or when the hero is alone in
    // the head.
    if (wide == m_wide || !m_filter)
        return;
    m_wide = wide;
    // Both are taken out and added again because turning the direction alone would keep the old
    // order: the filter leads when stacked, the hero when side by side.
    m_head->removeWidget(m_filter);
    m_head->removeWidget(m_hero);
    m_head->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (wide) {
        // The stretch gives spare width to the hero, while the filter keeps to the top right at no
        // more than 280 wide.
        m_head->addWidget(m_hero, 1);
        m_head->addWidget(m_filter, 0, Qt::AlignTop);
    } else {
        m_head->addWidget(m_filter);
        m_head->addWidget(m_hero);
    }
}

} // namespace orvane
