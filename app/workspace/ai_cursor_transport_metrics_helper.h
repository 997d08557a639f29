#pragma once

#include <QString>
#include <QVariantMap>

namespace orvane {

// Log lines and analytics events of the durable agent transport.
class AiCursorTransportMetricsHelper {
public:
    static void logCheckpointClear(const QString &chatId, const QString &reason);
    static void logResume(const QString &outcome, const QString &detail);
    // Never throws: a failure to start the event is logged.
    static void unawaitedAnalytics(const QString &eventName, const QVariantMap &params);

    static QString _shortId(const QString &id);
    static QString _short(const QString &text);
};

} // namespace orvane
