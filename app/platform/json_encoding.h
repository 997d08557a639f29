#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QVariant>
#include <QVariantMap>

namespace orvane {

// Strict conversion of variants to JSON: only what JSON can hold (null,
// truth values, numbers, texts, lists and string-keyed maps, also in their
// Qt JSON forms). Anything else - dates, byte arrays, NaN, custom types -
// throws an ArgumentError instead of being silently turned into null or text
// as QJsonValue::fromVariant would, so a caller never stores or sends
// something other than what it meant.
class JsonEncoding {
public:
    static QJsonValue toJsonValue(const QVariant &value);
    static QJsonObject toJsonObject(const QVariantMap &map);
};

} // namespace orvane
