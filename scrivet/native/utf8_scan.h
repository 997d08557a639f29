#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvane {

// Counts of one stretch of UTF-8 text, in every unit the editor converts
// between.
struct TextMetrics {
    std::int64_t bytes = 0;
    std::int64_t scalars = 0;
    std::int64_t utf16 = 0;
    std::int64_t newlines = 0;

    TextMetrics &operator+=(const TextMetrics &o)
    {
        bytes += o.bytes;
        scalars += o.scalars;
        utf16 += o.utf16;
        newlines += o.newlines;
        return *this;
    }
    TextMetrics &operator-=(const TextMetrics &o)
    {
        bytes -= o.bytes;
        scalars -= o.scalars;
        utf16 -= o.utf16;
        newlines -= o.newlines;
        return *this;
    }
    friend TextMetrics operator+(TextMetrics a, const TextMetrics &b) { return a += b; }
    friend TextMetrics operator-(TextMetrics a, const TextMetrics &b) { return a -= b; }
};

// Byte-level helpers over text already known to be valid UTF-8, plus the
// strict check that makes it so.
class Utf8Scan {
public:
    static TextMetrics measure(std::string_view text);
    // Just the scalar count of measure(), for the hot lookups.
    static std::int64_t countScalars(std::string_view text);

    // Length of the longest prefix that is complete, strictly valid UTF-8
    // (no overlong forms, no surrogates, nothing above U+10FFFF), with that
    // prefix's counts in `metrics`: checking and counting share one pass, so
    // a file's bytes are read once while they are still in the cache.
    // `incomplete` tells whether the rest is merely a sequence cut short by
    // the end.
    static std::size_t measureValidPrefix(std::string_view text, TextMetrics &metrics, bool *incomplete = nullptr);

    // Byte position of the n-th scalar (the end when n reaches past it).
    static std::size_t byteOfScalar(std::string_view text, std::int64_t n);
    // Byte position just after the k-th "\n" (k counted from 1); npos when absent.
    static std::size_t byteAfterNewline(std::string_view text, std::int64_t k);
    // Scalars whose first UTF-16 unit lies before UTF-16 position p.
    static std::int64_t scalarsBeforeUtf16(std::string_view text, std::int64_t p);

    static bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
};

} // namespace orvane
