/*
 * A bare co_return makes each operation a finished task, so callers can await it like any other.
 */
#include "app/platform/notifications_helper.h"

namespace orvane {

NotificationsHelper &NotificationsHelper::instance()
{
    static NotificationsHelper helper;
    return helper;
}

QCoro::Task<void> NotificationsHelper::initNotifications() { co_return; }

QCoro::Task<void> NotificationsHelper::sendNotification(QString, QString) { co_return; }

} // namespace orvane
