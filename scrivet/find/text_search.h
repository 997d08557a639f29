#pragma once

#include "scrivet/native/rope_tree.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvane {

// One occurrence of a query; offsets count scalars, end exclusive.
struct TextMatch {
    qint64 start = 0;
    qint64 end = 0;
    friend bool operator==(const TextMatch &, const TextMatch &) = default;
};

// A query matched literally. Without case sensitivity two characters match
// when the script engines' upper-casing of single UTF-16 units makes them
// equal, never folding a non-ASCII character onto an ASCII one: an ASCII
// query then compares bytes, anything else compares decoded characters.
class LiteralPattern {
public:
    LiteralPattern() = default;
    LiteralPattern(const QString &query, bool caseSensitive);

    // False for an empty query and for one no document can contain (a lone
    // surrogate): such a query matches nothing.
    bool isValid() const { return m_valid; }
    const QString &query() const { return m_query; }
    bool caseSensitive() const { return m_caseSensitive; }
    // Every match spans this many scalars.
    qint64 scalarLength() const { return m_scalars; }

    // Calls fn with each match starting at or after `from`, left to right,
    // matches never overlapping, and only with starts before `startLimit`;
    // fn returns false to stop. `from` must be a match end or 0.
    void scan(const RopeTree &text, qint64 from, qint64 startLimit, const std::function<bool(TextMatch)> &fn) const;

private:
    void scanBytes(const RopeTree &text, qint64 from, qint64 startLimit,
                   const std::function<bool(TextMatch)> &fn) const;
    void scanUnits(const RopeTree &text, qint64 from, qint64 startLimit,
                   const std::function<bool(TextMatch)> &fn) const;

    QString m_query;
    bool m_caseSensitive = false;
    bool m_valid = false;
    bool m_byteMode = true;
    qint64 m_scalars = 0;
    // Byte mode: the folded query, its fold table and failure links.
    std::string m_bytes;
    std::array<unsigned char, 256> m_fold{};
    // Unit mode: the canonical characters of the query.
    std::vector<char32_t> m_units;
    std::vector<int> m_fail;
};

// Where two versions of a text differ: [start, oldEnd) of the old became
// [start, newEnd) of the new; scalars.
struct TextDifference {
    bool changed = false;
    qint64 start = 0;
    qint64 oldEnd = 0;
    qint64 newEnd = 0;
};

class TextSearch {
public:
    static std::vector<TextMatch> findAll(const RopeTree &text, const LiteralPattern &pattern);
    // The matches of `now`, reusing `before`, the matches of the text that
    // `change` turned into `now` (found with the same pattern): only the
    // changed stretch is scanned, up to where the old matches line up
    // again; the rest is shifted.
    static std::vector<TextMatch> rescan(const RopeTree &now, const TextDifference &change,
                                         const std::vector<TextMatch> &before, const LiteralPattern &pattern);
    // Skips subtrees both versions share, so an edit costs about the depth
    // of the tree rather than its size.
    static TextDifference difference(const RopeTree &old, const RopeTree &now);
};

} // namespace orvane
