#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace orvane {

// The machine's consistent device identifier (the same on every start on
// this machine); what analytics derives its client id from.
class MacAddress {
public:
    // None when the platform gives no identifier or fails (logged).
    static QCoro::Task<std::optional<QString>> getMacAddress();

    // Where the identifier comes from; the default asks the system for the
    // machine id. Tests put their own in; an empty function restores it.
    using Source = std::function<QByteArray()>;
    static void setSource(Source source);
};

} // namespace orvane
