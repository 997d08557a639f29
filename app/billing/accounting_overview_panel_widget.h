#pragma once

#include <QDateTime>
#include <QFrame>
#include <QList>
#include <QString>

class QBoxLayout;
class QLabel;

namespace orvane {

// Total sales of the period with its payment count and the revenue chart.
class AccountingOverviewPanelWidget : public QFrame {
    Q_OBJECT
public:
    static constexpr int kChipMinWidth = 640;

    AccountingOverviewPanelWidget(const QString &periodLabel, double revenue, int paymentCount,
                                  const QList<double> &values, const QList<QDateTime> &dates,
                                  QWidget *parent = nullptr);

    // Shown beside the metrics from 640 wide.
    QLabel *paymentsChip() const { return m_chip; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_chip = nullptr;
};

} // namespace orvane
