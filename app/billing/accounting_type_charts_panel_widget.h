#pragma once

#include "app/billing/accounting_type_series.h"

#include <QList>
#include <QWidget>

class QGridLayout;

namespace orvane {

class IdePerformanceSparklineWidget;

// One trend card per activity type, two columns from 720 wide.
class AccountingTypeChartsPanelWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTwoColumnMinWidth = 720;

    explicit AccountingTypeChartsPanelWidget(const QList<AccountingTypeSeries> &series, QWidget *parent = nullptr);

    int columnCount() const { return m_columns; }
    const QList<IdePerformanceSparklineWidget *> &charts() const { return m_charts; }
    // The headline of a type's card: grouped tokens for AI usage, else dollars.
    static QString valueText(const AccountingTypeSeries &series);
    static QString captionText(const AccountingTypeSeries &series);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place(int columns);

    QGridLayout *m_grid = nullptr;
    QList<QWidget *> m_cards;
    QList<IdePerformanceSparklineWidget *> m_charts;
    int m_columns = 0;
};

} // namespace orvane
