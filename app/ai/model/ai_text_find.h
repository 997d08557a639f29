#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <optional>

namespace orvane {

// Literal searches of the message readers, which look for a few short
// markers ("```", "\n```", "<!--") across replies of any length. Qt hashes
// every position for a needle this short; these jump to one character of
// the needle with the vectorised character search and compare the rest
// there, which gives QString::indexOf's answer for a fraction of the work.
// A needle is a few units long, so a text full of near misses still costs a
// bounded amount per position.
class AiTextFind {
public:
    // The first offset at or after `from` (not negative) where `needle`
    // stands, or -1; an empty needle stands at `from` when that is inside
    // or at the end of the text.
    static qsizetype indexOf(QStringView text, QLatin1String needle, qsizetype from = 0)
    {
        return find(text, needle, from);
    }
    static qsizetype indexOf(QStringView text, QStringView needle, qsizetype from = 0)
    {
        return find(text, needle, from);
    }
    // The last offset where `needle` (not empty) stands, not after `from`
    // when that is given: QString::lastIndexOf's answer, found by the same
    // jumps backwards.
    static qsizetype lastIndexOf(QStringView text, QLatin1String needle, qsizetype from = -1)
    {
        const qsizetype m = needle.size();
        if (m == 0 || from > text.size())
            return -1;
        const qsizetype k = anchorOf(needle);
        // A negative start would read as "from the end" to the search below.
        for (qsizetype start = from < 0 ? text.size() - m : std::min(from, text.size() - m); start >= 0;) {
            const qsizetype hit = text.lastIndexOf(needle[k], start + k);
            if (hit < k)
                return -1;
            const qsizetype at = hit - k;
            if (matchesAt(text, needle, at))
                return at;
            start = at - 1;
        }
        return -1;
    }
    static bool contains(QStringView text, QLatin1String needle) { return find(text, needle, 0) >= 0; }
    static bool contains(QStringView text, QStringView needle) { return find(text, needle, 0) >= 0; }

    // The same ignoring case, for a needle of lower-case ASCII, with the
    // answer of QString::indexOf under Qt::CaseInsensitive: each unit is
    // compared by its case folding, under which outside ASCII only the long
    // s and the Kelvin sign fold onto ASCII letters.
    static qsizetype indexOfIgnoringCase(QStringView text, QLatin1String lowerNeedle, qsizetype from = 0)
    {
        const char16_t first = lowerNeedle.isEmpty() ? u'\0' : lowerNeedle.front().unicode();
        return caseless(text, lowerNeedle, from, folded, first == u's' || first == u'k');
    }
    static bool containsIgnoringCase(QStringView text, QLatin1String lowerNeedle)
    {
        return indexOfIgnoringCase(text, lowerNeedle) >= 0;
    }

    // Whether the lower-case form of `text` (QString::toLower) holds
    // `lowerNeedle` (lower-case ASCII), told without that copy: outside ASCII
    // only the Kelvin sign and the dotted capital I lower into ASCII letters,
    // and a text holding either is lowered after all.
    static bool containsInLowerCase(QStringView text, QLatin1String lowerNeedle)
    {
        if (charIndex(text, 0x212A, 0) >= 0 || charIndex(text, 0x0130, 0) >= 0)
            return text.toString().toLower().contains(lowerNeedle);
        return caseless(text, lowerNeedle, 0, asciiLower, false) >= 0;
    }

private:
    // The answer that needs no search: none when a needle of `m` units
    // cannot stand at or after `from`, `from` itself for an empty needle.
    static std::optional<qsizetype> unsearched(qsizetype n, qsizetype m, qsizetype from)
    {
        if (from < 0 || from + m > n)
            return -1;
        if (m == 0)
            return from;
        return std::nullopt;
    }

