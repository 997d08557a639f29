#include "app/platform/mac_address.h"

#include "app/core/errors.h"
#include "app/core/log.h"

#include <QSysInfo>

namespace orvane {

namespace {

MacAddress::Source &deviceIdSource()
{
    static MacAddress::Source source;
    return source;
}

} // namespace

void MacAddress::setSource(Source source) { deviceIdSource() = std::move(source); }

QCoro::Task<std::optional<QString>> MacAddress::getMacAddress()
{
    try {
        const MacAddress::Source &source = deviceIdSource();
        const QByteArray raw = source ? source() : QSysInfo::machineUniqueId();
        const QString id = QString::fromUtf8(raw).trimmed();
        if (id.isEmpty())
            co_return std::nullopt;
        co_return id;
    } catch (...) {
        log(QStringLiteral("Error getting device id: ") + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

} // namespace orvane
