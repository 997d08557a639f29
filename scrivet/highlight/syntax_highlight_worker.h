#pragma once

#include "scrivet/highlight/highlight_engine.h"
#include "scrivet/highlight/highlight_span.h"

#include <QHash>
#include <QMap>
#include <QString>

#include <optional>
#include <vector>

namespace orvane {

// What a background run receives; a copy, shared with nothing.
struct BackgroundHighlightData {
    QString langId;
    QMap<qint64, QString> lines;
    std::shared_ptr<const HighlightGrammar> language;
    HighlightTheme resolvedTheme;
    std::optional<HighlightStyle> textStyle;
    HighlightEngineFactory engines;
    // Pieces the foreground already knows for some of these texts.
    QHash<QString, HighlightPieces> knownTokens;
};

// A span in the form it crosses back from the worker.
struct SpanData {
    QString text;
    std::optional<HighlightStyle> style;
    std::vector<SpanData> children;
};

struct BackgroundHighlightResult {
    // Absent for an empty line.
    QMap<qint64, std::optional<SpanData>> lines;
    // Pieces the worker computed, for the foreground's memo.
    QHash<QString, HighlightPieces> newTokens;
};

class SyntaxHighlightWorker {
public:
    // Runs on a worker thread with its own engine; no length limit applies.
    static BackgroundHighlightResult highlightLinesInBackground(const BackgroundHighlightData &data);
    static SpanData toSpanData(const HighlightSpan &span);
    static HighlightSpan toSpan(const SpanData &data, const std::optional<HighlightStyle> &textStyle);
};

} // namespace orvane
