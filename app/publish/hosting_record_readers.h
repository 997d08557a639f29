#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace orvane::HostingRecordReaders {

// The value's text form; a string as it is; "" when absent or null.
QString text(const QVariant &value);
// The text form trimmed; none when absent, null or blank.
std::optional<QString> optionalText(const QVariant &value);
// The text form untrimmed; none only when absent or null.
std::optional<QString> presentText(const QVariant &value);
// Only the boolean true.
bool isTrue(const QVariant &value);
// An integer, any number truncated, or numeric text; else 0.
qint64 bytes(const QVariant &value);
QVariantMap mapOf(const QVariant &value);

} // namespace orvane::HostingRecordReaders
