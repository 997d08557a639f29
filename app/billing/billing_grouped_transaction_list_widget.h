#pragma once

#include "app/billing/token_transaction_record.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace orvane {

class OrvaneScrollController;

// The activity list: the column header over a scrolling column of date
// groups, each a label over a rounded panel of rows, and a footer that shows
// a short skeleton while the next page loads. An upward wheel pull at the top
// asks for a refresh (refreshRequested).
class BillingGroupedTransactionListWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int groupSpacing = 20;
    // An upward wheel run at the top longer than this refreshes.
    static constexpr double pullToRefreshDistance = 100.0;

    BillingGroupedTransactionListWidget(QList<TokenTransactionRecord> records, OrvaneScrollController *scrollController,
                                        bool showLoadingMore, QWidget *parent = nullptr);

    // New rows; the scroll position stays.
    void setRecords(QList<TokenTransactionRecord> records, bool showLoadingMore);
    QScrollArea *scrollArea() const { return m_area; }
    // Labels of the date groups in order.
    QStringList groupLabels() const { return m_groupLabels; }
    bool isShowingLoadingMore() const { return m_footerSkeleton; }

Q_SIGNALS:
    void refreshRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fill();

    QList<TokenTransactionRecord> m_records;
    bool m_showLoadingMore;
    QScrollArea *m_area = nullptr;
    QWidget *m_content = nullptr;
    QStringList m_groupLabels;
    bool m_footerSkeleton = false;
    double m_pull = 0;
};

} // namespace orvane
