/*
 * Sends usage events to a collect endpoint once start-up has produced a secret and a client id.
 * initializeIfNeeded() fills that state, and until then logEvent() returns without sending. After
 * that an event takes one path: its name is cleaned, engagement time and session id are added, and
 * _send() builds the JSON body, posts it and turns a failure into a log line. The resume and pause
 * callbacks move the starting point from which engagement time is measured.
 */
#include "app/platform/ga4_analytics_helper.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/http_client.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/platform/app_constant.h"
#include "app/platform/app_lifecycle_helper.h"
#include "app/platform/get_storage_helper.h"
#include "app/platform/mac_address.h"

#include <QMessageAuthenticationCode>
#include <QUrlQuery>

namespace orvane {

namespace {

// Fixed for the application so that one machine keeps one client id.
const QByteArray kGa4ClientIdSalt = QByteArrayLiteral("orvane-vivodur/analytics-client-id/v1");
const QString kGa4Platform = QStringLiteral("linux");

// A QVariant can be empty in two ways: invalid, or valid and holding nullptr. A null QString is
// neither, so it still goes out as empty text.
bool ga4IsNoneValue(const QVariant &value)
{
    return !value.isValid() || value.typeId() == QMetaType::Nullptr;
}

Json ga4ParamValue(const QVariant &value)
{
    // Signed and unsigned integers take separate branches so that a large unsigned value does not
    // turn negative on the way to JSON.
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    default:
        break;
    }
    // Other types go as text cut to 100 UTF-16 units; a type without a text form, such as a map,
    // comes out empty.
    return jsonFromQString(value.toString().left(Ga4AnalyticsHelper::maxTextValueLength));
}

} // namespace

Ga4AnalyticsHelper &Ga4AnalyticsHelper::instance()
{
    static Ga4AnalyticsHelper helper;
    return helper;
}

void Ga4AnalyticsHelper::resetForTest()
{
    // m_lifecycleHooksInstalled keeps its value, so initialising again does not add the listeners
    // a second time.
    m_ready = false;
    m_clientId.reset();
    m_apiSecret.reset();
    m_userId.reset();
    m_gaSessionId.reset();
    m_engagementStartedAtMs.reset();
}

QString Ga4AnalyticsHelper::hashedClientId(const QString &deviceId)
{
    // The device id is the message and the salt is the key. The result is 64 lowercase hex digits,
    // the same for the same device id on a later run.
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(deviceId.toUtf8(), kGa4ClientIdSalt, QCryptographicHash::Sha256).toHex());
}

QCoro::Task<void> Ga4AnalyticsHelper::initializeIfNeeded()
{
    // The early returns below leave m_ready false, so a later call tries again from the start.
    if (m_ready)
        co_return;
    const QString secret = AppConstant::ga4WindowsApiSecret().trimmed();
    if (secret.isEmpty()) {
        log(QStringLiteral("Ga4AnalyticsHelper: ga4WindowsApiSecret is empty — set AppConstant.ga4WindowsApiSecret "
                           "after creating the secret in GA4."));
        co_return;
    }
    const std::optional<QString> deviceId = co_await MacAddress::getMacAddress();
    if (!deviceId) {
        log(QStringLiteral("Ga4AnalyticsHelper: could not resolve device id"));
        co_return;
    }
    // Secret, client id and m_ready must be in place before the first logEvent() below, which
    // drops its event when one of them is missing.
    m_apiSecret = secret;
    m_clientId = hashedClientId(*deviceId);
    m_ready = true;
    // Comes before the first event so that first_open already carries a session id.
    _startSession();
    _installLifecycleHooks();
    co_await _sendFirstOpenIfNeeded();
    const QVariantMap platformParams{{QStringLiteral("platform"), kGa4Platform}};
    const QString sessionStart = QStringLiteral("session_start");
    co_await logEvent(sessionStart, platformParams);
    const QString appStart = QStringLiteral("app_start");
    co_await logEvent(appStart, platformParams);
}

void Ga4AnalyticsHelper::_startSession()
{
    // The session id is the clock's reading in milliseconds; resuming the application does not
    // change it.
    m_gaSessionId = Clock::instance().nowMs();
    m_engagementStartedAtMs = Clock::instance().nowMs();
}

