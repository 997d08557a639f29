/*
 * Reads fields of JSON values, taking an absent key or a value that is no object as null, and
 * converts them to Qt text and integers. The readers that take a key go through jsonMember and
 * then apply the rule for a single value.
 */
#include "app/core/ordered_json.h"

#include "app/core/map_readers.h"

#include <limits>

namespace orvane {

// The reference points into the object or at the shared null, so it must not be kept longer than
// the object lives or past a change to it.
const Json &jsonMember(const Json &object, const char *key)
{
    static const Json null;
    if (!object.is_object())
        return null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

bool jsonHas(const Json &object, const char *key) { return !jsonMember(object, key).is_null(); }

QString jsonValueText(const Json &value)
{
    if (value.is_null())
        return QString();
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // Objects and arrays come out as compact JSON as well.
    return QString::fromStdString(value.dump());
}

QString jsonText(const Json &object, const char *key) { return jsonValueText(jsonMember(object, key)); }

std::optional<qint64> jsonLenientInt(const Json &value)
{
    if (value.is_number_unsigned()) {
        // Past the signed range, as a real number past it is: no count.
        const quint64 unsignedValue = value.get<quint64>();
        if (unsignedValue > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(unsignedValue);
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    // The real 2.9 gives 2, while the text "2.9" does not parse below and is absent.
    if (value.is_number_float())
        return integerFromReal(value.get<double>(), IntegerFromReal::Truncate);
    if (value.is_string()) {
        bool ok = false;
        const qint64 parsed = QString::fromStdString(value.get<std::string>()).toLongLong(&ok, 10);
        const QString text = QString::fromStdString(value.get<std::string>());
        // toLongLong skips blanks around the digits; the rule does not.
        if (!ok || text.isEmpty() || text.front().isSpace() || text.back().isSpace())
            return std::nullopt;
        return parsed;
    }
    return std::nullopt;
}

std::optional<qint64> jsonLenientInt(const Json &object, const char *key)
{
    return jsonLenientInt(jsonMember(object, key));
}

// Wraps the text as a JSON string; it does not parse it.
Json jsonFromQString(const QString &text) { return Json(text.toStdString()); }

// A JSON string keeps its quotes and escapes here, unlike in jsonValueText.
QString jsonToQString(const Json &value) { return QString::fromStdString(value.dump()); }

} // namespace orvane
