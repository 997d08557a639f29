#pragma once

#include "app/billing/subscription_model.h"

#include <QDateTime>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

namespace orvane {

class ControllerBilling;
class OrvaneButton;

// One running subscription: what it is, when it renews or ends, its price,
// what happens when it is not paid, and the way to stop or resume renewal.
class BillingSubscriptionCardWidget : public QWidget {
    Q_OBJECT
public:
    BillingSubscriptionCardWidget(const SubscriptionModel &subscription, ControllerBilling &billing,
                                  QWidget *parent = nullptr);

    const SubscriptionModel &subscription() const { return m_subscription; }
    // The same subscription in a newer state: the card shows it in place.
    void setSubscription(const SubscriptionModel &subscription);
    // "Stop subscription" or "Reactivate subscription".
    OrvaneButton *actionButton() const { return m_action; }

    static QString titleFor(const SubscriptionModel &subscription);
    static QString scheduleLineFor(const SubscriptionModel &subscription);
    static QString priceFor(const SubscriptionModel &subscription);
    static std::optional<QString> explanationFor(const SubscriptionModel &subscription);
    // What stopping leads to, for the stop dialog.
    static std::optional<QString> consequenceFor(SubscriptionType type);
    static QString dateText(const QDateTime &time);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<void> stop();
    QCoro::Task<void> resume();
    void showFailure(const std::optional<QString> &failure);

    SubscriptionModel m_subscription;
    ControllerBilling &m_billing;
    QWidget *m_body = nullptr;
    OrvaneButton *m_action = nullptr;
};

} // namespace orvane
