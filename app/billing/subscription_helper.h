#pragma once

#include "app/billing/subscription_model.h"
#include "app/core/subscription.h"

#include <QList>

#include <functional>

namespace orvane {

class CRUDFirestore;
class StoreError;

// The user's subscriptions as the document store holds them.
class SubscriptionHelper {
public:
    using Listener = std::function<void(const QList<SubscriptionModel> &)>;
    using ErrorListener = std::function<void(const StoreError &)>;

    // Every snapshot of the user's subscriptions, read and sorted.
    static Subscription streamForUser(CRUDFirestore &crud, const QString &uid, Listener onList,
                                      ErrorListener onError = {});
    // Unreadable documents are left out; latest renewal first.
    static QList<SubscriptionModel> parseSubscriptions(const QList<QVariantMap> &maps);
    // In storage-deletion grace, or paid until after now and not expired.
    static QList<SubscriptionModel> activeSubscriptions(const QList<SubscriptionModel> &subscriptions,
                                                        const QDateTime &now);
};

} // namespace orvane
