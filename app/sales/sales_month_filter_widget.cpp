/*
 * Offers the user's available months in a menu and reports a pick through the callback. The
 * requested month is first resolved to one in the list, and heading and menu both show that
 * result. Each menu entry carries its date, which the handler reads back to build the selection.
 * The heading isn't rewritten after a pick, so showing the new month there is up to whoever
 * receives the callback.
 */
#include "app/sales/sales_month_filter_widget.h"

#include "app/sales/sales_metrics_helper.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

SalesMonthFilterWidget::SalesMonthFilterWidget(const SalesMonthSelection &month, const UserModel &user,
                                               std::function<void(SalesMonthSelection)> changed, bool compact,
                                               QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SalesMonthFilter"));
    const QList<QDate> months = SalesMetricsHelper::availableMonths(user);
    const QDate current = SalesMetricsHelper::resolveMonthAnchor(months, month);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (!compact) {
        auto *heading = new QHBoxLayout;
        auto *period = new QLabel(QStringLiteral("Period"), this);
        period->setStyleSheet(QStringLiteral("font-weight: 700;"));
        heading->addWidget(period);
        // The heading labels the month the button resolves to.
        heading->addWidget(new QLabel(SalesMetricsHelper::monthLabel({current.year(), current.month()}), this), 1);
        column->addLayout(heading);
        column->addSpacing(10);
    }
    auto *row = new QHBoxLayout;
    if (!compact) {
        auto *label = new QLabel(QStringLiteral("Month"), this);
        label->setFixedWidth(64);
        row->addWidget(label);
    }
    m_menu = new QComboBox(this);
    m_menu->setObjectName(QStringLiteral("SalesMonthMenu"));
    for (const QDate &date : months)
        m_menu->addItem(SalesMetricsHelper::monthLabel({date.year(), date.month()}), date);
    if (months.isEmpty()) {
        m_menu->addItem(QStringLiteral("—"));
        m_menu->setEnabled(false);
    }
    // A date that isn't found gives -1, which would leave the menu blank; it is raised to 0, the
    // first entry.
    m_menu->setCurrentIndex(std::max(0, int(months.indexOf(current))));
    // This signal comes only from the user's own choice, so setting the index in code doesn't call
    // back.
    connect(m_menu, &QComboBox::activated, this, [this, changed](int index) {
        const QDate date = m_menu->itemData(index).toDate();
        // The dash entry carries no date, so it yields an invalid one and is ignored.
        if (date.isValid() && changed)
            changed({date.year(), date.month()});
    });
    row->addWidget(m_menu, 1);
    column->addLayout(row);
}

} // namespace orvane
