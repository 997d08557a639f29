/*
 * Builds a period picker for one fixed selection and reports each choice as a complete new
 * SalesPeriodSelection through the callback. It does not update its own selection afterwards: the
 * handlers keep working from the one given at construction, so the owner has to supply a new
 * filter to show another period. Without the year scope the work goes to SalesMonthFilterWidget;
 * with it, the scope decides whether the single menu lists years or months.
 */
#include "app/sales/sales_period_filter_widget.h"

#include "app/sales/sales_metrics_helper.h"
#include "app/sales/sales_month_filter_widget.h"
#include "app/ui/orvane_option_chip.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

SalesPeriodFilterWidget::SalesPeriodFilterWidget(const SalesPeriodSelection &selection, const UserModel &user,
                                                 std::function<void(SalesPeriodSelection)> changed,
                                                 bool allowYearScope, bool compact, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SalesPeriodFilter"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (!allowYearScope) {
        // The handler captures copies of the selection and the callback, because the constructor's
        // parameters are gone by the time a month is picked. The result is forced to month scope,
        // whatever scope came in.
        auto *months = new SalesMonthFilterWidget(
            selection.monthSelection(), user,
            [selection, changed](SalesMonthSelection month) {
                changed(selection.copyWith(SalesPeriodScope::month, month.year, month.month));
            },
            compact, this);
        // menu() then answers the inner widget's menu, while both chips stay null.
        m_menu = months->menu();
        column->addWidget(months);
        return;
    }
    if (!compact) {
        auto *heading = new QHBoxLayout;
        auto *period = new QLabel(QStringLiteral("Period"), this);
        period->setStyleSheet(QStringLiteral("font-weight: 700;"));
        heading->addWidget(period);
        heading->addWidget(new QLabel(SalesMetricsHelper::periodLabel(selection), this), 1);
        column->addLayout(heading);
        column->addSpacing(10);
    }
    auto *chips = new QHBoxLayout;
    OrvaneOptionChip::Options month;
    month.label = QStringLiteral("Month");
    month.selected = !selection.isYear();
    // Only the scope is replaced, so year and month travel along: March under Month becomes the
    // year scope with month still 3.
    m_monthChip = new OrvaneOptionChip(month, [selection, changed] { changed(selection.copyWith(SalesPeriodScope::month)); }, this);
    OrvaneOptionChip::Options year;
    year.label = QStringLiteral("Year");
    year.selected = selection.isYear();
    m_yearChip = new OrvaneOptionChip(year, [selection, changed] { changed(selection.copyWith(SalesPeriodScope::year)); }, this);
    chips->addWidget(m_monthChip);
    chips->addWidget(m_yearChip);
    chips->addStretch(1);
    column->addLayout(chips);
    column->addSpacing(compact ? 8 : 10);

    auto *row = new QHBoxLayout;
    if (!compact) {
        auto *label = new QLabel(selection.isYear() ? QStringLiteral("Year") : QStringLiteral("Month"), this);
        // One width for both words keeps the menu from shifting between the scopes.
        label->setFixedWidth(64);
        row->addWidget(label);
    }
    m_menu = new QComboBox(this);
    m_menu->setObjectName(QStringLiteral("SalesPeriodMenu"));
    if (selection.isYear()) {
        const QList<int> years = SalesMetricsHelper::availableYears(user);
        for (int y : years)
            m_menu->addItem(QString::number(y), y);
        // indexOf gives -1 for a year that is not listed; the clamp then shows the first entry.
        // This changes only the display and does not call the callback.
        m_menu->setCurrentIndex(std::max(0, int(years.indexOf(selection.year))));
        // activated fires only when the user picks an entry, so filling the menu and setting its
        // index in code cannot trigger a change.
        connect(m_menu, &QComboBox::activated, this, [this, selection, changed](int index) {
            changed(selection.copyWith(std::nullopt, m_menu->itemData(index).toInt()));
        });
    } else {
        const QList<QDate> months = SalesMetricsHelper::availableMonths(user);
        // The date itself is stored with the entry, so the handler never has to parse the label.
        for (const QDate &date : months)
            m_menu->addItem(SalesMetricsHelper::monthLabel({date.year(), date.month()}), date);
        // The selection is first resolved against the offered months, and that result is what gets
        // looked up in the list.
        const QDate current = SalesMetricsHelper::resolveMonthAnchor(months, selection.monthSelection());
        m_menu->setCurrentIndex(std::max(0, int(months.indexOf(current))));
        connect(m_menu, &QComboBox::activated, this, [this, selection, changed](int index) {
            const QDate date = m_menu->itemData(index).toDate();
            // The year goes along with the month, since the entries can span several years.
            changed(selection.copyWith(std::nullopt, date.year(), date.month()));
        });
    }
    // The placeholder carries no data; if it could be picked, the handlers would read year 0 or an
    // invalid date from it. Disabling the menu prevents that.
    if (m_menu->count() == 0) {
        m_menu->addItem(QStringLiteral("—"));
        m_menu->setEnabled(false);
    }
    row->addWidget(m_menu, 1);
    column->addLayout(row);
}

} // namespace orvane
