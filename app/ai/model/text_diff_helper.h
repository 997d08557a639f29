#pragma once

#include "app/ai/model/ai_activity_item.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

// The outcome of one line diff. The display lines come after context
// selection, filtering and the line cap; the counts cover the whole texts.
struct TextDiffResult {
    qint64 additions = 0;
    qint64 deletions = 0;
    QList<AiDiffLine> lines;
    // Changed lines the cap left out of `lines`.
    qint64 remainingLineCount = 0;
    qint64 hunkCount = 0;
    friend bool operator==(const TextDiffResult &, const TextDiffResult &) = default;
};

// The line diff engine: common prefix and suffix trimmed, then a shortest
// edit script of what is left (Myers, linear space). Pure, so any call may
// run on a worker.
// Texts split at every "\n"; "\r" stays part of a line. A final "\n" starts
// no line of its own, unless the other text has lines and no final "\n".
class TextDiffHelper {
public:
    // Lines between two hunks are marked by this separator line.
    static const QString &hunkSeparator();

    static TextDiffResult compute(const QString &newText, const std::optional<QString> &oldText, int contextLines,
                                  int maxLines, bool changesOnly = false);
    // No context, at most six lines, changed lines only.
    static TextDiffResult computePreview(const QString &newText, const std::optional<QString> &oldText);
    // No context, no cap, changed lines only.
    static TextDiffResult computeFull(const QString &newText, const std::optional<QString> &oldText);
    // Context wider than either text, no cap: when the texts differ, every
    // line of both in one hunk.
    static TextDiffResult computeFullEditor(const QString &newText, const std::optional<QString> &oldText);
    // The whole diff with `contextLines` of context and no cap; an absent
    // old text counts as empty. Texts of 24,576 UTF-16 units or more
    // together are diffed on a background worker, smaller ones at once.
    static QCoro::Task<TextDiffResult> computeAsync(QString newText, std::optional<QString> oldText,
                                                    int contextLines = 3);
    // `computeFullEditor` by the same rule as `computeAsync`.
    static QCoro::Task<TextDiffResult> computeFullEditorAsync(QString newText, std::optional<QString> oldText);
    // The context `computeFullEditor` uses for the two texts.
    static int fullEditorContextLines(const QString &newText, const std::optional<QString> &oldText);
    // Inserted plus deleted lines.
    static qint64 changeCount(const QString &newText, const std::optional<QString> &oldText);
};

} // namespace orvane