void Ga4AnalyticsHelper::_installLifecycleHooks()
{
    if (m_lifecycleHooksInstalled)
        return;
    m_lifecycleHooksInstalled = true;
    // The callbacks capture nothing and reach the object through instance(), so they hold no
    // pointer that could go stale.
    AppLifecycleHelper::instance().addOnResumeListener(LifecycleCallback([] { instance()._onResume(); }));
    AppLifecycleHelper::instance().addOnPauseListener(LifecycleCallback([] { instance()._onPause(); }));
}

QCoro::Task<void> Ga4AnalyticsHelper::_sendFirstOpenIfNeeded()
{
    // Reading from a store that is not bound throws. Caught here, that skips first_open but lets
    // session_start and app_start follow.
    try {
        auto &storage = GetStorageHelper::instance();
        if (storage.getByKey<bool>(firstOpenSentKey) == std::optional<bool>(true))
            co_return;
        const QVariantMap platformParams{{QStringLiteral("platform"), kGa4Platform}};
        const QString firstOpen = QStringLiteral("first_open");
        co_await logEvent(firstOpen, platformParams);
        // logEvent() does not report a failed request, so this mark means that the event was
        // attempted, not that it arrived.
        storage.getStorage().write(firstOpenSentKey, true);
    } catch (...) {
        log(QStringLiteral("Ga4AnalyticsHelper._sendFirstOpenIfNeeded: ") + errorText(std::current_exception()));
    }
}

// Starts a new period, so time spent in the background is not counted as engagement.
void Ga4AnalyticsHelper::_onResume() { m_engagementStartedAtMs = Clock::instance().nowMs(); }

void Ga4AnalyticsHelper::_onPause()
{
    const qint64 engaged = _engagementTimeMsec();
    // A QCoro task runs at once up to its first suspension, so logEvent() takes its own reading of
    // the period before the start is moved below. With a start at 10000 and a pause at 14500 it
    // sends 4500; moving the start first would send about 1.
    spawn(logEvent(QStringLiteral("user_engagement"), {{QStringLiteral("engagement_time_msec"), engaged}}),
          QStringLiteral("Ga4AnalyticsHelper._onPause"));
    m_engagementStartedAtMs = Clock::instance().nowMs();
}

qint64 Ga4AnalyticsHelper::_engagementTimeMsec() const
{
    // The result is at least 1, also without a start time. A start at 5000 and a clock at 8200
    // give 3200; a clock set back to 4000 gives 1, not -1000.
    if (!m_engagementStartedAtMs)
        return 1;
    return std::max<qint64>(1, Clock::instance().nowMs() - *m_engagementStartedAtMs);
}

QCoro::Task<void> Ga4AnalyticsHelper::setUserId(std::optional<QString> userId)
{
    // Nothing is sent here: the id goes into the bodies of later events, and nullopt takes it out
    // again.
    m_userId = std::move(userId);
    co_return;
}

QCoro::Task<void> Ga4AnalyticsHelper::logScreenView(QString screenName)
{
    const QString name = screenName.trimmed();
    if (name.isEmpty())
        co_return;
    const QVariantMap params{{QStringLiteral("firebase_screen"), name},
                             {QStringLiteral("firebase_screen_class"), screenClassLabel},
                             {QStringLiteral("screen_name"), name}};
    const QString eventName = QStringLiteral("screen_view");
    co_await logEvent(eventName, params);
}

// Name and parameters are taken by value because the task can outlive the caller's own objects, as
// it does when spawned from _onPause().
QCoro::Task<void> Ga4AnalyticsHelper::logEvent(QString name, QVariantMap params)
{
    if (!m_ready || !m_clientId || !m_apiSecret)
        co_return;
    const QString eventName = sanitizeEventName(name);
    if (eventName.isEmpty())
        co_return;
    const QVariantMap withSession = eventParamsWithSession(_engagementTimeMsec(), params, m_gaSessionId);
    co_await _send(eventName, withSession);
}

