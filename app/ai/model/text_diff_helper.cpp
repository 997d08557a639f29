#include "app/ai/model/text_diff_helper.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace orvane {
namespace {

// Above this many table cells a changed middle is shown as removed and added
// whole: the table grows with the product of both sides.
constexpr qint64 kMaxTableCells = 64000;

enum class OpKind { equal, insert, remove };

struct DiffOp {
    OpKind kind = OpKind::equal;
    const QString *text = nullptr;
};

QStringList splitLines(const QString &text)
{
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void diffMiddle(const QStringList &oldLines, const QStringList &newLines, qsizetype from, qsizetype oldEnd,
                qsizetype newEnd, std::vector<DiffOp> &ops)
{
    const qsizetype n = oldEnd - from;
    const qsizetype m = newEnd - from;
    if (n == 0 && m == 0)
        return;
    if (n == 0 || m == 0 || static_cast<qint64>(n) * m > kMaxTableCells) {
        for (qsizetype i = from; i < oldEnd; ++i)
            ops.push_back({OpKind::remove, &oldLines.at(i)});
        for (qsizetype j = from; j < newEnd; ++j)
            ops.push_back({OpKind::insert, &newLines.at(j)});
        return;
    }
    const qsizetype width = m + 1;
    std::vector<int> table(static_cast<size_t>((n + 1) * width), 0);
    const auto cell = [&](qsizetype i, qsizetype j) -> int & { return table[static_cast<size_t>(i * width + j)]; };
    for (qsizetype i = n - 1; i >= 0; --i) {
        for (qsizetype j = m - 1; j >= 0; --j) {
            cell(i, j) = oldLines.at(from + i) == newLines.at(from + j) ? 1 + cell(i + 1, j + 1)
                                                                         : std::max(cell(i + 1, j), cell(i, j + 1));
        }
    }
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < n && j < m) {
        if (oldLines.at(from + i) == newLines.at(from + j)) {
            ops.push_back({OpKind::equal, &oldLines.at(from + i)});
            ++i;
            ++j;
        } else if (cell(i + 1, j) < cell(i, j + 1)) {
            ops.push_back({OpKind::insert, &newLines.at(from + j)});
            ++j;
        } else {
            // On a tie the removal comes first, so a replaced block reads
            // old lines before new ones.
            ops.push_back({OpKind::remove, &oldLines.at(from + i)});
            ++i;
        }
    }
    for (; i < n; ++i)
        ops.push_back({OpKind::remove, &oldLines.at(from + i)});
    for (; j < m; ++j)
        ops.push_back({OpKind::insert, &newLines.at(from + j)});
}

std::vector<DiffOp> editScript(const QStringList &oldLines, const QStringList &newLines)
{
    const qsizetype a = oldLines.size();
    const qsizetype b = newLines.size();
    qsizetype prefix = 0;
    while (prefix < a && prefix < b && oldLines.at(prefix) == newLines.at(prefix))
        ++prefix;
    qsizetype oldEnd = a;
    qsizetype newEnd = b;
    while (oldEnd > prefix && newEnd > prefix && oldLines.at(oldEnd - 1) == newLines.at(newEnd - 1)) {
        --oldEnd;
        --newEnd;
    }
    std::vector<DiffOp> ops;
    ops.reserve(static_cast<size_t>(std::max(a, b)));
    for (qsizetype i = 0; i < prefix; ++i)
        ops.push_back({OpKind::equal, &oldLines.at(i)});
    diffMiddle(oldLines, newLines, prefix, oldEnd, newEnd, ops);
    for (qsizetype i = oldEnd; i < a; ++i)
        ops.push_back({OpKind::equal, &oldLines.at(i)});
    return ops;
}

} // namespace

const QString &TextDiffHelper::hunkSeparator()
{
    static const QString separator(QChar(0x2026));
    return separator;
}

