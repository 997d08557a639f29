#include "scrivet/find/text_search.h"

#include "scrivet/native/utf8_scan.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace orvane {

namespace {

constexpr qint64 kSearchNoLimit = std::numeric_limits<qint64>::max();

// Upper-casing of one UTF-16 unit as the script engines' case-blind literal
// match does it: a unit whose upper case is longer than one unit, or a
// non-ASCII unit whose upper case is ASCII, stays itself.
const std::vector<char16_t> &searchCanonicalUnits()
{
    static const std::vector<char16_t> table = [] {
        std::vector<char16_t> t(0x10000);
        for (char32_t c = 0; c < 0x10000; ++c) {
            t[c] = char16_t(c);
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            const QString upper = QString(QChar(char16_t(c))).toUpper();
            if (upper.size() != 1 || (c >= 128 && upper[0].unicode() < 128))
                continue;
            t[c] = upper[0].unicode();
        }
        return t;
    }();
    return table;
}

char32_t searchCanonical(char32_t c) { return c < 0x10000 ? searchCanonicalUnits()[c] : c; }

template <typename T>
std::vector<int> searchFailureLinks(const T &pattern)
{
    std::vector<int> fail(pattern.size(), 0);
    int k = 0;
    for (size_t i = 1; i < pattern.size(); ++i) {
        while (k > 0 && pattern[i] != pattern[size_t(k)])
            k = fail[size_t(k) - 1];
        if (pattern[i] == pattern[size_t(k)])
            ++k;
        fail[i] = k;
    }
    return fail;
}

// A walk over the leaves of one tree from either end, able to step over a
// whole subtree at once.
class SearchTreeCursor {
public:
    SearchTreeCursor(const RopeTree &tree, bool forward) : m_forward(forward)
    {
        if (tree.root() && tree.root()->metrics().bytes > 0)
            m_pending.push_back(tree.root().get());
    }
    bool done() const { return m_pending.empty(); }
    const RopeNode *top() const { return m_pending.back(); }
    // Bytes of the top leaf already passed.
    size_t used = 0;
    void pop()
    {
        m_pending.pop_back();
        used = 0;
    }
    void expand()
    {
        const RopeNode *n = top();
        m_pending.pop_back();
        const RopeNode *first = m_forward ? n->left().get() : n->right().get();
        const RopeNode *second = m_forward ? n->right().get() : n->left().get();
        if (second && second->metrics().bytes > 0)
            m_pending.push_back(second);
        if (first && first->metrics().bytes > 0)
            m_pending.push_back(first);
    }
    // The part of the top leaf not yet passed.
    std::string_view rest() const
    {
        const std::string_view chunk(top()->chunk());
        return m_forward ? chunk.substr(used) : chunk.substr(0, chunk.size() - used);
    }

private:
    bool m_forward;
    std::vector<const RopeNode *> m_pending;
};

struct SearchCommonPart {
    qint64 bytes = 0;
    qint64 scalars = 0;
};

// Steps the cursor whose top is the larger branch; false when both are leaves.
bool searchExpandLarger(SearchTreeCursor &a, SearchTreeCursor &b)
{
    const RopeNode *x = a.top();
    const RopeNode *y = b.top();
    if (!x->isLeaf() && (y->isLeaf() || x->metrics().bytes >= y->metrics().bytes)) {
        a.expand();
        return true;
    }
    if (!y->isLeaf()) {
        b.expand();
        return true;
    }
    return false;
}

// Whole characters both texts start (forward) or end (backward) with, no
// more than `capBytes`.
SearchCommonPart searchCommonPart(const RopeTree &old, const RopeTree &now, bool forward, qint64 capBytes)
{
    SearchTreeCursor a(old, forward);
    SearchTreeCursor b(now, forward);
    SearchCommonPart common;
    while (!a.done() && !b.done() && common.bytes < capBytes) {
        const RopeNode *x = a.top();
        if (a.used == 0 && b.used == 0 && x == b.top() && common.bytes + x->metrics().bytes <= capBytes) {
            common.bytes += x->metrics().bytes;
            common.scalars += x->metrics().scalars;
            a.pop();
            b.pop();
            continue;
        }
        if (searchExpandLarger(a, b))
            continue;
        const std::string_view xs = a.rest();
        const std::string_view ys = b.rest();
        const size_t n = size_t(std::min<qint64>(qint64(std::min(xs.size(), ys.size())), capBytes - common.bytes));
        size_t k = 0;
        if (forward) {
            if (std::memcmp(xs.data(), ys.data(), n) == 0)
                k = n;
            else
                k = size_t(std::mismatch(xs.begin(), xs.begin() + qsizetype(n), ys.begin()).first - xs.begin());
            common.scalars += Utf8Scan::countScalars(xs.substr(0, k));
            // A difference inside a character leaves that character out.
            if (k < n && Utf8Scan::isContinuation(static_cast<unsigned char>(xs[k])))
                --common.scalars;
        } else {
            while (k < n && xs[xs.size() - 1 - k] == ys[ys.size() - 1 - k])
                ++k;
            // Continuation bytes are not counted, so a character cut at the
            // front of the common end is left out by itself.
            common.scalars += Utf8Scan::countScalars(xs.substr(xs.size() - k));
        }
        common.bytes += qint64(k);
        if (k < n)
            break;
        a.used += n;
        b.used += n;
        if (a.used == x->chunk().size())
            a.pop();
        if (b.used == b.top()->chunk().size())
            b.pop();
    }
    return common;
}

} // namespace