QCoro::Task<void> Ga4AnalyticsHelper::_send(QString name, QVariantMap params)
{
    // Read outside the try block so that the catch block can strike it out of an error text that
    // quotes the request address.
    const QString secret = m_apiSecret.value_or(QString());
    try {
        QUrl url(AppConstant::ga4CollectBaseUrl() + QStringLiteral("/mp/collect"));
        // The query will carry the secret, so an address that fails this check is refused before
        // the request is built.
        if (!HttpClient::isSecureOrLoopback(url))
            throw OrvaneError(QStringLiteral("the collect address must be https"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("measurement_id"), AppConstant::ga4MeasurementId());
        query.addQueryItem(QStringLiteral("api_secret"), secret);
        url.setQuery(query);
        HttpRequest request;
        request.method = "POST";
        request.url = url;
        request.timeoutMs = requestTimeoutMs;
        request.header("Content-Type", "application/json");
        const Json body = buildMeasurementProtocolBody(m_clientId.value_or(QString()), name, params, m_userId);
        request.body = QByteArray::fromStdString(body.dump());
        const HttpResponse response = co_await HttpClient::send(request);
        if (!response.isSuccess())
            log(QStringLiteral("Ga4AnalyticsHelper: event \"%1\" failed (%2)").arg(name).arg(response.status));
    } catch (...) {
        QString text = errorText(std::current_exception());
        // Replacing an empty string would insert the marker between all characters, hence the
        // check.
        if (!secret.isEmpty())
            text.replace(secret, QStringLiteral("<redacted>"));
        log(QStringLiteral("Ga4AnalyticsHelper.logEvent(\"%1\"): %2").arg(name, text));
    }
}

// Lower-cases the text and turns a run of characters outside a-z and 0-9 into one underscore.
// "2025 Sales!" becomes "2025_sales_" and then "e_2025_sales_", since a name must begin with a
// letter; a trailing underscore stays.
QString Ga4AnalyticsHelper::sanitizeEventName(const QString &text)
{
    const QString lowered = text.trimmed().toLower();
    if (lowered.isEmpty())
        return QString();
    QString out;
    out.reserve(lowered.size());
    for (const QChar c : lowered) {
        const bool keep = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
        if (keep)
            out.append(c);
        else if (!out.endsWith(u'_'))
            out.append(u'_');
    }
    // Runs are already collapsed, so at most one underscore can lead.
    if (out.startsWith(u'_'))
        out.remove(0, 1);
    if (out.isEmpty())
        return QString();
    if (!(out.at(0) >= u'a' && out.at(0) <= u'z'))
        out.prepend(QStringLiteral("e_"));
    // Cut last, so that the added prefix counts towards the 40 characters.
    return out.left(maxNameLength);
}

Json Ga4AnalyticsHelper::sanitizeEventParams(const QVariantMap &params)
{
    Json out = Json::object();
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        const QString key = sanitizeEventName(it.key());
        if (key.isEmpty() || ga4IsNoneValue(it.value()))
            continue;
        // Two keys can clean to the same name, and then the later one in the map's sorted order
        // wins: "Item Id" and "item-id" both become "item_id", and the value of "item-id" stays.
        out[key.toStdString()] = ga4ParamValue(it.value());
    }
    return out;
}

QVariantMap Ga4AnalyticsHelper::eventParamsWithSession(qint64 engagementMs, const QVariantMap &params,
                                                       std::optional<qint64> sessionId)
{
    QVariantMap out = params;
    // Replaces a value the caller passed under this key, so the period measured in logEvent() is
    // the one sent.
    out.insert(QStringLiteral("engagement_time_msec"), std::max<qint64>(1, engagementMs));
    if (sessionId)
        out.insert(QStringLiteral("session_id"), *sessionId);
    return out;
}

Json Ga4AnalyticsHelper::buildMeasurementProtocolBody(const QString &clientId, const QString &name,
                                                      const QVariantMap &params,
                                                      const std::optional<QString> &userId)
{
    Json event = Json::object();
    event["name"] = jsonFromQString(name);
    event["params"] = sanitizeEventParams(params);
    Json body = Json::object();
    body["client_id"] = jsonFromQString(clientId);
    body["events"] = Json::array({event});
    const QString user = userId.value_or(QString()).trimmed();
    // An absent or blank user id leaves the field out instead of sending empty text.
    if (!user.isEmpty())
        body["user_id"] = jsonFromQString(user);
    return body;
}

} // namespace orvane
