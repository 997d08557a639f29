/*
 * Asks web servers for their Date header and turns the first usable answer into a UTC time. nowUtc
 * awaits _nowFromHttp, which tries the sources one after another through _dateFromUrl; that checks
 * the address, sends the requests and hands the text to parseHttpDate. Failures travel upwards as
 * exceptions: an error from one source moves the loop on to the next, and when none is left nowUtc
 * falls back to the device clock.
 */
#include "app/platform/network_time_helper.h"

#include "app/platform/app_constant.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/http_client.h"
#include "app/core/log.h"
#include "app/platform/app_settings.h"

namespace orvane {
namespace {

// Applies to each request alone, so a source that answers HEAD without a date gets the same limit
// again for its GET.
constexpr qint64 kTimeSourceRequestTimeoutMs = 3000;

int httpDateMonth(const QString &name)
{
    static const QStringList months{QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"),
                                    QStringLiteral("apr"), QStringLiteral("may"), QStringLiteral("jun"),
                                    QStringLiteral("jul"), QStringLiteral("aug"), QStringLiteral("sep"),
                                    QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
    // indexOf gives -1 for an unknown name, hence 0; "Nov" has index 10 and gives 11.
    return int(months.indexOf(name.toLower())) + 1; // 0 when unknown
}

QDateTime httpDateUtc(int year, const QString &month, const QString &day, const QString &time)
{
    bool dayOk = false;
    // An unknown month arrives as 0, which QDate rejects just as it rejects 31 April.
    const QDate date(year, httpDateMonth(month), day.toInt(&dayOk));
    const QTime clock = QTime::fromString(time, QStringLiteral("HH:mm:ss"));
    if (!dayOk || !date.isValid() || !clock.isValid())
        return QDateTime();
    // Built from parts, so no local-time rule (a daylight-saving gap) can bend it.
    return QDateTime(date, clock, Qt::UTC);
}

bool isLoopbackTimeSourceHost(const QString &host)
{
    return host == QLatin1String("localhost") || host.startsWith(QLatin1String("127.")) || host == QLatin1String("::1");
}

// Time stamps of the back end follow this answer, so it has to come over
// TLS; plain http is only accepted from this machine (local test servers).
void checkTimeSourceAddress(const QUrl &url, const QString &address)
{
    const bool secure = url.scheme() == QLatin1String("https");
    const bool localPlain = url.scheme() == QLatin1String("http") && isLoopbackTimeSourceHost(url.host());
    if (!url.isValid() || url.host().isEmpty() || (!secure && !localPlain))
        throw OrvaneError(OrvaneError::Kind::Argument, QStringLiteral("Time source must be an https address: ") + address);
}

} // namespace

NetworkTimeHelper &NetworkTimeHelper::instance()
{
    static NetworkTimeHelper helper;
    return helper;
}

QStringList NetworkTimeHelper::configuredTimeSources()
{
    return AppConstant::networkTimeSources();
}

NetworkTimeHelper::NetworkTimeHelper(std::optional<QStringList> timeSources) : m_timeSources(std::move(timeSources)) {}

QStringList NetworkTimeHelper::timeSources() const
{
    // A list given to the constructor wins even when it is empty; then no request is sent and
    // nowUtc answers from the device clock.
    return m_timeSources ? *m_timeSources : configuredTimeSources();
}

QDateTime NetworkTimeHelper::parseHttpDate(const QByteArray &text)
{
    // simplified() folds the double space that asctime puts before a one-digit day, so that form
    // always splits into five parts. The number of parts, 6, 4 or 5, then tells the three forms
    // apart.
    const QStringList parts = QString::fromLatin1(text).simplified().split(QLatin1Char(' '));
    // IMF-fixdate: "Sun, 06 Nov 1994 08:49:37 GMT"
    if (parts.size() == 6 && parts[0].endsWith(QLatin1Char(',')) && parts[5] == QLatin1String("GMT")) {
        bool ok = false;
        const int year = parts[3].toInt(&ok);
        return ok ? httpDateUtc(year, parts[2], parts[1], parts[4]) : QDateTime();
    }
    // RFC 850: "Sunday, 06-Nov-94 08:49:37 GMT"
    if (parts.size() == 4 && parts[0].endsWith(QLatin1Char(',')) && parts[3] == QLatin1String("GMT")) {
        const QStringList date = parts[1].split(QLatin1Char('-'));
        bool ok = false;
        int year = date.size() == 3 ? date[2].toInt(&ok) : 0;
        if (!ok)
            return QDateTime();
        // Two-digit years turn at 70: 94 becomes 1994 and 25 becomes 2025. A year written with
        // four digits is kept as it is.
        if (date[2].size() == 2)
            year += year < 70 ? 2000 : 1900;
        return httpDateUtc(year, date[1], date[0], parts[2]);
    }
    // asctime: "Sun Nov  6 08:49:37 1994"
    if (parts.size() == 5) {
        // This form names no zone; its time is taken as UTC like the others.
        bool ok = false;
        const int year = parts[4].toInt(&ok);
        return ok ? httpDateUtc(year, parts[1], parts[2], parts[3]) : QDateTime();
    }
    return QDateTime();
}

QCoro::Task<QDateTime> NetworkTimeHelper::nowUtc()
{
    try {
        // Awaiting inside the try is what brings an exception from the sources to this handler.
        co_return co_await _nowFromHttp();
    } catch (...) {
        log(QStringLiteral("NetworkTimeHelper: using device clock — ") + errorText(std::current_exception()));
    }
    co_return Clock::instance().now().toUTC();
}

QCoro::Task<QDateTime> NetworkTimeHelper::_nowFromHttp()
{
    // Reaches the thrown message only when the list is empty; otherwise the error of the last
    // source tried replaces it.
    QString lastError = QStringLiteral("no time source");
    for (const QString &address : timeSources()) {
        try {
            co_return co_await _dateFromUrl(address);
        } catch (...) {
            lastError = errorText(std::current_exception());
        }
    }
    throw OrvaneError(QStringLiteral("Could not read HTTP Date header: ") + lastError);
}

// The address is taken by value so that the coroutine owns its text while it is suspended between
// requests.
QCoro::Task<QDateTime> NetworkTimeHelper::_dateFromUrl(QString address)
{
    const QUrl url(address);
    checkTimeSourceAddress(url, address);

    HttpRequest head;
    head.method = "HEAD";
    head.url = url;
    head.timeoutMs = kTimeSourceRequestTimeoutMs;
    // A failing HEAD fails this source; only a HEAD without a date tries GET.
    QByteArray date = (co_await HttpClient::send(head)).header("date");
    if (date.trimmed().isEmpty()) {
        HttpRequest get;
        get.url = url;
        get.timeoutMs = kTimeSourceRequestTimeoutMs;
        date = (co_await HttpClient::send(get)).header("date");
    }
    if (date.trimmed().isEmpty())
        throw OrvaneError(QStringLiteral("Missing Date header from ") + address);
    const QDateTime parsed = parseHttpDate(date);
    // parseHttpDate reports bad text by an invalid value; throwing here lets the caller's loop go
    // on to the next source.
    if (!parsed.isValid())
        throw OrvaneError(OrvaneError::Kind::Format, QStringLiteral("Invalid HTTP date: ") + QString::fromLatin1(date));
    co_return parsed;
}

} // namespace orvane