LiteralPattern::LiteralPattern(const QString &query, bool caseSensitive)
    : m_query(query), m_caseSensitive(caseSensitive)
{
    if (query.isEmpty())
        return;
    std::vector<char32_t> scalars;
    bool ascii = true;
    for (qsizetype i = 0; i < query.size(); ++i) {
        const QChar c = query[i];
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && i + 1 < query.size() && query[i + 1].isLowSurrogate())
            code = QChar::surrogateToUcs4(c, query[++i]);
        else if (c.isSurrogate())
            return;
        ascii = ascii && code < 128;
        scalars.push_back(code);
    }
    m_scalars = qint64(scalars.size());
    m_byteMode = caseSensitive || ascii;
    if (m_byteMode) {
        for (int b = 0; b < 256; ++b)
            m_fold[size_t(b)] = (!caseSensitive && b >= 'A' && b <= 'Z') ? (unsigned char)(b + 32) : (unsigned char)b;
        m_bytes = query.toStdString();
        for (char &b : m_bytes)
            b = char(m_fold[static_cast<unsigned char>(b)]);
        m_fail = searchFailureLinks(m_bytes);
    } else {
        for (char32_t c : scalars)
            m_units.push_back(searchCanonical(c));
        m_fail = searchFailureLinks(m_units);
    }
    m_valid = true;
}

void LiteralPattern::scan(const RopeTree &text, qint64 from, qint64 startLimit,
                          const std::function<bool(TextMatch)> &fn) const
{
    if (!m_valid || from >= startLimit)
        return;
    if (m_byteMode)
        scanBytes(text, from, startLimit, fn);
    else
        scanUnits(text, from, startLimit, fn);
}

void LiteralPattern::scanBytes(const RopeTree &text, qint64 from, qint64 startLimit,
                               const std::function<bool(TextMatch)> &fn) const
{
    const size_t m = m_bytes.size();
    const auto first = static_cast<unsigned char>(m_bytes[0]);
    // The other byte that folds onto the first one, if any.
    const unsigned char firstOther = (!m_caseSensitive && first >= 'a' && first <= 'z') ? first - 32 : first;
    qint64 consumed = from;
    size_t j = 0;
    text.forEachChunk(text.charToByte(from), [&](std::string_view chunk) {
        const auto *p = reinterpret_cast<const unsigned char *>(chunk.data());
        const unsigned char *end = p + chunk.size();
        // Next places of the two first bytes in this chunk, found once each
        // so a frequent one never makes the other be searched again.
        const unsigned char *nextFirst = nullptr;
        const unsigned char *nextOther = firstOther == first ? end : nullptr;
        while (p < end) {
            if (j == 0) {
                if (consumed >= startLimit)
                    return false;
                if (!nextFirst || nextFirst < p) {
                    const void *hit = std::memchr(p, first, size_t(end - p));
                    nextFirst = hit ? static_cast<const unsigned char *>(hit) : end;
                }
                if (!nextOther || nextOther < p) {
                    const void *hit = std::memchr(p, firstOther, size_t(end - p));
                    nextOther = hit ? static_cast<const unsigned char *>(hit) : end;
                }
                const unsigned char *to = std::min(nextFirst, nextOther);
                consumed += Utf8Scan::countScalars(
                    std::string_view(reinterpret_cast<const char *>(p), size_t(to - p)));
                p = to;
                if (p == end)
                    break;
            }
            const unsigned char c = m_fold[*p];
            consumed += !Utf8Scan::isContinuation(*p);
            ++p;
            while (j > 0 && static_cast<unsigned char>(m_bytes[j]) != c)
                j = size_t(m_fail[j - 1]);
            if (static_cast<unsigned char>(m_bytes[j]) == c)
                ++j;
            if (j == m) {
                j = 0;
                const TextMatch match{consumed - m_scalars, consumed};
                if (match.start >= startLimit || !fn(match))
                    return false;
            }
        }
        return true;
    });
}

