#include "scrivet/native/utf8_scan.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace orvane {

namespace {

// Number of bytes whose top bit is set, for a word with nothing but top bits.
inline std::int64_t scanTopBits(std::uint64_t x) { return std::int64_t(((x >> 7) * 0x0101010101010101ULL) >> 56); }

// Skips the run of ASCII bytes from `i`, sixteen at a time, adding its line
// breaks to `newlines`; gives where the run's whole sixteens end. Opening a
// file checks every byte of it, so this loop is most of an open's own work.
inline std::size_t scanAsciiRun(const unsigned char *s, std::size_t i, std::size_t n, std::int64_t &newlines)
{
#if defined(__x86_64__)
    const __m128i breaks = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= n) {
        // Per-lane counts, summed before any lane can pass 255.
        __m128i lanes = zero;
        int rounds = 0;
        for (; rounds < 255 && i + 16 <= n; ++rounds, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
            if (_mm_movemask_epi8(v) != 0)
                break;
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(v, breaks));
        }
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        newlines += _mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums));
        if (rounds < 255)
            break;
    }
#else
    (void)s;
    (void)n;
    (void)newlines;
#endif
    return i;
}

} // namespace

TextMetrics Utf8Scan::measure(std::string_view text)
{
    TextMetrics m;
    m.bytes = std::int64_t(text.size());
    std::int64_t continuation = 0;
    std::int64_t fourByte = 0;
    std::int64_t newlines = 0;
    // Eight bytes at a time: every chunk query measures up to a leaf's worth.
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    constexpr std::uint64_t kNewlines = 0x0A0A0A0A0A0A0A0AULL;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, text.data() + i, 8);
        // Continuation bytes: top bit set, next bit clear.
        continuation += scanTopBits(w & ~(w << 1) & kHigh);
        // Lead bytes of four-byte sequences: the top four bits set.
        fourByte += scanTopBits(w & (w << 1) & (w << 2) & (w << 3) & kHigh);
        // Bytes equal to "\n": exact zero-byte count of w ^ newlines.
        const std::uint64_t t = w ^ kNewlines;
        newlines += scanTopBits(~(((t & kLow7) + kLow7) | t) & kHigh);
    }
    for (unsigned char c : text.substr(i)) {
        continuation += (c & 0xC0) == 0x80;
        fourByte += c >= 0xF0;
        newlines += c == '\n';
    }
    m.scalars = m.bytes - continuation;
    m.utf16 = m.scalars + fourByte;
    m.newlines = newlines;
    return m;
}

std::int64_t Utf8Scan::countScalars(std::string_view text)
{
    std::int64_t continuation = 0;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, text.data() + i, 8);
        continuation += scanTopBits(w & ~(w << 1) & 0x8080808080808080ULL);
    }
    for (unsigned char c : text.substr(i))
        continuation += (c & 0xC0) == 0x80;
    return std::int64_t(text.size()) - continuation;
}

std::size_t Utf8Scan::measureValidPrefix(std::string_view text, TextMetrics &metrics, bool *incomplete)
{
    if (incomplete)
        *incomplete = false;
    const auto *s = reinterpret_cast<const unsigned char *>(text.data());
    const std::size_t n = text.size();
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    constexpr std::uint64_t kNewlines = 0x0A0A0A0A0A0A0A0AULL;
    std::int64_t continuation = 0;
    std::int64_t fourByte = 0;
    std::int64_t newlines = 0;
    std::size_t i = 0;
    while (i < n) {
        // Source code is mostly ASCII: sixteen bytes at a time where the
        // processor has the instructions, then eight.
        i = scanAsciiRun(s, i, n, newlines);
        if (i == n)
            break;
        if (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, s + i, 8);
            if ((word & kHigh) == 0) {
                const std::uint64_t t = word ^ kNewlines;
                newlines += scanTopBits(~(((t & kLow7) + kLow7) | t) & kHigh);
                i += 8;
                continue;
            }
        }
        const unsigned char c = s[i];
        if (c < 0x80) {
            newlines += c == '\n';
            ++i;
            continue;
        }
        std::size_t len;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0)
                lo = 0xA0; // overlong
            else if (c == 0xED)
                hi = 0x9F; // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            break;
        }
        bool complete = true;
        for (std::size_t k = 1; k < len && complete; ++k) {
            if (i + k >= n) {
                if (incomplete)
                    *incomplete = true;
                complete = false;
                break;
            }
            const unsigned char d = s[i + k];
            complete = d >= (k == 1 ? lo : 0x80) && d <= (k == 1 ? hi : 0xBF);
        }
        if (!complete)
            break;
        continuation += std::int64_t(len) - 1;
        fourByte += len == 4;
        i += len;
    }
    metrics.bytes = std::int64_t(i);
    metrics.scalars = metrics.bytes - continuation;
    metrics.utf16 = metrics.scalars + fourByte;
    metrics.newlines = newlines;
    return i;
}

std::size_t Utf8Scan::byteOfScalar(std::string_view text, std::int64_t n)
{
    if (n <= 0)
        return 0;
    std::int64_t seen = 0;
    std::size_t i = 0;
    // Whole words while the n-th scalar's first byte lies beyond them.
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, text.data() + i, 8);
        const std::int64_t starts = 8 - scanTopBits(w & ~(w << 1) & 0x8080808080808080ULL);
        if (seen + starts > n)
            break;
        seen += starts;
    }
    for (; i < text.size(); ++i) {
        if (!isContinuation(static_cast<unsigned char>(text[i]))) {
            if (seen == n)
                return i;
            ++seen;
        }
    }
    return text.size();
}

std::size_t Utf8Scan::byteAfterNewline(std::string_view text, std::int64_t k)
{
    std::size_t from = 0;
#if defined(__x86_64__)
    // Sixteen bytes at a time by their count of line breaks: one search per
    // break made a leaf of empty lines cost thousands of calls per lookup.
    const auto *s = reinterpret_cast<const unsigned char *>(text.data());
    const __m128i breaks = _mm_set1_epi8('\n');
    while (k > 0 && from + 16 <= text.size()) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + from));
        auto mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, breaks)));
        const int count = std::popcount(mask);
        if (count < k) {
            k -= count;
            from += 16;
            continue;
        }
        while (--k > 0)
            mask &= mask - 1;
        return from + std::size_t(std::countr_zero(mask)) + 1;
    }
#endif
    while (k > 0) {
        const void *hit = std::memchr(text.data() + from, '\n', text.size() - from);
        if (!hit)
            return std::string_view::npos;
        from = std::size_t(static_cast<const char *>(hit) - text.data()) + 1;
        --k;
    }
    return from;
}

std::int64_t Utf8Scan::scalarsBeforeUtf16(std::string_view text, std::int64_t p)
{
    std::int64_t units = 0;
    std::int64_t scalars = 0;
    for (unsigned char c : text) {
        if (isContinuation(c))
            continue;
        if (units >= p)
            break;
        units += c >= 0xF0 ? 2 : 1;
        ++scalars;
    }
    return scalars;
}

} // namespace orvane
