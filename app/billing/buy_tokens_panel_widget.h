#pragma once

#include "app/billing/token_checkout_launch.h"
#include "app/billing/token_purchase_pricing_helper.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;

namespace orvane {

class GuardedElevatedButton;
class OrvaneOptionChip;
class OrvaneTextController;
class OrvaneTextField;

// The amount step of a token top-up: the balance, the amount with its quick
// choices, the tokens it buys, and the button that creates the checkout and
// opens the payment page in the browser. It does not wait for the payment:
// the balance follows the live user record once the back end credits it.
class BuyTokensPanelWidget : public QWidget {
    Q_OBJECT
public:
    static inline const QString initialAmountText = QStringLiteral("20");

    explicit BuyTokensPanelWidget(QWidget *parent = nullptr);
    ~BuyTokensPanelWidget() override;

    OrvaneTextController *amountController() const { return m_amount; }
    OrvaneTextField *amountField() const { return m_field; }
    GuardedElevatedButton *payButton() const { return m_pay; }
    const QList<OrvaneOptionChip *> &quickChips() const { return m_chips; }
    QLabel *balanceLabel() const { return m_balance; }
    QLabel *previewTitleLabel() const { return m_previewTitle; }
    QLabel *previewLabel() const { return m_preview; }
    QLabel *footnoteLabel() const { return m_footnote; }
    bool isStarting() const { return m_starting; }
    bool isOpening() const { return m_opening; }
    const std::optional<TokenCheckoutLaunch> &lastLaunch() const { return m_launch; }

    // The quote of the field's amount, none below the minimum.
    std::optional<TokenPurchaseQuote> quote() const;
    // The amount error, the minimum hint, or the secure-payment note.
    QString payTooltip() const;

private:
    void onAmountChanged(const QString &text);
    void onEditingFinished();
    void selectPreset(double usd);
    void setFieldText(const QString &text);
    QCoro::Task<void> continueToCheckout();
    bool openCheckoutInBrowser();
    void showSnack(const QString &text);
    void refresh();
    void refreshBalance();
    void refreshFootnote();

    OrvaneTextController *m_amount = nullptr;
    OrvaneTextField *m_field = nullptr;
    GuardedElevatedButton *m_pay = nullptr;
    QList<OrvaneOptionChip *> m_chips;
    QLabel *m_balance = nullptr;
    QLabel *m_previewTitle = nullptr;
    QLabel *m_preview = nullptr;
    QLabel *m_previewRate = nullptr;
    QLabel *m_footnote = nullptr;
    bool m_starting = false;
    bool m_opening = false;
    std::optional<TokenCheckoutLaunch> m_launch;
};

} // namespace orvane
