#pragma once

#include <QByteArray>

namespace orvane {

class StoreValue;

// Byte strings whose plain byte order (memcmp, as SQLite compares BLOBs) is
// the store's value order, and whose equality is the store's query equality
// (integer 1 and real 1.0 give the same key). The embedded store indexes every
// field by these keys, so its SQL compares values exactly as the store's
// queries define.
//
// Layout: one type byte in type order, then the value:
//   null 0x05 | boolean 0x08 b | number 0x10 n | timestamp 0x20 t |
//   string 0x30 s | bytes 0x40 s | list 0x50 (key)* 0x00 |
//   map 0x60 (0x01 s key)* 0x00
// where s is the UTF-8 (or raw) bytes with 0x00 written as 00 FF and ended by
// 00 01, and n is a sub-tag (NaN, -inf, negative, zero, positive, +inf)
// followed, for finite non-zero numbers, by the binary exponent and 64 bits
// of mantissa (both inverted for negatives), which orders 64-bit integers and
// reals together exactly.
class ValueOrderKey {
public:
    // Queries consider only this many leading bytes of an indexed value.
    static constexpr int kMaxIndexedBytes = 1500;

    static QByteArray encode(const StoreValue &value);
    // The key as indexed and as compared in queries (cut at kMaxIndexedBytes).
    static QByteArray encodeForIndex(const StoreValue &value);

    // Bounds of a type class: every key of a value of type order `typeOrder`
    // lies in [classStart, classEnd).
    static QByteArray classStart(int typeOrder);
    static QByteArray classEnd(int typeOrder);
};

} // namespace orvane
