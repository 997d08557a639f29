/*
 * Writes variants as compact JSON with a fixed byte form, and converts message dates between the
 * store's timestamps and the local cache's ISO texts. encode starts docJsonValue, which calls
 * itself for the contents of lists and maps and leaves reals and texts to their own writers.
 * valueText returns texts and dates bare and falls back to encode for the rest. A date must be
 * read with the same forLocalCache flag it was written with, since each form is refused by the
 * other reader.
 */
#include "app/remote/message_doc_json.h"

#include "app/core/map_readers.h"
#include "app/platform/backend/timestamp.h"

#include <QDateTime>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

namespace orvane {
namespace {

// The JSON library writes whole reals from 1e15 on in exponent form
// ("1e+16") and NaN as null, where the stored sizes were measured with
// "10000000000000000.0" and "NaN": reals keep their own writer.
QByteArray docJsonDouble(double value)
{
    // NaN and the infinities are not JSON numbers, so a strict parser refuses output that holds
    // them.
    if (std::isnan(value))
        return QByteArrayLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QByteArrayLiteral("-Infinity") : QByteArrayLiteral("Infinity");
    // The ".0" keeps a whole real apart from an integer: 12.0 gives "12.0", the integer 12 gives
    // "12". From 1e21 on, the exponent form below is used.
    if (std::trunc(value) == value && std::fabs(value) < 1e21) {
        if (const auto whole = integerFromReal(value))
            return QByteArray::number(*whole) + ".0";
        // For whole reals without a 64-bit integer form: 1e20 gives "100000000000000000000.0".
        return QByteArray::number(value, 'f', 0) + ".0";
    }
    // The shortest digits that read back as the same value, so 0.1 stays "0.1".
    return QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

// The JSON library escapes exactly what the size rule names (quotation mark,
// backslash, control characters) and writes everything else as UTF-8. It
// takes UTF-8 only, which has no form for a lone surrogate: such a unit is
// written here as its \u escape, between runs the library writes.
void docJsonString(QByteArray &out, QStringView text)
{
    out += '"';
    qsizetype runStart = 0;
    // Writes the units from runStart up to end and leaves out the library's surrounding quotes,
    // since this function writes one pair around the whole text.
    const auto writeRun = [&](qsizetype end) {
        if (end == runStart)
            return;
        const QByteArray utf8 = text.sliced(runStart, end - runStart).toUtf8();
        const std::string quoted = nlohmann::json(std::string(utf8.constData(), size_t(utf8.size()))).dump();
        out.append(quoted.data() + 1, qsizetype(quoted.size()) - 2);
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = text[i].unicode();
        if (!QChar::isSurrogate(unit))
            continue;
        // A proper pair is stepped over as one and stays in the run, where UTF-8 can hold it.
        if (QChar::isHighSurrogate(unit) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        writeRun(i);
        out += "\\u" + QByteArray::number(unit, 16).rightJustified(4, '0');
        runStart = i + 1;
    }
    // Writes what follows the last escape, which is the whole text when there was none.
    writeRun(n);
    out += '"';
}

void docJsonValue(QByteArray &out, const QVariant &value)
{
    if (MessageDocJson::isNull(value)) {
        out += "null";
        return;
    }
    // Tested before the switch because the id of a custom type is not a constant that a case label
    // could use. Only milliseconds are written; finer digits are lost.
    if (value.userType() == qMetaTypeId<Timestamp>()) {
        out += QByteArray::number(value.value<Timestamp>().millisecondsSinceEpoch());
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        out += value.toBool() ? "true" : "false";
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        out += docJsonDouble(value.toDouble());
        return;
    case QMetaType::QString:
        docJsonString(out, value.toString());
        return;
    case QMetaType::QDateTime:
        docJsonString(out, value.toDateTime().toString(Qt::ISODateWithMs));
        return;
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        // A hash has no stable order. Moving it into a sorted map makes equal contents give equal
        // bytes.
        QVariantMap map = value.toMap();
        if (value.typeId() == QMetaType::QVariantHash) {
            const QVariantHash hash = value.toHash();
            for (auto it = hash.constBegin(); it != hash.constEnd(); ++it)
                map.insert(it.key(), it.value());
        }
        out += '{';
        bool first = true;
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            if (!first)
                out += ',';
            first = false;
            docJsonString(out, it.key());
            out += ':';
            docJsonValue(out, it.value());
        }
        out += '}';
        return;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        out += '[';
        bool first = true;
        for (const QVariant &element : value.toList()) {
            if (!first)
                out += ',';
            first = false;
            docJsonValue(out, element);
        }
        out += ']';
        return;
    }
    default:
        break;
    }
    if (isIntegerVariant(value)) {
        // Unsigned 64-bit values need their own branch: those above 9223372036854775807 don't fit
        // the signed type.
        out += value.typeId() == QMetaType::ULongLong ? QByteArray::number(value.toULongLong())
                                                      : QByteArray::number(value.toLongLong());
        return;
    }
    // Any remaining type is written as its text form, which is empty when the variant can't be
    // converted.
    docJsonString(out, value.toString());
}

} // namespace

bool MessageDocJson::isNull(const QVariant &value)
{
    // Covers a missing key, a typed but null variant and a stored nullptr.
    return !value.isValid() || value.isNull() || value.typeId() == QMetaType::Nullptr;
}

// Builds the error and leaves throwing to the caller. The message reads like: reader: "createdAt"
// must be a timestamp.
OrvaneError MessageDocJson::typeError(const QString &reader, const QString &key, const QString &expected)
{
    return OrvaneError(OrvaneError::Kind::Argument,
                       reader + QStringLiteral(": \"") + key + QStringLiteral("\" must be ") + expected);
}

PreciseDateTime MessageDocJson::readDate(const QVariant &value, bool forLocalCache, const QString &reader,
                                         const QString &key)
{
    // The two cache failures differ in kind: a value that isn't text is an Argument error, a text
    // that doesn't parse is a Format error.
    if (forLocalCache) {
        if (value.typeId() != QMetaType::QString)
            throw typeError(reader, key, QStringLiteral("an ISO-8601 text"));
        const auto parsed = PreciseDateTime::parseIso(value.toString());
        if (!parsed)
            throw OrvaneError(OrvaneError::Kind::Format,
                              QStringLiteral("Invalid date format under \"") + key + QStringLiteral("\": ") +
                                  value.toString());
        return *parsed;
    }
    if (value.userType() != qMetaTypeId<Timestamp>())
        throw typeError(reader, key, QStringLiteral("a timestamp"));
    return PreciseDateTime::fromTimestamp(value.value<Timestamp>());
}

QVariant MessageDocJson::writeDate(const PreciseDateTime &date, bool forLocalCache)
{
    if (forLocalCache)
        return date.toLocalIsoString();
    return QVariant::fromValue(date.toTimestamp());
}

QByteArray MessageDocJson::encode(const QVariant &value)
{
    QByteArray out;
    docJsonValue(out, value);
    return out;
}

QString MessageDocJson::valueText(const QVariant &value)
{
    // Only the outermost value is treated this way. Inside a list or map, a text is quoted and a
    // timestamp becomes milliseconds, because encode writes the contents.
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    if (value.userType() == qMetaTypeId<Timestamp>())
        return value.value<Timestamp>().toIsoString();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(Qt::ISODateWithMs);
    return QString::fromUtf8(encode(value));
}

} // namespace orvane
