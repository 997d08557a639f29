#pragma once

#include "app/platform/backend/timestamp.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace orvane {

// The reading rules the board's documents share. A damaged document still
// shows what it has: values of another kind read as the field's default,
// except numbers and truth values in a text field, which read as their text.
namespace RoadmapRecordReaders {

std::optional<QString> text(const QVariantMap &map, const QString &key);
QString textOr(const QVariantMap &map, const QString &key, const QString &fallback = QString());
// An integer unchanged, another number truncated, a text parsed as a whole
// number (spaces, a sign and a 0x prefix allowed); anything else none.
std::optional<qint64> wholeNumber(const QVariant &value);
// A store timestamp; anything else none.
std::optional<QDateTime> timestamp(const QVariantMap &map, const QString &key);
// A store timestamp, else now.
QDateTime timestampOrNow(const QVariantMap &map, const QString &key);
// Each element as its text; empty when the value is not a list.
QStringList textList(const QVariantMap &map, const QString &key);
// How dates are written back: a store timestamp of the same instant.
QVariant writeDate(const QDateTime &date);

} // namespace RoadmapRecordReaders

} // namespace orvane
