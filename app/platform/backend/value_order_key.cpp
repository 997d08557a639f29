/*
 * Builds sort keys by appending bytes to one output buffer: a type tag first, then a payload laid
 * out so that byte order follows value order. appendOrderKey picks the payload writer for the type
 * and calls itself for list elements and map entries, whose keys go into the same buffer. Integers
 * and doubles take separate routes but meet in appendOrderMagnitude, so equal numbers end in equal
 * bytes. The class bounds are made from the same tags as the keys, so range limits and keys must
 * change together.
 */
#include "app/platform/backend/value_order_key.h"

#include "app/platform/backend/store_value.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace orvane {
namespace {

// The numeric order of the tags is the order of the types. The lowest, 0x05, must stay above the
// 0x00 that closes lists and maps: [null] is 50 05 00 and sorts before [null, null], 50 05 05 00.
constexpr char kOrderTagNull = 0x05;
constexpr char kOrderTagBoolean = 0x08;
constexpr char kOrderTagNumber = 0x10;
constexpr char kOrderTagTimestamp = 0x20;
constexpr char kOrderTagString = 0x30;
constexpr char kOrderTagBytes = 0x40;
constexpr char kOrderTagList = 0x50;
constexpr char kOrderTagMap = 0x60;

// Sub-tags sort NaN below negative infinity. They also separate the signs, so the inverted bytes
// of negatives are never compared with those of positives.
constexpr char kNumberNaN = 0x00;
constexpr char kNumberNegInf = 0x01;
constexpr char kNumberNegative = 0x02;
constexpr char kNumberZero = 0x03;
constexpr char kNumberPositive = 0x04;
constexpr char kNumberPosInf = 0x05;

// The most significant byte goes first, so the first byte that differs decides as the numbers
// would.
void appendOrderBigEndian(QByteArray &out, quint64 value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// The terminator makes a prefix sort first and keeps following bytes from being read as part of
// the string. "a" gives 61 00 01, "a" plus a zero byte gives 61 00 FF 00 01, and "ab" gives 61 62
// 00 01, in that order.
void appendOrderEscaped(QByteArray &out, const QByteArray &raw)
{
    for (const char c : raw) {
        out.append(c);
        if (c == 0)
            out.append(char(0xFF));
    }
    out.append(char(0x00));
    out.append(char(0x01));
}

// A positive magnitude as (exponent of its leading bit, the bits after it,
// left-aligned in 64 bits).
void appendOrderMagnitude(QByteArray &out, int exponent, quint64 fraction, bool negative)
{
    // The bias keeps negative exponents in unsigned order: -1074 becomes 0x7BCE, 0 becomes 0x8000
    // and 1023 becomes 0x83FF.
    quint64 biased = quint64(exponent + 0x8000);
    // Among negatives the larger magnitude must sort lower, so both parts are inverted: -2 gets
    // exponent bytes 7F FE, ahead of 7F FF for -1.
    if (negative) {
        biased = ~biased & 0xFFFF;
        fraction = ~fraction;
    }
    appendOrderBigEndian(out, biased, 2);
    appendOrderBigEndian(out, fraction, 8);
}

void appendOrderInteger(QByteArray &out, qint64 n)
{
    if (n == 0) {
        out.append(kNumberZero);
        return;
    }
    const bool negative = n < 0;
    // Adding 1 before negating avoids signed overflow for the smallest qint64, whose magnitude of
    // 2^63 fits only in the unsigned type.
    const quint64 magnitude = negative ? quint64(-(n + 1)) + 1 : quint64(n);
    const int exponent = 63 - std::countl_zero(magnitude);
    // The shift drops the leading 1 bit, which the exponent already stands for. For 5 (binary 101)
    // the exponent is 2 and the fraction 0x4000000000000000, the same as for 5.0. A magnitude of 1
    // would need a shift by 64, which is undefined, so it is handled apart.
    const quint64 fraction = exponent == 0 ? 0 : magnitude << (64 - exponent);
    out.append(negative ? kNumberNegative : kNumberPositive);
    appendOrderMagnitude(out, exponent, fraction, negative);
}

void appendOrderDouble(QByteArray &out, double d)
{
    if (std::isnan(d)) {
        out.append(kNumberNaN);
        return;
    }
    if (std::isinf(d)) {
        out.append(d < 0 ? kNumberNegInf : kNumberPosInf);
        return;
    }
    // Both 0.0 and -0.0 match here and share the key of integer 0.
    if (d == 0) {
        out.append(kNumberZero);
        return;
    }
    const bool negative = d < 0;
    quint64 bits = 0;
    const double magnitude = std::fabs(d);
    std::memcpy(&bits, &magnitude, sizeof bits);
    const int biasedExponent = int((bits >> 52) & 0x7FF);
    const quint64 mantissa = bits & ((quint64(1) << 52) - 1);
    int exponent = 0;
    quint64 fraction = 0;
    if (biasedExponent != 0) {
        exponent = biasedExponent - 1023;
        // Moves the 52 stored bits to the top of the 64, the alignment appendOrderInteger uses.
        fraction = mantissa << 12;
    } else {
        // Subnormals have no implicit leading bit, so it is searched for; the mantissa can't be 0
        // here because zero has returned above. A mantissa of 3 has lead 1, giving exponent -1073
        // and a fraction with just the top bit set.
        const int lead = 63 - std::countl_zero(mantissa);
        exponent = lead - 1074;
        fraction = lead == 0 ? 0 : mantissa << (64 - lead);
    }
    out.append(negative ? kNumberNegative : kNumberPositive);
    appendOrderMagnitude(out, exponent, fraction, negative);
}

void appendOrderKey(QByteArray &out, const StoreValue &value)
{
    using Type = StoreValue::Type;
    switch (value.type()) {
    case Type::Null:
    case Type::Sentinel: // never indexed; ordered with null so that compare() stays total
        out.append(kOrderTagNull);
        return;
    case Type::Boolean:
        out.append(kOrderTagBoolean);
        out.append(value.booleanValue() ? char(1) : char(0));
        return;
    case Type::Integer:
        out.append(kOrderTagNumber);
        appendOrderInteger(out, value.integerValue());
        return;
    case Type::Double:
        out.append(kOrderTagNumber);
        appendOrderDouble(out, value.doubleValue());
        return;
    case Type::Timestamp:
        out.append(kOrderTagTimestamp);
        // Flipping the sign bit puts times before the epoch first: -1 becomes 7F FF.. and 0
        // becomes 80 00...
        appendOrderBigEndian(out, quint64(value.timestampValue().microsecondsSinceEpoch()) ^ (quint64(1) << 63), 8);
        return;
    case Type::String:
        out.append(kOrderTagString);
        appendOrderEscaped(out, value.stringValue().toUtf8());
        return;
    case Type::Bytes:
        out.append(kOrderTagBytes);
        appendOrderEscaped(out, value.bytesValue());
        return;
    case Type::List:
        out.append(kOrderTagList);
        for (const auto &element : value.listValue())
            appendOrderKey(out, element);
        out.append(char(0x00));
        return;
    case Type::Map: {
        out.append(kOrderTagMap);
        // Keys in UTF-8 byte order, which is not QString's UTF-16 order.
        std::vector<std::pair<QByteArray, const StoreValue *>> entries;
        for (const auto &[key, element] : value.mapValue())
            entries.emplace_back(key.toUtf8(), &element);
        // The two orders differ beyond the basic plane: U+FF5E sorts before U+1F600 in UTF-8 (EF
        // against F0) but after it in UTF-16 (FF5E against D83D).
        std::sort(entries.begin(), entries.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &[key, element] : entries) {
            // The 0x01 marker sorts above the closing 0x00, so a map that runs out of entries
            // first comes before a longer one with the same start.
            out.append(char(0x01));
            appendOrderEscaped(out, key);
            appendOrderKey(out, *element);
        }
        out.append(char(0x00));
        return;
    }
    }
}

char orderTagForTypeOrder(int typeOrder)
{
    // Indexed by type order, so the entries must stay in ascending tag order. An index outside 0
    // to 7 falls back to the null tag.
    static constexpr char tags[] = {kOrderTagNull,   kOrderTagBoolean, kOrderTagNumber, kOrderTagTimestamp,
                                    kOrderTagString, kOrderTagBytes,   kOrderTagList,   kOrderTagMap};
    return typeOrder >= 0 && typeOrder < 8 ? tags[typeOrder] : kOrderTagNull;
}

} // namespace

QByteArray ValueOrderKey::encode(const StoreValue &value)
{
    QByteArray out;
    appendOrderKey(out, value);
    return out;
}

QByteArray ValueOrderKey::encodeForIndex(const StoreValue &value)
{
    QByteArray key = encode(value);
    // The limit counts the tag and escape bytes too. Cutting keeps the order but can make long
    // values tie: strings whose keys agree in the first 1500 bytes become equal, and a cut key may
    // lack its terminator.
    if (key.size() > kMaxIndexedBytes)
        key.truncate(kMaxIndexedBytes);
    return key;
}

QByteArray ValueOrderKey::classStart(int typeOrder) { return QByteArray(1, orderTagForTypeOrder(typeOrder)); }

// An exclusive bound: number keys start with 0x10, so they all sort below the single byte 0x11.
QByteArray ValueOrderKey::classEnd(int typeOrder) { return QByteArray(1, char(orderTagForTypeOrder(typeOrder) + 1)); }

} // namespace orvane
