/*
 * Cleans up event and screen names and passes reports to the shared Ga4AnalyticsHelper, dropping
 * those whose name ends up empty.
 */
#include "app/platform/analytics_helper.h"

#include "app/core/spawn.h"
#include "app/platform/ga4_analytics_helper.h"

namespace orvane {

QCoro::Task<void> AnalyticsHelper::initGoogleAnalytics()
{
    co_await Ga4AnalyticsHelper::instance().initializeIfNeeded();
}

// Both arguments are taken by value because logProductEvent does not wait: references could dangle
// once the coroutine suspends.
QCoro::Task<void> AnalyticsHelper::logEvent(QString name, QVariantMap params)
{
    const QString eventName = Ga4AnalyticsHelper::sanitizeEventName(name);
    if (eventName.isEmpty())
        co_return;
    // This replaces a "platform" entry the caller may have passed.
    params.insert(QStringLiteral("platform"), platformValue);
    co_await Ga4AnalyticsHelper::instance().logEvent(eventName, params);
}

void AnalyticsHelper::logProductEvent(const QString &name, const QVariantMap &params)
{
    spawn(logEvent(name, params), QStringLiteral("AnalyticsHelper.logProductEvent"));
}

QCoro::Task<void> AnalyticsHelper::setUserId(std::optional<QString> userId)
{
    co_await Ga4AnalyticsHelper::instance().setUserId(std::move(userId));
}

QCoro::Task<void> AnalyticsHelper::sendAnalyticsScreen(QString screenName)
{
    const QString name = screenName.trimmed();
    if (name.isEmpty())
        co_return;
    co_await Ga4AnalyticsHelper::instance().logScreenView(name);
}

} // namespace orvane