TextDiffResult TextDiffHelper::compute(const QString &newText, const std::optional<QString> &oldText,
                                       int contextLines, int maxLines, bool changesOnly)
{
    const QStringList oldLines = splitLines(oldText.value_or(QString()));
    const QStringList newLines = splitLines(newText);
    if (oldLines.isEmpty() && newLines.isEmpty())
        return {};
    if (oldLines.isEmpty()) {
        TextDiffResult result;
        const qsizetype taken = maxLines >= 1 ? std::min<qsizetype>(maxLines, newLines.size()) : newLines.size();
        for (qsizetype i = 0; i < taken; ++i)
            result.lines.append({AiDiffLineType::add, newLines.at(i), std::nullopt, i + 1});
        result.additions = newLines.size();
        result.remainingLineCount = newLines.size() - taken;
        result.hunkCount = 1;
        return result;
    }
    const std::vector<DiffOp> ops = editScript(oldLines, newLines);
    TextDiffResult result;
    std::vector<size_t> changed;
    for (size_t k = 0; k < ops.size(); ++k) {
        if (ops[k].kind == OpKind::equal)
            continue;
        changed.push_back(k);
        (ops[k].kind == OpKind::insert ? result.additions : result.deletions) += 1;
    }
    if (changed.empty())
        return {};

    const qint64 context = std::max(0, contextLines);
    std::vector<std::pair<size_t, size_t>> ranges;
    size_t first = changed.front();
    size_t previous = first;
    const auto closeRange = [&](size_t last) {
        const size_t begin = static_cast<size_t>(std::max<qint64>(0, static_cast<qint64>(first) - context));
        const size_t end = std::min(ops.size(), last + static_cast<size_t>(context) + 1);
        ranges.emplace_back(begin, end);
    };
    for (size_t k = 1; k < changed.size(); ++k) {
        if (static_cast<qint64>(changed[k] - previous) > 2 * context + 1) {
            closeRange(previous);
            first = changed[k];
        }
        previous = changed[k];
    }
    closeRange(previous);
    result.hunkCount = static_cast<qint64>(ranges.size());

    std::vector<std::pair<qint64, qint64>> numbers(ops.size());
    qint64 oldNumber = 1;
    qint64 newNumber = 1;
    for (size_t k = 0; k < ops.size(); ++k) {
        numbers[k] = {oldNumber, newNumber};
        if (ops[k].kind != OpKind::insert)
            ++oldNumber;
        if (ops[k].kind != OpKind::remove)
            ++newNumber;
    }

    QList<AiDiffLine> lines;
    qint64 changedLines = 0;
    for (size_t r = 0; r < ranges.size(); ++r) {
        if (r > 0 && !changesOnly)
            lines.append({AiDiffLineType::context, hunkSeparator(), std::nullopt, std::nullopt});
        for (size_t k = ranges[r].first; k < ranges[r].second; ++k) {
            const auto [o, n] = numbers[k];
            switch (ops[k].kind) {
            case OpKind::equal:
                if (!changesOnly)
                    lines.append({AiDiffLineType::context, *ops[k].text, o, n});
                break;
            case OpKind::insert:
                lines.append({AiDiffLineType::add, *ops[k].text, std::nullopt, n});
                ++changedLines;
                break;
            case OpKind::remove:
                lines.append({AiDiffLineType::remove, *ops[k].text, o, std::nullopt});
                ++changedLines;
                break;
            }
        }
    }
    if (maxLines >= 1 && lines.size() > maxLines)
        lines.resize(maxLines);
    qint64 keptChanged = 0;
    for (const auto &line : lines)
        keptChanged += line.type == AiDiffLineType::context ? 0 : 1;
    result.lines = std::move(lines);
    result.remainingLineCount = std::max<qint64>(0, changedLines - keptChanged);
    return result;
}

TextDiffResult TextDiffHelper::computePreview(const QString &newText, const std::optional<QString> &oldText)
{
    return compute(newText, oldText, 0, 6, true);
}

TextDiffResult TextDiffHelper::computeFull(const QString &newText, const std::optional<QString> &oldText)
{
    return compute(newText, oldText, 0, 0, true);
}

qint64 TextDiffHelper::changeCount(const QString &newText, const std::optional<QString> &oldText)
{
    const QStringList oldLines = splitLines(oldText.value_or(QString()));
    const QStringList newLines = splitLines(newText);
    if (oldLines.isEmpty())
        return newLines.size();
    if (newLines.isEmpty())
        return oldLines.size();
    qint64 count = 0;
    for (const auto &op : editScript(oldLines, newLines))
        count += op.kind == OpKind::equal ? 0 : 1;
    return count;
}

} // namespace orvane
