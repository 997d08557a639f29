/*
 * Reads loosely typed reply values by looking at the type the QVariant holds before converting it.
 * The check comes first because QVariant's own conversions return zero for what they cannot
 * convert, which a caller could not tell from a real zero.
 */
#include "app/billing/checkout_wire_reader.h"

#include <cmath>
#include <limits>

namespace orvane {

namespace {

bool isCheckoutIntegerType(int type)
{
    // Bool is not in the list, so true is read as absent and not as 1.
    return type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::LongLong ||
           type == QMetaType::ULongLong || type == QMetaType::Short || type == QMetaType::UShort ||
           type == QMetaType::Long || type == QMetaType::ULong;
}

bool isCheckoutFloatType(int type) { return type == QMetaType::Double || type == QMetaType::Float; }

} // namespace

std::optional<double> CheckoutWireReader::usd(const QVariant &value)
{
    const int type = value.typeId();
    if (isCheckoutIntegerType(type) || isCheckoutFloatType(type))
        return value.toDouble();
    if (type == QMetaType::QString) {
        bool ok = false;
        const double parsed = value.toString().trimmed().toDouble(&ok);
        if (ok)
            return parsed;
    }
    return std::nullopt;
}

std::optional<qint64> CheckoutWireReader::count(const QVariant &value)
{
    const int type = value.typeId();
    if (isCheckoutIntegerType(type))
        return value.toLongLong();
    if (isCheckoutFloatType(type)) {
        const double number = value.toDouble();
        // Outside the integer range a truncation would be undefined.
        if (!std::isfinite(number) || std::fabs(number) >= 9.2e18)
            return std::nullopt;
        // Truncation drops the fraction on either side of zero: 2.7 becomes 2 and -2.7 becomes -2.
        return qint64(std::trunc(number));
    }
    if (type == QMetaType::QString) {
        bool ok = false;
        // Stricter than the number branch: the text "12.0" is no integer and counts as absent,
        // while the double 12.0 gives 12.
        const qint64 parsed = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return parsed;
    }
    return std::nullopt;
}

std::optional<QString> CheckoutWireReader::text(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    // Containers have no text of their own; without this they would come back as a present but
    // empty string.
    if (value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantList)
        return std::nullopt;
    return value.toString();
}

} // namespace orvane
