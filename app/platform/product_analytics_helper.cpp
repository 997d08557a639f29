#include "app/platform/product_analytics_helper.h"

#include "app/core/log.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace orvane {

QString ProductAnalyticsHelper::clip(const QString &text)
{
    return text.trimmed().left(100);
}

void ProductAnalyticsHelper::projectOpened(const QString &typeId)
{
    logEvent(QStringLiteral("project_opened"), {{QStringLiteral("type_id"), clip(typeId)}});
}

void ProductAnalyticsHelper::projectCreated(const QString &typeId)
{
    logEvent(QStringLiteral("project_created"),
             {{QStringLiteral("type_id"), clip(typeId)}, {QStringLiteral("source"), QStringLiteral("new")}});
}

void ProductAnalyticsHelper::billingViewed()
{
    logEvent(QStringLiteral("billing_viewed"));
}

void ProductAnalyticsHelper::publishOpened()
{
    logEvent(QStringLiteral("publish_opened"), {{QStringLiteral("action"), QStringLiteral("page")}});
}

void ProductAnalyticsHelper::logEvent(const QString &name, const QVariantMap &params)
{
    const QByteArray json = QJsonDocument(QJsonObject::fromVariantMap(params)).toJson(QJsonDocument::Compact);
    log(QStringLiteral("ProductAnalyticsHelper: ") + name + QLatin1Char(' ') + QString::fromUtf8(json));
    m_events.append({name, params});
    if (m_events.size() > kKeptEvents)
        m_events.removeFirst();
}

} // namespace orvane
