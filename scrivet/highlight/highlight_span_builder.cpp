/*
 * Joins a line's pieces into one styled node tree and refuses pieces that leave a gap, overlap or
 * run past the text. The running total covered ties the checks together: a piece must start where
 * the one before ended, and the total must finally equal the text's length.
 */
#include "scrivet/highlight/highlight_span_builder.h"

namespace orvane {

std::optional<HighlightSpan> HighlightSpanBuilder::fromPieces(const QString &text, const HighlightPieces &pieces,
                                                              const std::optional<HighlightStyle> &textStyle,
                                                              const HighlightTheme &theme)
{
    std::vector<HighlightSpan> nodes;
    nodes.reserve(size_t(pieces.size()));
    qsizetype covered = 0;
    for (const HighlightPiece &piece : pieces) {
        if (piece.start != covered || piece.length <= 0 || piece.start + piece.length > text.size())
            throw HighlightError("the engine's pieces do not cover the line");
        HighlightSpan node;
        node.text = text.mid(piece.start, piece.length);
        // An empty class name and one the theme lacks both end at cend, and so take textStyle.
        const auto themed = piece.className.isEmpty() ? theme.cend() : theme.constFind(piece.className);
        node.style = themed == theme.cend() ? textStyle : std::optional<HighlightStyle>(themed.value());
        nodes.push_back(std::move(node));
        covered += piece.length;
    }
    // Catches pieces that stop short. Having no pieces at all is accepted only for an empty text.
    if (covered != text.size())
        throw HighlightError("the engine's pieces do not cover the line");
    if (nodes.empty())
        return std::nullopt;
    if (nodes.size() == 1)
        return std::move(nodes.front());
    HighlightSpan parent;
    parent.style = textStyle;
    parent.children = std::move(nodes);
    return parent;
}

HighlightSpan HighlightSpanBuilder::plain(const QString &text, const std::optional<HighlightStyle> &textStyle)
{
    HighlightSpan node;
    node.text = text;
    node.style = textStyle;
    return node;
}

} // namespace orvane
