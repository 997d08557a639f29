#pragma once

#include <QWidget>

#include <functional>

class QBoxLayout;
class QLabel;

namespace orvane {

class PaygBuyTokensButton;

// The token wallet at the top of the billing page: the available tokens and
// the buy button, side by side from 720 wide, the button under the metric
// when narrower.
class BillingWalletBannerWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int sideBySideWidth = 720;

    BillingWalletBannerWidget(qint64 tokenBalance, std::function<void()> onBuy, QWidget *parent = nullptr);

    QString balanceText() const;
    void setTokenBalance(qint64 tokenBalance);
    PaygBuyTokensButton *buyButton() const { return m_buy; }
    bool isStacked() const { return m_stacked; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void placeFor(int width);

    QBoxLayout *m_row = nullptr;
    QWidget *m_metric = nullptr;
    QLabel *m_value = nullptr;
    PaygBuyTokensButton *m_buy = nullptr;
    bool m_stacked = false;
};

} // namespace orvane
