#pragma once

#include <QDateTime>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

// The current time as the web sees it: the Date header of well-known sites,
// so that time stamps written to the back end do not depend on a wrong
// device clock.
class NetworkTimeHelper {
public:
    static NetworkTimeHelper &instance();

    // Time sources from the deployment settings, tried in this order.
    static QStringList configuredTimeSources();

    explicit NetworkTimeHelper(std::optional<QStringList> timeSources = std::nullopt);

    // Never fails: falls back to the device clock (logged once).
    QCoro::Task<QDateTime> nowUtc();

    QStringList timeSources() const;

    // An HTTP date (IMF-fixdate, the obsolete RFC 850 form or asctime) in UTC;
    // invalid when the text is none of these.
    static QDateTime parseHttpDate(const QByteArray &text);

private:
    QCoro::Task<QDateTime> _nowFromHttp();
    static QCoro::Task<QDateTime> _dateFromUrl(QString address);

    std::optional<QStringList> m_timeSources;
};

} // namespace orvane
