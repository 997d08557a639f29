#pragma once

#include "app/billing/billing_transaction_filter.h"
#include "app/billing/billing_transaction_filter_selection.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <functional>

namespace orvane {

// One type of the sidebar: its icon in a small tile and its label, tinted
// with the type's accent, strongly with a border when selected and faintly
// under the pointer.
class BillingSidebarNavItem : public QAbstractButton {
    Q_OBJECT
public:
    explicit BillingSidebarNavItem(BillingTransactionFilter filter, QWidget *parent = nullptr);

    const BillingTransactionFilter &filter() const { return m_filter; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    BillingTransactionFilter m_filter;
    bool m_selected = false;
    bool m_hovered = false;
};

// The activity list's type column: "TYPE", then "All" and the seven types.
// A tap hands the filter to onSelect; the owner passes the new selection in.
class BillingSidebarFilterWidget : public QWidget {
    Q_OBJECT
public:
    BillingSidebarFilterWidget(const BillingTransactionFilterSelection &selection,
                               std::function<void(const BillingTransactionFilter &)> onSelect,
                               QWidget *parent = nullptr);

    void setSelection(const BillingTransactionFilterSelection &selection);
    const QList<BillingSidebarNavItem *> &items() const { return m_items; }
    BillingSidebarNavItem *itemFor(const QString &filterId) const;

private:
    QList<BillingSidebarNavItem *> m_items;
};

} // namespace orvane
