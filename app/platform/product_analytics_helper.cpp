/*
 * Turns product actions into an event name with a small parameter map and hands them to logEvent,
 * the one path to the debug log, the recent-events list and AnalyticsHelper. The list holds at
 * most kKeptEvents entries while m_loggedEventCount goes on counting, and eventsSince works out
 * from the two which kept events are new. Nothing here locks, so calls that touch the list, the
 * count or the user id must not overlap across threads.
 */
#include "app/platform/product_analytics_helper.h"

#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/platform/analytics_helper.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace orvane {

// Trims before cutting, so leading spaces do not use up the 100 characters; the cut itself can
// leave a space at the end.
QString ProductAnalyticsHelper::clip(const QString &text)
{
    return text.trimmed().left(100);
}

void ProductAnalyticsHelper::login(bool isNewUser, const QString &method)
{
    // A new user gives sign_up, a returning one login, both with the same method parameter.
    logEvent(isNewUser ? QStringLiteral("sign_up") : QStringLiteral("login"),
             {{QStringLiteral("method"), clip(method)}});
}

void ProductAnalyticsHelper::aiPromptSent(qint64 attachmentCount, bool fromQueue, const QString &modelMode)
{
    // A negative count is sent as 0. The explicit qint64 gives both arguments of std::max one
    // type.
    logEvent(QStringLiteral("ai_prompt_sent"), {{QStringLiteral("model_mode"), clip(modelMode)},
                                                {QStringLiteral("from_queue"), fromQueue},
                                                {QStringLiteral("attachment_count"), std::max<qint64>(0, attachmentCount)}});
}

void ProductAnalyticsHelper::aiRunFinished(qint64 durationMs, const QString &outcome, bool success)
{
    logEvent(QStringLiteral("ai_run_finished"), {{QStringLiteral("success"), success},
                                                 {QStringLiteral("duration_ms"), std::max<qint64>(0, durationMs)},
                                                 {QStringLiteral("outcome"), clip(outcome)}});
}

void ProductAnalyticsHelper::projectCreated(const QString &typeId)
{
    logEvent(QStringLiteral("project_created"),
             {{QStringLiteral("type_id"), clip(typeId)}, {QStringLiteral("source"), QStringLiteral("new")}});
}

void ProductAnalyticsHelper::projectOpened(const QString &typeId)
{
    logEvent(QStringLiteral("project_opened"), {{QStringLiteral("type_id"), clip(typeId)}});
}

void ProductAnalyticsHelper::projectDeleted(bool deleteFirebase, bool deleteLocal)
{
    logEvent(QStringLiteral("project_deleted"),
             {{QStringLiteral("delete_firebase"), deleteFirebase}, {QStringLiteral("delete_local"), deleteLocal}});
}

void ProductAnalyticsHelper::inviteSent(const QString &role)
{
    logEvent(QStringLiteral("invite_sent"), {{QStringLiteral("role"), clip(role)}});
}

void ProductAnalyticsHelper::inviteJoined(const QString &role)
{
    logEvent(QStringLiteral("invite_joined"), {{QStringLiteral("role"), clip(role)}});
}

void ProductAnalyticsHelper::deployStarted(const QString &kind)
{
    logEvent(QStringLiteral("deploy_started"), {{QStringLiteral("kind"), clip(kind)}});
}

void ProductAnalyticsHelper::deploySucceeded(const QString &kind)
{
    logEvent(QStringLiteral("deploy_succeeded"), {{QStringLiteral("kind"), clip(kind)}});
}

void ProductAnalyticsHelper::deployFailed(const QString &kind)
{
    logEvent(QStringLiteral("deploy_failed"), {{QStringLiteral("kind"), clip(kind)}});
}

void ProductAnalyticsHelper::checkoutStarted(const QString &purpose)
{
    logEvent(QStringLiteral("checkout_started"), {{QStringLiteral("purpose"), clip(purpose)}});
}

void ProductAnalyticsHelper::checkoutSucceeded(const QString &purpose)
{
    logEvent(QStringLiteral("checkout_succeeded"), {{QStringLiteral("purpose"), clip(purpose)}});
}

void ProductAnalyticsHelper::setUserId(const std::optional<QString> &userId)
{
    // Stored without waiting for the spawned call, so userId() gives the new value whatever
    // becomes of that call.
    m_userId = userId;
    spawn(AnalyticsHelper::setUserId(userId), QStringLiteral("ProductAnalyticsHelper.setUserId"));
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
    // The list may reach 201 entries for a moment before the oldest goes. The count never goes
    // down, which eventsSince relies on.
    m_events.append({name, params});
    ++m_loggedEventCount;
    if (m_events.size() > kKeptEvents)
        m_events.removeFirst();
    AnalyticsHelper::logProductEvent(name, params);
}

QList<ProductAnalyticsEvent> ProductAnalyticsHelper::eventsSince(qint64 count) const
{
    // With 250 logged and 200 kept, the mark 245 gives 5, so the list is read from index 195. The
    // mark 10 gives 240, cut to 200: the whole list. A mark above the count gives 0 and an empty
    // list.
    const qint64 newer = std::clamp<qint64>(m_loggedEventCount - count, 0, m_events.size());
    return m_events.mid(m_events.size() - newer);
}

} // namespace orvane