void LiteralPattern::scanUnits(const RopeTree &text, qint64 from, qint64 startLimit,
                               const std::function<bool(TextMatch)> &fn) const
{
    const size_t m = m_units.size();
    qint64 consumed = from;
    size_t j = 0;
    char32_t code = 0;
    int pending = 0;
    text.forEachChunk(text.charToByte(from), [&](std::string_view chunk) {
        for (const char ch : chunk) {
            const auto b = static_cast<unsigned char>(ch);
            if (pending > 0) {
                code = (code << 6) | (b & 0x3F);
                if (--pending > 0)
                    continue;
            } else if (b < 0x80) {
                code = b;
            } else {
                pending = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
                code = b & (0x3F >> pending);
                continue;
            }
            if (j == 0 && consumed >= startLimit)
                return false;
            ++consumed;
            const char32_t c = searchCanonical(code);
            while (j > 0 && m_units[j] != c)
                j = size_t(m_fail[j - 1]);
            if (m_units[j] == c)
                ++j;
            if (j == m) {
                j = 0;
                const TextMatch match{consumed - m_scalars, consumed};
                if (match.start >= startLimit || !fn(match))
                    return false;
            }
        }
        return true;
    });
}

std::vector<TextMatch> TextSearch::findAll(const RopeTree &text, const LiteralPattern &pattern)
{
    std::vector<TextMatch> out;
    pattern.scan(text, 0, kSearchNoLimit, [&out](TextMatch m) {
        out.push_back(m);
        return true;
    });
    return out;
}

TextDifference TextSearch::difference(const RopeTree &old, const RopeTree &now)
{
    if (old.root() == now.root())
        return {};
    const SearchCommonPart head = searchCommonPart(old, now, true, kSearchNoLimit);
    if (head.bytes == old.lenBytes() && head.bytes == now.lenBytes())
        return {};
    const qint64 room = std::min(old.lenBytes(), now.lenBytes()) - head.bytes;
    const SearchCommonPart tail = searchCommonPart(old, now, false, room);
    const qint64 tailScalars = std::min(tail.scalars, std::min(old.lenChars(), now.lenChars()) - head.scalars);
    return {true, head.scalars, old.lenChars() - tailScalars, now.lenChars() - tailScalars};
}

std::vector<TextMatch> TextSearch::rescan(const RopeTree &now, const TextDifference &d,
                                          const std::vector<TextMatch> &before, const LiteralPattern &pattern)
{
    if (!d.changed)
        return before;
    const qint64 delta = d.newEnd - d.oldEnd;
    // Matches that end before the change were found from text that did not
    // change, so the scan would find them again.
    const auto kept = std::partition_point(before.begin(), before.end(),
                                           [&d](const TextMatch &m) { return m.end <= d.start; });
    std::vector<TextMatch> out(before.begin(), kept);
    const qint64 from = out.empty() ? 0 : out.back().end;
    // Old matches wholly after the change are where the scans can meet: a
    // new match at the same place is followed by the same matches.
    auto next = std::partition_point(kept, before.end(), [&d](const TextMatch &m) { return m.start < d.oldEnd; });
    // Past the end of the last old match (and of the change) the old text had
    // no occurrence, so neither has the same stretch of the new one.
    const qint64 lastEnd = before.empty() ? 0 : before.back().end;
    const qint64 limit = std::max(d.newEnd, std::max(d.oldEnd, lastEnd) + delta);
    bool met = false;
    pattern.scan(now, from, limit, [&](TextMatch m) {
        while (next != before.end() && next->start + delta < m.start)
            ++next;
        if (next != before.end() && next->start + delta == m.start) {
            met = true;
            return false;
        }
        out.push_back(m);
        return true;
    });
    if (met) {
        out.reserve(out.size() + size_t(before.end() - next));
        for (auto it = next; it != before.end(); ++it)
            out.push_back({it->start + delta, it->end + delta});
    }
    return out;
}

} // namespace orvane
