#pragma once

#include <QList>
#include <QWidget>

namespace orvane {

class BillingEmptyStateWidget;
class BillingSubscriptionCardWidget;
class ControllerBilling;

// "Running subscriptions": one card per running subscription of the user,
// kept in place across updates so that a stop or resume in flight can still
// report on its card.
class BillingSubscriptionsView : public QWidget {
    Q_OBJECT
public:
    explicit BillingSubscriptionsView(ControllerBilling *billing = nullptr, QWidget *parent = nullptr);

    QList<BillingSubscriptionCardWidget *> cards() const { return m_cards; }
    // Null while cards show.
    BillingEmptyStateWidget *emptyState() const { return m_empty; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    ControllerBilling &m_billing;
    QWidget *m_bodyHost = nullptr;
    QWidget *m_list = nullptr;
    QList<BillingSubscriptionCardWidget *> m_cards;
    BillingEmptyStateWidget *m_empty = nullptr;
    bool m_started = false;
};

} // namespace orvane
