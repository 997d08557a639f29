/*
 * Highlights a batch of lines away from the highlighter, using only what the data carries, and
 * converts spans to and from the form that travels between threads. Pieces come from knownTokens
 * or from a freshly made engine, then become a styled span; the caller turns the results back with
 * toSpan and stores newTokens in its own memo.
 */
#include "scrivet/highlight/syntax_highlight_worker.h"

#include "scrivet/highlight/highlight_span_builder.h"

namespace orvane {

BackgroundHighlightResult SyntaxHighlightWorker::highlightLinesInBackground(const BackgroundHighlightData &data)
{
    const std::unique_ptr<HighlightEngine> engine = data.engines();
    // The new engine knows no grammar under langId until this call, and highlight needs one.
    engine->registerLanguage(data.langId, data.language);
    BackgroundHighlightResult result;
    for (auto it = data.lines.cbegin(); it != data.lines.cend(); ++it) {
        const QString &text = it.value();
        if (text.isEmpty()) {
            result.lines.insert(it.key(), std::nullopt);
            continue;
        }
        // The try sits inside the loop so that one failing line doesn't cost the others their
        // result.
        try {
            const auto known = data.knownTokens.constFind(text);
            HighlightPieces pieces;
            if (known != data.knownTokens.cend()) {
                pieces = known.value();
            } else {
                pieces = engine->highlight(data.langId, text);
                result.newTokens.insert(text, pieces);
            }
            const std::optional<HighlightSpan> span =
                HighlightSpanBuilder::fromPieces(text, pieces, data.textStyle, data.resolvedTheme);
            result.lines.insert(it.key(), span ? std::optional<SpanData>(toSpanData(*span)) : std::nullopt);
        } catch (...) {
            // A grammar that fails on a line leaves that line plain.
            result.lines.insert(it.key(), SpanData{text, std::nullopt, {}});
        }
    }
    return result;
}

SpanData SyntaxHighlightWorker::toSpanData(const HighlightSpan &span)
{
    // An absent text becomes an empty one, a difference toSpan restores only for nodes with
    // children.
    SpanData data{span.text.value_or(QString()), span.style, {}};
    data.children.reserve(span.children.size());
    for (const HighlightSpan &child : span.children)
        data.children.push_back(toSpanData(child));
    return data;
}

HighlightSpan SyntaxHighlightWorker::toSpan(const SpanData &data, const std::optional<HighlightStyle> &textStyle)
{
    HighlightSpan span;
    // A node without a style takes the base style, at every depth.
    span.style = data.style ? data.style : textStyle;
    // A leaf keeps its text even when empty; a parent with empty text gets none.
    if (data.children.empty()) {
        span.text = data.text;
        return span;
    }
    if (!data.text.isEmpty())
        span.text = data.text;
    span.children.reserve(data.children.size());
    for (const SpanData &child : data.children)
        span.children.push_back(toSpan(child, textStyle));
    return span;
}

} // namespace orvane
