#pragma once

#include "scrivet/highlight/highlight_engine.h"
#include "scrivet/highlight/highlight_span.h"

#include <optional>

namespace orvane {

// Turns an engine's pieces into a span: each piece takes its class's theme
// style, text no class covers takes the base style.
class HighlightSpanBuilder {
public:
    // No pieces give no span; one piece is the span; more sit under a parent
    // in the base style. Throws HighlightError when the pieces do not cover
    // the text in order.
    static std::optional<HighlightSpan> fromPieces(const QString &text, const HighlightPieces &pieces,
                                                   const std::optional<HighlightStyle> &textStyle,
                                                   const HighlightTheme &theme);
    static HighlightSpan plain(const QString &text, const std::optional<HighlightStyle> &textStyle);
};

} // namespace orvane
