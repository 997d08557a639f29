/*
 * Stores pieces by exact line text, up to a fixed capacity.
 */
#include "scrivet/highlight/token_memo.h"

namespace orvane {

// The returned pointer holds only until the next insert or clear.
const HighlightPieces *TokenMemo::find(const QString &text) const
{
    const auto it = m_pieces.constFind(text);
    return it == m_pieces.cend() ? nullptr : &it.value();
}

void TokenMemo::insert(const QString &text, HighlightPieces pieces)
{
    if (m_pieces.size() >= kCapacity)
        m_pieces.clear();
    m_pieces.insert(text, std::move(pieces));
}

} // namespace orvane
