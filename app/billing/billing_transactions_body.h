#pragma once

#include <QWidget>

#include <optional>

namespace orvane {

class BillingEmptyStateWidget;
class BillingGroupedTransactionListWidget;
class BillingSidebarFilterWidget;
class ControllerBilling;
class OrvaneScrollController;

// The activity panel of the billing page: the type sidebar and the list
// area (skeleton, grouped list or empty state). It owns the list's scroll
// controller and asks for the next page near the end, at most once per
// 400 ms.
class BillingTransactionsBody : public QWidget {
    Q_OBJECT
public:
    static constexpr int sidebarWidth = 196;
    static constexpr double loadMoreReach = 240.0;
    static constexpr qint64 loadMoreGapMs = 400;

    explicit BillingTransactionsBody(ControllerBilling &billing, QWidget *parent = nullptr);

    BillingSidebarFilterWidget *sidebar() const { return m_sidebar; }
    // Whichever the list area shows now; the others are null.
    BillingGroupedTransactionListWidget *list() const { return m_list; }
    BillingEmptyStateWidget *emptyState() const { return m_empty; }
    QWidget *skeleton() const { return m_skeleton; }

    // The empty text for the current selection (or the failed-load text).
    QString emptyMessage() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void clearArea();
    void onScrolled();

    ControllerBilling &m_billing;
    BillingSidebarFilterWidget *m_sidebar = nullptr;
    QWidget *m_area = nullptr;
    OrvaneScrollController *m_scroll = nullptr;
    BillingGroupedTransactionListWidget *m_list = nullptr;
    BillingEmptyStateWidget *m_empty = nullptr;
    QWidget *m_skeleton = nullptr;
    QString m_emptyShown;
    std::optional<qint64> m_lastLoadMoreMs;
};

} // namespace orvane
