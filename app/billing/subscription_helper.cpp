/*
 * Turns the store's documents for one user into sorted subscription models and picks those still
 * in force. Each snapshot is parsed afresh and passed to the listener as a complete list.
 */
#include "app/billing/subscription_helper.h"

#include "app/platform/app_constant.h"
#include "app/remote/crud_firestore.h"

#include <algorithm>

namespace orvane {

Subscription SubscriptionHelper::streamForUser(CRUDFirestore &crud, const QString &uid, Listener onList,
                                               ErrorListener onError)
{
    return crud.streamDocumentsWhere(
        AppConstant::subscriptionsPath, QStringLiteral("userUid"), uid,
        [onList = std::move(onList)](const QList<QVariantMap> &maps) { onList(parseSubscriptions(maps)); },
        std::move(onError));
}

QList<SubscriptionModel> SubscriptionHelper::parseSubscriptions(const QList<QVariantMap> &maps)
{
    QList<SubscriptionModel> list;
    for (const QVariantMap &map : maps) {
        if (auto model = SubscriptionModel::fromMap(map))
            list << std::move(*model);
    }
    // The stable sort keeps the store's order for equal renewal dates.
    std::stable_sort(list.begin(), list.end(), [](const SubscriptionModel &a, const SubscriptionModel &b) {
        return a.renewDate > b.renewDate;
    });
    return list;
}

QList<SubscriptionModel> SubscriptionHelper::activeSubscriptions(const QList<SubscriptionModel> &subscriptions,
                                                                 const QDateTime &now)
{
    QList<SubscriptionModel> running;
    for (const SubscriptionModel &subscription : subscriptions) {
        // Grace is tested first because those entries are already expired and would fail the
        // second test. A cancelled subscription stays until its renewal date; one renewing exactly
        // at now is out. The input order is kept.
        if (subscription.isStorageDeletionGrace() ||
            (subscription.renewDate > now && subscription.status != SubscriptionStatus::expired))
            running << subscription;
    }
    return running;
}

} // namespace orvane
