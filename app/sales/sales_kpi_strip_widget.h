#pragma once

#include "app/sales/sales_period.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QGridLayout;

namespace orvane {

struct SalesKpiItem {
    QString label;
    QString value;
    QString icon;
    QString caption;
    std::optional<SalesPeriodDelta> delta;
    std::function<void()> onTap;
    std::optional<QString> hint;
};

// A strip of key figures: one row when wide, rows of two when narrower, one
// column when narrow.
class SalesKpiStripWidget : public QWidget {
    Q_OBJECT
public:
    explicit SalesKpiStripWidget(QList<SalesKpiItem> items, QWidget *parent = nullptr);

    static int columnsForWidth(int width, int count);
    int columns() const { return m_columns; }
    const QList<QWidget *> &cards() const { return m_cards; }

    // The change against the previous period: "New", a signed whole percent
    // or "0%" ("New this period" and "Flat" in the earnings line), then " vs "
    // and the previous period's label.
    static QString deltaText(const SalesPeriodDelta &delta, bool line);
    // #3FB950 up or new, #EF4444 down, muted otherwise.
    static QString deltaColor(const SalesPeriodDelta &delta);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout(int columns);

    QList<SalesKpiItem> m_items;
    QList<QWidget *> m_cards;
    QGridLayout *m_grid = nullptr;
    QWidget *m_filler = nullptr;
    int m_columns = 0;
};

} // namespace orvane
