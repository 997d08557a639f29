#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

#include <qcoro/qcorotask.h>

namespace orvane {

// What the rest of the program calls to report usage: start, events, the
// user's id and screen views. Every event is stamped with the platform.
// Nothing here blocks or fails a caller.
class AnalyticsHelper {
public:
    static inline const QString platformValue = QStringLiteral("linux");

    static QCoro::Task<void> initGoogleAnalytics();
    static QCoro::Task<void> logEvent(QString name, QVariantMap params);
    // logEvent without waiting.
    static void logProductEvent(const QString &name, const QVariantMap &params = QVariantMap());
    static QCoro::Task<void> setUserId(std::optional<QString> userId);
    static QCoro::Task<void> sendAnalyticsScreen(QString screenName);
};

} // namespace orvane
