/*
 * Walks the line diff of text against baseline once, gathering neighbouring added lines into
 * ranges and neighbouring removed lines into blocks.
 */
#include "app/ide/editor/ruruv_inline_diff_helper.h"

#include "app/ai/model/text_diff_helper.h"

#include <optional>

namespace orvane {

RuruvInlineDiff RuruvInlineDiffHelper::compute(const QString &text, const QString &baseline)
{
    const TextDiffResult diff = TextDiffHelper::computeFullEditor(text, baseline);
    RuruvInlineDiff out;
    qint64 rangeStart = -1;
    qint64 rangeEnd = -1;
    std::optional<RemovedLineBlock> run;
    qint64 last = -1;
    // A rangeStart of -1 means no open range, so a repeated call adds nothing.
    const auto closeRange = [&] {
        if (rangeStart >= 0)
            out.added.append(AddedLineRange{rangeStart, rangeEnd});
        rangeStart = -1;
    };
    for (const AiDiffLine &line : diff.lines) {
        if (line.type == AiDiffLineType::remove) {
            if (!run)
                run = RemovedLineBlock{last, line.text};
            else
                run->content += QLatin1Char('\n') + line.text;
            // An open added range stays open across removed lines.
            continue;
        }
        if (run) {
            out.removed.append(*run);
            run.reset();
        }
        if (!line.newLine)
            continue;
        last = *line.newLine - 1;
        if (line.type == AiDiffLineType::add) {
            if (rangeStart >= 0 && last == rangeEnd + 1) {
                rangeEnd = last;
            } else {
                closeRange();
                rangeStart = rangeEnd = last;
            }
        } else {
            closeRange();
        }
    }
    // Removed lines at the end have no later entry to flush them.
    if (run)
        out.removed.append(*run);
    closeRange();
    return out;
}

} // namespace orvane
