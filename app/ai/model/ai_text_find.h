#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <array>
#include <iterator>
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
        return caseless(text, lowerNeedle, from, folded, true);
    }
    static bool containsIgnoringCase(QStringView text, QLatin1String lowerNeedle)
    {
        return indexOfIgnoringCase(text, lowerNeedle) >= 0;
    }

    // Whether `text` starts with one of `lowerPrefixes` (lower-case ASCII,
    // not empty), as QStringView::startsWith ignoring case tells. Only the
    // prefixes that begin with the text's own first unit, lowered, are
    // compared; a first unit outside ASCII may fold onto one, so such a text
    // is compared with all.
    template <size_t N>
    static bool startsWithAnyIgnoringCase(QStringView text, const QLatin1String (&lowerPrefixes)[N])
    {
        if (text.isEmpty())
            return false;
        const char16_t first = text.front().unicode();
        const bool ascii = first < 128;
        const char16_t lower = first >= u'A' && first <= u'Z' ? char16_t(first + (u'a' - u'A')) : first;
        for (const QLatin1String &prefix : lowerPrefixes) {
            if ((!ascii || prefix.front().unicode() == lower) && text.startsWith(prefix, Qt::CaseInsensitive))
                return true;
        }
        return false;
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

    // Whether the lower-case form of `text` holds any of `lowerNeedles`, by
    // one walk over the text: at each unit whose ASCII lower case opens a
    // needle, those needles are compared. A match of ASCII units stays one
    // in the lower-case form; only the Kelvin sign and the dotted capital I
    // lower into ASCII letters, so a text holding either and no such match
    // is lowered after all.
    template <size_t N>
    static bool containsAnyInLowerCase(QStringView text, const QLatin1String (&lowerNeedles)[N])
    {
        quint64 openers[2] = {0, 0};
        for (const QLatin1String &needle : lowerNeedles) {
            if (needle.isEmpty())
                return true;
            const uchar c = uchar(needle.front().toLatin1());
            openers[(c >> 6) & 1] |= quint64(1) << (c & 63);
        }
        const qsizetype n = text.size();
        bool lowersIntoAscii = false;
        for (qsizetype at = 0; at < n; ++at) {
            const char16_t unit = text[at].unicode();
            if (unit >= 128) {
                lowersIntoAscii = lowersIntoAscii || unit == 0x212A || unit == 0x0130;
                continue;
            }
            const char16_t c = char16_t(asciiLower(unit));
            if (!(openers[c >> 6] & (quint64(1) << (c & 63))))
                continue;
            for (const QLatin1String &needle : lowerNeedles) {
                const qsizetype m = needle.size();
                if (needle[0].unicode() != c || at + m > n)
                    continue;
                qsizetype i = 1;
                while (i < m && asciiLower(text[at + i].unicode()) == needle[i].unicode())
                    ++i;
                if (i == m)
                    return true;
            }
        }
        if (!lowersIntoAscii)
            return false;
        const QString lower = text.toString().toLower();
        return std::any_of(std::begin(lowerNeedles), std::end(lowerNeedles),
                           [&lower](QLatin1String needle) { return lower.contains(needle); });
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
        // A fence opener with its tag is looked for by the tag.
        if (needle.size() - k > 4) {
            while (k + 1 < needle.size() && QChar(needle[k]) == u'`')
                ++k;
        }
        // Prose is full of a word's first letter, and JSON of quotes: such a
        // needle jumps to its rarest unit instead. Any unit of the needle
        // finds the same first place.
        const char16_t first = QChar(needle[k]).unicode();
        if ((first >= u'a' && first <= u'z') || first == u'"') {
            int best = kAnchorCost[first];
            for (qsizetype i = k + 1; i < needle.size(); ++i) {
                const char16_t c = QChar(needle[i]).unicode();
                const int cost = c >= 128 ? 0 : c == u'\n' ? kLineBreakCost : kAnchorCost[c];
                if (cost < best) {
                    best = cost;
                    k = i;
                }
            }
        }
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

    // The unit of a caseless needle to jump to: the one least common in
    // prose, so that few places are compared in full. Outside ASCII only the
    // long s and the Kelvin sign fold onto ASCII letters, so when
    // `foldsOntoLetters` says the fold maps them there, "s" and "k" are
    // never chosen: their places could not be found by the character
    // search. -1 when no unit can be chosen.
    static qsizetype caselessAnchor(QLatin1String needle, bool foldsOntoLetters)
    {
        qsizetype best = -1;
        int bestCost = 0;
        for (qsizetype i = 0; i < needle.size(); ++i) {
            const char16_t c = needle[i].unicode();
            if (c >= 128 || (foldsOntoLetters && (c == u's' || c == u'k')))
                continue;
            const int cost = kAnchorCost[c];
            if (best < 0 || cost < bestCost) {
                best = i;
                bestCost = cost;
            }
        }
        return best;
    }

    // How common an ASCII unit is in prose: lower-case letters from the
    // rarest to the commonest, the quote, backtick and hyphen of markup,
    // then the blank; other units are rare.
    static constexpr auto kAnchorCost = [] {
        std::array<int, 128> cost{};
        constexpr const char kRarity[] = "zqxjkvbpygfwmucldrhsnioate";
        for (int i = 0; kRarity[i]; ++i)
            cost[size_t(kRarity[i])] = i + 1;
        cost[size_t('"')] = 30;
        cost[size_t('`')] = 30;
        cost[size_t('-')] = 30;
        cost[size_t(' ')] = 40;
        return cost;
    }();
    static constexpr int kLineBreakCost = 41;

    // The first offset at or after `from` where every unit of `text`, taken
    // through `fold`, equals the needle's. A match holds one of the two
    // ASCII cases of the needle's anchor unit where the anchor stands; those
    // places are found by the character search. A needle with no anchor
    // (only "s" and "k" under a fold that maps units outside ASCII onto
    // them) is compared at every offset.
    template <typename Fold>
    static qsizetype caseless(QStringView text, QLatin1String needle, qsizetype from, Fold fold, bool foldsOntoLetters)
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
        const qsizetype k = caselessAnchor(needle, foldsOntoLetters);
        if (k < 0) {
            for (qsizetype at = from; at + m <= n; ++at) {
                if (matchesAt(at))
                    return at;
            }
            return -1;
        }
        const char16_t anchor = needle[k].unicode();
        const char16_t lower = anchor;
        const char16_t upper = anchor >= u'a' && anchor <= u'z' ? char16_t(anchor - (u'a' - u'A')) : anchor;
        qsizetype nextLower = charIndex(text, lower, from + k);
        qsizetype nextUpper = upper == lower ? -1 : charIndex(text, upper, from + k);
        while (nextLower >= 0 || nextUpper >= 0) {
            const bool takeLower = nextUpper < 0 || (nextLower >= 0 && nextLower < nextUpper);
            const qsizetype hit = takeLower ? nextLower : nextUpper;
            const qsizetype at = hit - k;
            if (at + m > n)
                return -1;
            if (matchesAt(at))
                return at;
            if (takeLower)
                nextLower = charIndex(text, lower, hit + 1);
            else
                nextUpper = charIndex(text, upper, hit + 1);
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
