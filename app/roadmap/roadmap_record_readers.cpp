/*
 * Turns the loosely typed values of a stored map into text, numbers, dates and lists. The readers
 * that take a key start from map.value(), which yields an invalid QVariant for a missing key, so
 * an absent field and one of an unsuitable kind end alike.
 */
#include "app/roadmap/roadmap_record_readers.h"

#include "app/core/clock.h"
#include "app/core/map_readers.h"
#include "app/remote/message_doc_json.h"

namespace orvane::RoadmapRecordReaders {

std::optional<QString> text(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (MessageDocJson::isNull(value))
        return std::nullopt;
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    if (isNumberVariant(value) || value.typeId() == QMetaType::Bool)
        return MessageDocJson::valueText(value);
    return std::nullopt;
}

QString textOr(const QVariantMap &map, const QString &key, const QString &fallback)
{
    // The fallback stands in only where text() finds nothing it can read.
    return text(map, key).value_or(fallback);
}

std::optional<qint64> wholeNumber(const QVariant &value)
{
    // Truth values are refused here although text() accepts them, so true never counts as 1.
    if (MessageDocJson::isNull(value) || value.typeId() == QMetaType::Bool)
        return std::nullopt;
    if (isNumberVariant(value))
        return integerFromNumber(value, IntegerFromReal::Truncate);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    // Sign and prefix are taken off in turn: "-0x1F" leaves "1F" in base 16, giving 31 and then
    // -31. A bare "0x" leaves nothing and gives none.
    QString digits = value.toString().trimmed();
    bool negative = false;
    if (digits.startsWith(QLatin1Char('-')) || digits.startsWith(QLatin1Char('+'))) {
        negative = digits.startsWith(QLatin1Char('-'));
        digits.remove(0, 1);
    }
    int base = 10;
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        digits.remove(0, 2);
    }
    // A second sign or inner spaces make it no number.
    if (digits.isEmpty() || digits.startsWith(QLatin1Char('-')) || digits.startsWith(QLatin1Char('+')))
        return std::nullopt;
    bool ok = false;
    const qint64 parsed = digits.toLongLong(&ok, base);
    // Fractions such as "12.5" and digits beyond the qint64 range, such as 9223372036854775808,
    // fail here.
    if (!ok)
        return std::nullopt;
    return negative ? -parsed : parsed;
}

std::optional<QDateTime> timestamp(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (value.metaType() == QMetaType::fromType<Timestamp>())
        return value.value<Timestamp>().toDateTime();
    return std::nullopt;
}

QDateTime timestampOrNow(const QVariantMap &map, const QString &key)
{
    if (auto stored = timestamp(map, key))
        return *stored;
    // The clock is asked on each call, so the result isn't a lasting property of the document.
    return Clock::instance().now();
}

QStringList textList(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    QStringList out;
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
        return out;
    // No element is dropped, so the result keeps the stored length, order and duplicates.
    for (const QVariant &element : value.toList())
        out.append(element.typeId() == QMetaType::QString ? element.toString() : MessageDocJson::valueText(element));
    return out;
}

// Dates must go back in this form, since timestamp() would read a plain QDateTime in the map as
// none.
QVariant writeDate(const QDateTime &date) { return Timestamp::fromDateTime(date); }

} // namespace orvane::RoadmapRecordReaders
