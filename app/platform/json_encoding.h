#pragma once

#include "app/core/ordered_json.h"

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

    // The one converter between the ordered JSON type and variants, without
    // a detour through text. Variants come out as Qt's JSON reading gives
    // them: integers that fit 64 signed bits as qlonglong, other numbers as
    // double, null as nullptr, objects as maps (keys sorted).
    static QVariant toVariant(const Json &value);
    // Empty unless `object` is an object.
    static QVariantMap toVariantMap(const Json &object);
    // As strict as toJsonValue.
    static Json toOrderedJson(const QVariant &value);
};

} // namespace orvane
