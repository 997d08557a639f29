#pragma once

#include <QWidget>

class QLabel;

namespace orvane {

class BillingTransactionsBody;
class BillingWalletBannerWidget;
class ControllerAccount;
class ControllerBilling;
class OrvaneButton;

// The "Billings" page: the token wallet with its buy action, the ways to the
// running subscriptions and, for staff, to accounting, and the activity list.
// It attaches the billing controller to the user after its first frame and
// detaches it when it goes.
class BillingView : public QWidget {
    Q_OBJECT
public:
    explicit BillingView(ControllerBilling *billing = nullptr, ControllerAccount *account = nullptr,
                         QWidget *parent = nullptr);
    ~BillingView() override;

    // Shown only to accountants, admins and superadmins.
    OrvaneButton *accountingButton() const { return m_accounting; }
    OrvaneButton *subscriptionsButton() const { return m_subscriptions; }
    BillingWalletBannerWidget *banner() const { return m_banner; }
    BillingTransactionsBody *transactionsBody() const { return m_body; }
    // The sentence under the banner when no payment back end answers; null otherwise.
    QLabel *paymentsNotice() const { return m_paymentsNotice; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refreshAccount();

    ControllerBilling &m_billing;
    ControllerAccount &m_account;
    OrvaneButton *m_accounting = nullptr;
    OrvaneButton *m_subscriptions = nullptr;
    BillingWalletBannerWidget *m_banner = nullptr;
    BillingTransactionsBody *m_body = nullptr;
    QLabel *m_paymentsNotice = nullptr;
    bool m_started = false;
};

} // namespace orvane
