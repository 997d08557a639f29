#pragma once

#include "scrivet/highlight/highlight_engine.h"

#include <QHash>
#include <QString>

namespace orvane {

// An engine's pieces by line text, kept across edits (the highlighter's own
// caches are dropped by every edit), so that an edit tokenises only the lines
// whose text changed. Dropped whole when full, like the span cache above it.
class TokenMemo {
public:
    static constexpr qsizetype kCapacity = 20000;

    const HighlightPieces *find(const QString &text) const;
    void insert(const QString &text, HighlightPieces pieces);
    qsizetype size() const { return m_pieces.size(); }
    void clear() { m_pieces.clear(); }

private:
    QHash<QString, HighlightPieces> m_pieces;
};

} // namespace orvane
