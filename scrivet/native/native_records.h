/*
 * Holds the results of the text core as plain structs with value equality and, except for
 * LineSummary, a qHash over the same fields, so they can serve as hash keys. ViewportFrame departs
 * from plain value equality: its line list is compared and hashed by address.
 */
#pragma once

#include <QtGlobal>

#include <QHash>
#include <QList>
#include <memory>

namespace orvane {

// Plain values the text core hands back.

struct SelectionState {
    quint64 base = 0;
    quint64 extent = 0;
    friend bool operator==(const SelectionState &, const SelectionState &) = default;
};

struct LineSummary {
    quint64 length = 0; // the entry's length as stored
    float height = 0;
    quint64 index = 0; // the line number
    friend bool operator==(const LineSummary &, const LineSummary &) = default;
};

// By default the range is empty, lastLine being one below firstLine, and `lines` points to an
// empty list, not null. Each default frame makes its own list, so two of them are unequal, while a
// copy equals its source.
struct ViewportFrame {
    qint32 firstLine = 0;
    qint32 lastLine = -1;
    double top = 0;
    // Shared so that equality compares the list by identity.
    std::shared_ptr<const QList<LineSummary>> lines = std::make_shared<const QList<LineSummary>>();
    friend bool operator==(const ViewportFrame &a, const ViewportFrame &b)
    {
        return a.firstLine == b.firstLine && a.lastLine == b.lastLine && a.top == b.top && a.lines == b.lines;
    }
};

struct NativeFoldRange {
    qint32 startLine = 0;
    qint32 endLine = 0;
    friend bool operator==(const NativeFoldRange &, const NativeFoldRange &) = default;
};

struct GuideBlock {
    qint32 startLine = 0;
    qint32 endLine = 0;
    qint32 indentLevel = 0;
    qint32 leadingColumns = 0;
    friend bool operator==(const GuideBlock &, const GuideBlock &) = default;
};

// Found by QHash through argument-dependent lookup, so it must stay in this namespace. The inner
// calls need `::`, since this name hides Qt's global overloads.
inline size_t qHash(const SelectionState &s, size_t seed = 0) { return ::qHash(s.base, seed) ^ ::qHash(s.extent, seed); }
inline size_t qHash(const NativeFoldRange &f, size_t seed = 0)
{
    return ::qHash(f.startLine, seed) ^ ::qHash(f.endLine, seed);
}
inline size_t qHash(const GuideBlock &g, size_t seed = 0)
{
    return ::qHash(g.startLine, seed) ^ ::qHash(g.endLine, seed) ^ ::qHash(g.indentLevel, seed) ^
           ::qHash(g.leadingColumns, seed);
}
inline size_t qHash(const ViewportFrame &v, size_t seed = 0)
{
    // Hashing the pointer takes constant time however many lines the frame has.
    return ::qHash(v.firstLine, seed) ^ ::qHash(v.lastLine, seed) ^ ::qHash(v.top, seed) ^
           ::qHash(quintptr(v.lines.get()), seed);
}

} // namespace orvane
