#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace orvane {

// Entry point for notifications. This desktop system shows none: both
// operations complete at once without doing anything.
class NotificationsHelper {
public:
    static NotificationsHelper &instance();

    QCoro::Task<void> initNotifications();
    QCoro::Task<void> sendNotification(QString title = QString(), QString body = QString());
};

} // namespace orvane
