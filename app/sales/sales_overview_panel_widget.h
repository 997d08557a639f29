/*
 * Declares a panel that takes its figures, labels and callbacks in a single Inputs value at
 * construction; the class offers no setter for them, so changed figures need a new panel. The key
 * figures stay reachable from outside through kpiStrip().
 */
#pragma once

#include "app/sales/sales_period.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;

namespace orvane {

class SalesKpiStripWidget;

// The head of the Earnings page: estimated earnings with their change, the
// period filter, the key figures and the commission chart's card.
class SalesOverviewPanelWidget : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        QString periodLabel;
        double estimatedEarningsUsd = 0.0;
        double qualifyingSpendUsd = 0.0;
        qint64 memberCount = 0;
        std::function<void()> openReferrals;
        QList<double> chartValues;
        QList<QDateTime> chartTimes;
        bool hasDailyBreakdown = false;
        QString rateLabel;
        // An empty value means there is no override to state, which is distinct from an override
        // of 0.0.
        std::optional<double> teamOverrideUsd;
        bool isYear = false;
        QWidget *periodFilter = nullptr;
        // Left at its default, both values are 0, so showBadge() is false and changePercent() is
        // empty.
        SalesPeriodDelta earningsDelta;
        SalesPeriodDelta spendDelta;
    };

    explicit SalesOverviewPanelWidget(const Inputs &inputs, QWidget *parent = nullptr);

    SalesKpiStripWidget *kpiStrip() const { return m_strip; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QBoxLayout *m_head = nullptr;
    QWidget *m_hero = nullptr;
    QWidget *m_filter = nullptr;
    SalesKpiStripWidget *m_strip = nullptr;
    bool m_wide = false;
};

} // namespace orvane
