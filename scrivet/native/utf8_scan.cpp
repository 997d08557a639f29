#include "scrivet/native/utf8_scan.h"

#include <cstring>

namespace orvane {

TextMetrics Utf8Scan::measure(std::string_view text)
{
    TextMetrics m;
    m.bytes = std::int64_t(text.size());
    std::int64_t continuation = 0;
    std::int64_t fourByte = 0;
    std::int64_t newlines = 0;
    for (unsigned char c : text) {
        continuation += (c & 0xC0) == 0x80;
        fourByte += c >= 0xF0;
        newlines += c == '\n';
    }
    m.scalars = m.bytes - continuation;
    m.utf16 = m.scalars + fourByte;
    m.newlines = newlines;
    return m;
}

std::size_t Utf8Scan::validPrefix(std::string_view text, bool *incomplete)
{
    if (incomplete)
        *incomplete = false;
    const auto *s = reinterpret_cast<const unsigned char *>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        // Eight ASCII bytes at a time: source code is mostly ASCII.
        if (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, s + i, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = s[i];
        if (c < 0x80) {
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
            return i;
        }
        for (std::size_t k = 1; k < len; ++k) {
            if (i + k >= n) {
                if (incomplete)
                    *incomplete = true;
                return i;
            }
            const unsigned char d = s[i + k];
            const unsigned char low = k == 1 ? lo : 0x80;
            const unsigned char high = k == 1 ? hi : 0xBF;
            if (d < low || d > high)
                return i;
        }
        i += len;
    }
    return n;
}

std::size_t Utf8Scan::byteOfScalar(std::string_view text, std::int64_t n)
{
    if (n <= 0)
        return 0;
    std::int64_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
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
