#pragma once

#include "scrivet/native/native_records.h"
#include "scrivet/native/rope_tree.h"

#include <QString>
#include <QStringList>

#include <array>

namespace orvane {

// The core's rope object: a text plus the selection stored with it. Handles
// to it are shared (std::shared_ptr); a snapshot of its text for a worker is
// a copy of the tree, which shares every node.
class RopeBridge {
public:
    explicit RopeBridge(RopeTree tree = RopeTree()) : m_tree(std::move(tree)) {}
    static std::shared_ptr<RopeBridge> create(const QString &text);

    QString getText() const;
    void insert(quint64 offset, const QString &text);
    void remove(quint64 start, quint64 end);
    SelectionState replaceRangeAndUpdateSelection(quint64 start, quint64 end, const QString &text,
                                                  bool preserveOldCursor, quint64 oldBase, quint64 oldExtent);
    QString slice(quint64 start, quint64 end) const;
    QString line(quint64 index) const;
    quint64 lineToChar(quint64 line) const;
    quint64 charToLine(quint64 offset) const;
    quint64 lenChars() const { return quint64(m_tree.lenChars()); }
    quint64 lenLines() const { return quint64(m_tree.lenLines()); }
    QString charAt(quint64 offset) const;
    SelectionState selection() const { return m_selection; }
    void setSelection(quint64 base, quint64 extent) { m_selection = {base, extent}; }
    QStringList cachedLinesRange(quint64 firstLine, quint64 endLine) const;

    // Beyond the table of operations: what the controller needs to convert
    // positions and read lines cheaply.
    quint64 lineLength(quint64 line) const;
    quint64 charToUtf16(quint64 offset) const { return quint64(m_tree.charToUtf16(qint64(clampU(offset)))); }
    quint64 utf16ToChar(quint64 position) const { return quint64(m_tree.utf16ToChar(qint64(clampU(position)))); }

    const RopeTree &snapshot() const { return m_tree; }
    // Counts the writes to the text, so callers can tell whether one happened.
    quint64 revision() const { return m_revision; }

private:
    static quint64 clampU(quint64 v) { return std::min<quint64>(v, quint64(std::numeric_limits<qint64>::max())); }

    RopeTree m_tree;
    SelectionState m_selection;
    quint64 m_revision = 0;
    // The last few line-start answers for this revision: typing asks for the
    // same lines around the caret on every key.
    struct LineStart {
        quint64 line = ~quint64(0);
        quint64 offset = 0;
    };
    mutable std::array<LineStart, 8> m_lineStarts{};
    mutable quint64 m_lineStartsRevision = ~quint64(0);
    mutable size_t m_lineStartsNext = 0;
};

} // namespace orvane
