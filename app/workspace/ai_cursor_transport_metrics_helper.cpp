/*
 * Writes a log line and sends an analytics event for checkpoint clears and resume outcomes, with
 * both events going through unawaitedAnalytics.
 */
#include "app/workspace/ai_cursor_transport_metrics_helper.h"

#include "app/core/app_container.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/product_analytics_helper.h"

namespace orvane {

// Keeps the first 12 characters, which shortens the chat id in the log line; the analytics event
// of a clear carries the reason without the id.
QString AiCursorTransportMetricsHelper::_shortId(const QString &id) { return id.trimmed().left(12); }

// Blank text becomes "none", so the parameter is not empty; longer text is cut to 48 characters.
QString AiCursorTransportMetricsHelper::_short(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? QStringLiteral("none") : t.left(48);
}

void AiCursorTransportMetricsHelper::logCheckpointClear(const QString &chatId, const QString &reason)
{
    log(QStringLiteral("AiCursorCheckpoint: clear chat=") + _shortId(chatId) + QStringLiteral(" reason=") + reason);
    unawaitedAnalytics(QStringLiteral("ai_durable_checkpoint_clear"), {{QStringLiteral("reason"), reason}});
}

void AiCursorTransportMetricsHelper::logResume(const QString &outcome, const QString &detail)
{
    // The log gets the full detail, the event the shortened one.
    log(QStringLiteral("AiCursorResume: outcome=") + outcome + QStringLiteral(" detail=") + detail);
    unawaitedAnalytics(QStringLiteral("ai_durable_resume"),
                       {{QStringLiteral("outcome"), outcome}, {QStringLiteral("detail"), _short(detail)}});
}

void AiCursorTransportMetricsHelper::unawaitedAnalytics(const QString &eventName, const QVariantMap &params)
{
    try {
        appContainer().read<ProductAnalyticsHelper>().logEvent(eventName, params);
    } catch (...) {
        log(QStringLiteral("AiCursorTransportMetricsHelper analytics: ") + errorText(std::current_exception()));
    }
}

} // namespace orvane