    // The first offset at or after `from` (not negative) holding `c`, or -1.
    // QStringView::indexOf reaches the same vectorised scan only through the
    // general substring search, whose set-up costs more than the scan itself
    // when the hits stand a few dozen units apart, as markers do in markup.
    static qsizetype charIndex(QStringView text, char16_t c, qsizetype from)
    {
        if (from >= text.size())
            return -1;
        const QStringView rest = text.sliced(from);
        const char16_t *hit = QtPrivate::qustrchr(rest, c);
        return hit == rest.utf16() + rest.size() ? -1 : from + (hit - rest.utf16());
    }

    // The search jumps to a unit of the needle that is rare in prose (the
    // first that is not a line break or a blank), then compares the rest.
    template <typename Needle>
    static qsizetype find(QStringView text, Needle needle, qsizetype from)
    {
        const qsizetype n = text.size();
        const qsizetype m = needle.size();
        if (const auto answer = unsearched(n, m, from))
            return *answer;
        const qsizetype k = anchorOf(needle);
        const QChar anchor = needle[k];
        for (qsizetype start = from;;) {
            const qsizetype hit = charIndex(text, anchor.unicode(), start + k);
            if (hit < 0 || hit - k + m > n)
                return -1;
            const qsizetype at = hit - k;
            if (matchesAt(text, needle, at))
                return at;
            start = at + 1;
        }
    }

    template <typename Needle>
    static qsizetype anchorOf(Needle needle)
    {
        qsizetype k = 0;
        while (k + 1 < needle.size() && (QChar(needle[k]) == u'\n' || QChar(needle[k]) == u' '))
            ++k;
        return k;
    }

    // Whether the whole needle stands at `at`, which leaves room for it.
    template <typename Needle>
    static bool matchesAt(QStringView text, Needle needle, qsizetype at)
    {
        qsizetype i = 0;
        while (i < needle.size() && text[at + i] == needle[i])
            ++i;
        return i == needle.size();
    }

    // The first offset at or after `from` where every unit of `text`, taken
    // through `fold`, equals the needle's. Only the two ASCII cases of the
    // needle's first unit can begin a match unless `foldsOntoFirst` says
    // that a unit outside ASCII may fold onto it; those are found by the
    // character search.
    template <typename Fold>
    static qsizetype caseless(QStringView text, QLatin1String needle, qsizetype from, Fold fold, bool foldsOntoFirst)
    {
        const qsizetype n = text.size();
        const qsizetype m = needle.size();
        if (const auto answer = unsearched(n, m, from))
            return *answer;
        const auto matchesAt = [&](qsizetype at) {
            qsizetype i = 0;
            while (i < m && fold(text[at + i].unicode()) == needle[i].unicode())
                ++i;
            return i == m;
        };
        if (foldsOntoFirst) {
            for (qsizetype at = from; at + m <= n; ++at) {
                if (matchesAt(at))
                    return at;
            }
            return -1;
        }
        const char16_t first = needle.front().unicode();
        const QChar lower(first);
        const QChar upper(first >= u'a' && first <= u'z' ? char16_t(first - (u'a' - u'A')) : first);
        qsizetype nextLower = charIndex(text, lower.unicode(), from);
        qsizetype nextUpper = upper == lower ? -1 : charIndex(text, upper.unicode(), from);
        while (nextLower >= 0 || nextUpper >= 0) {
            const bool takeLower = nextUpper < 0 || (nextLower >= 0 && nextLower < nextUpper);
            const qsizetype at = takeLower ? nextLower : nextUpper;
            if (at + m > n)
                return -1;
            if (matchesAt(at))
                return at;
            if (takeLower)
                nextLower = charIndex(text, lower.unicode(), at + 1);
            else
                nextUpper = charIndex(text, upper.unicode(), at + 1);
        }
        return -1;
    }

    static char32_t asciiLower(char16_t c)
    {
        return c >= u'A' && c <= u'Z' ? char32_t(c + (u'a' - u'A')) : char32_t(c);
    }

    // A surrogate is half of a character beyond the first plane, none of
    // which folds onto ASCII, so it stays as it is.
    static char32_t folded(char16_t c)
    {
        if (c < 128)
            return asciiLower(c);
        if (QChar::isSurrogate(c))
            return c;
        return QChar::toCaseFolded(char32_t(c));
    }
};

} // namespace orvane
