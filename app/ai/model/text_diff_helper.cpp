#include "app/ai/model/text_diff_helper.h"

#include "app/core/string_arena.h"

#include <QHash>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace orvane {
namespace {

enum class OpKind { equal, insert, remove };

struct DiffOp {
    OpKind kind = OpKind::equal;
    // Into the caller's text: lines are not copied until they are shown.
    QStringView text;
};

using LineViews = std::vector<QStringView>;

// A line picked for display, its text still a view into the caller's text.
struct ShownLine {
    AiDiffLineType type = AiDiffLineType::context;
    QStringView text;
    std::optional<qint64> oldLine;
    std::optional<qint64> newLine;
    bool separator = false;
};

// Working memory of the diffs run on one thread, kept between calls: a diff
// of a large file needs a few hundred kilobytes, and memory handed back to
// the system after every call costs more in page faults than the diff
// itself. Buffers that grew past a large file's needs are released.
struct TextDiffScratch {
    LineViews oldLines;
    LineViews newLines;
    LineViews representatives;
    std::vector<int> oldIds;
    std::vector<int> newIds;
    std::vector<int> lineIds;
    std::vector<int> keptOld;
    std::vector<int> keptNew;
    std::vector<unsigned char> seen;
    std::vector<int> table;
    std::vector<int> forward;
    std::vector<int> backward;
    std::vector<std::pair<int, int>> equalPairs;
    std::vector<DiffOp> ops;
    std::vector<size_t> changed;
    std::vector<ShownLine> shown;

    void release()
    {
        constexpr size_t kKeep = size_t(1) << 17;
        const auto drop = [](auto &buffer) {
            if (buffer.capacity() > kKeep)
                std::decay_t<decltype(buffer)>().swap(buffer);
        };
        drop(oldLines);
        drop(newLines);
        drop(representatives);
        drop(oldIds);
        drop(newIds);
        drop(lineIds);
        drop(keptOld);
        drop(keptNew);
        drop(seen);
        drop(table);
        drop(forward);
        drop(backward);
        drop(equalPairs);
        drop(ops);
        drop(changed);
        drop(shown);
    }
};

TextDiffScratch &textDiffScratch()
{
    thread_local TextDiffScratch scratch;
    return scratch;
}

void splitLines(const QString &text, LineViews &lines)
{
    lines.clear();
    if (text.isEmpty())
        return;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0) {
            lines.push_back(QStringView(text).mid(start));
            return;
        }
        lines.push_back(QStringView(text).mid(start, end - start));
        start = end + 1;
    }
}

// A final line feed ends the last line; it starts none, so a file of two
// lines that ends with one is two lines, not two and an empty third. Only
// where exactly one of two texts with lines ends with a line feed is the
// empty piece after it kept: a line break added or taken away at the end is
// a change of its own.
void dropFinalLineFeedPieces(const QString &oldText, LineViews &oldLines, const QString &newText,
                             LineViews &newLines)
{
    const bool oldEnds = oldText.endsWith(QLatin1Char('\n'));
    const bool newEnds = newText.endsWith(QLatin1Char('\n'));
    const bool oldHasLines = !oldLines.empty();
    const bool newHasLines = !newLines.empty();
    if (oldEnds && (newEnds || !newHasLines))
        oldLines.pop_back();
    if (newEnds && (oldEnds || !oldHasLines))
        newLines.pop_back();
}

// Myers' O(ND) search with its linear-space refinement: the middle snake of
// the two ranges splits them on a shortest edit path, and each half is
// solved the same way. Lines are compared as interned integers, so a step
// costs one integer comparison whatever the lines' length. Time grows with
// (N + M) times the edit distance, memory with N + M only.
class MyersLineDiff {
public:
    MyersLineDiff(const std::vector<int> &oldIds, const std::vector<int> &newIds, TextDiffScratch &scratch)
        : equalOld(scratch.equalPairs), a(oldIds.data()), b(newIds.data())
    {
        equalOld.clear();
        // One array per direction serves every range: a range's diagonals
        // k = x - y lie within [-(size of new), size of old], and the search
        // reads one further on each side.
        const size_t length = oldIds.size() + newIds.size() + 3;
        scratch.forward.resize(length);
        scratch.backward.resize(length);
        forward = scratch.forward.data() + newIds.size() + 1;
        backward = scratch.backward.data() + newIds.size() + 1;
    }

    // Appends the equal pairs of old[aLo, aHi) against new[bLo, bHi).
    void run(int aLo, int aHi, int bLo, int bHi)
    {
        while (aLo < aHi && bLo < bHi && a[aLo] == b[bLo]) {
            equalOld.push_back({aLo++, bLo++});
        }
        int tail = 0;
        while (aHi > aLo && bHi > bLo && a[aHi - 1] == b[bHi - 1]) {
            --aHi;
            --bHi;
            ++tail;
        }
        // With one side empty, or no line the two sides share, everything
        // left is changed: nothing to record.
        if (aLo < aHi && bLo < bHi) {
            if (const auto split = middleSnake(aLo, aHi, bLo, bHi)) {
                run(aLo, split->first, bLo, split->second);
                run(split->first, aHi, split->second, bHi);
            }
        }
        for (int t = 0; t < tail; ++t)
            equalOld.push_back({aHi + t, bHi + t});
    }

    // Pairs (old index, new index) of the equal lines, in order.
    std::vector<std::pair<int, int>> &equalOld;

private:
    const int *a;
    const int *b;
    int *forward;
    int *backward;

    // A split point on a shortest edit path of the two ranges, neither
    // corner of the ranges (both ranges are non-empty and differ at both
    // ends, which the caller's trim guarantees); none when the ranges share
    // no line. Diagonals are those of the whole texts (k = x - y), so the
    // arrays need no clearing: each round writes the one diagonal past
    // either end of its band before reading it.
    std::optional<std::pair<int, int>> middleSnake(int aLo, int aHi, int bLo, int bHi)
    {
        const int dMin = aLo - bHi;
        const int dMax = aHi - bLo;
        const int fMid = aLo - bLo;
        const int bMid = aHi - bHi;
        int fMin = fMid;
        int fMax = fMid;
        int bMin = bMid;
        int bMax = bMid;
        const bool odd = ((fMid - bMid) & 1) != 0;
        int *const fd = forward;
        int *const bd = backward;
        const int *const A = a;
        const int *const B = b;
        fd[fMid] = aLo;
        bd[bMid] = aHi;
        const int total = (aHi - aLo) + (bHi - bLo);
        for (int c = 1;; ++c) {
            if (fMin > dMin)
                fd[--fMin - 1] = -1;
            else
                ++fMin;
            if (fMax < dMax)
                fd[++fMax + 1] = -1;
            else
                --fMax;
            // On diagonal k, new line x - k faces old line x: one bound for
            // the snake instead of one per side.
            const auto extendForward = [&](int k) {
                const int lo = fd[k - 1];
                const int hi = fd[k + 1];
                int x = lo < hi ? hi : lo + 1;
                const int end = std::min(aHi, bHi + k);
                while (x < end && A[x] == B[x - k])
                    ++x;
                fd[k] = x;
                return x;
            };
            // Only one direction can meet the other first, by the parity of
            // the two corners' diagonals: the other's rounds skip the check.
            if (odd) {
                for (int k = fMax; k >= fMin; k -= 2) {
                    const int x = extendForward(k);
                    if (bMin <= k && k <= bMax && bd[k] <= x)
                        return splitAt(2 * c - 1, total, x, x - k);
                }
            } else {
                for (int k = fMax; k >= fMin; k -= 2)
                    extendForward(k);
            }
            if (bMin > dMin)
                bd[--bMin - 1] = std::numeric_limits<int>::max();
            else
                ++bMin;
            if (bMax < dMax)
                bd[++bMax + 1] = std::numeric_limits<int>::max();
            else
                --bMax;
            const auto extendBackward = [&](int k) {
                const int lo = bd[k - 1];
                const int hi = bd[k + 1];
                int x = lo < hi ? lo : hi - 1;
                const int end = std::max(aLo, bLo + k);
                while (x > end && A[x - 1] == B[x - 1 - k])
                    --x;
                bd[k] = x;
                return x;
            };
            if (odd) {
                for (int k = bMax; k >= bMin; k -= 2)
                    extendBackward(k);
            } else {
                for (int k = bMax; k >= bMin; k -= 2) {
                    const int x = extendBackward(k);
                    if (fMin <= k && k <= fMax && x <= fd[k])
                        return splitAt(2 * c, total, x, x - k);
                }
            }
        }
    }

    // A shortest path as long as both ranges together takes no line from
    // either: nothing to split.
    static std::optional<std::pair<int, int>> splitAt(int cost, int total, int x, int y)
    {
        if (cost >= total)
            return std::nullopt;
        return std::pair{x, y};
    }
};

void diffMiddle(const LineViews &oldLines, const LineViews &newLines, qsizetype from, qsizetype oldEnd,
                qsizetype newEnd, std::vector<DiffOp> &ops)
{
    const int n = int(oldEnd - from);
    const int m = int(newEnd - from);
    if (n == 0 && m == 0)
        return;
    TextDiffScratch &scratch = textDiffScratch();
    std::vector<int> &oldIds = scratch.oldIds;
    std::vector<int> &newIds = scratch.newIds;
    oldIds.clear();
    newIds.clear();
    std::vector<int> &keptOld = scratch.keptOld;
    std::vector<int> &keptNew = scratch.keptNew;
    keptOld.clear();
    keptNew.clear();
    {
        // Open addressing over a power-of-two table at most half full.
        size_t capacity = 16;
        while (capacity < 2 * size_t(n + m))
            capacity *= 2;
        const size_t mask = capacity - 1;
        std::vector<int> &table = scratch.table;
        table.assign(capacity, -1);
        LineViews &representatives = scratch.representatives;
        representatives.clear();
        // Per line class: whether the old text has it, whether the new one.
        std::vector<unsigned char> &seen = scratch.seen;
        seen.clear();
        const auto intern = [&](QStringView line) {
            size_t slot = qHash(line, size_t(0)) & mask;
            while (table[slot] != -1) {
                if (representatives[size_t(table[slot])] == line)
                    return table[slot];
                slot = (slot + 1) & mask;
            }
            const int id = int(representatives.size());
            representatives.push_back(line);
            seen.push_back(0);
            table[slot] = id;
            return id;
        };
        std::vector<int> &lineIds = scratch.lineIds;
        lineIds.resize(size_t(n + m));
        for (int i = 0; i < n; ++i) {
            const int id = intern(oldLines[size_t(from + i)]);
            lineIds[size_t(i)] = id;
            seen[size_t(id)] |= 1;
        }
        for (int j = 0; j < m; ++j) {
            const int id = intern(newLines[size_t(from + j)]);
            lineIds[size_t(n + j)] = id;
            seen[size_t(id)] |= 2;
        }
        // A line the other text does not have is changed on every edit
        // path: the search runs on the lines both texts have, which keeps
        // the edit distance it walks to the shared lines' disorder. Texts
        // with nothing in common cost one pass.
        for (int i = 0; i < n; ++i) {
            const int id = lineIds[size_t(i)];
            if (seen[size_t(id)] == 3) {
                oldIds.push_back(id);
                keptOld.push_back(i);
            }
        }
        for (int j = 0; j < m; ++j) {
            const int id = lineIds[size_t(n + j)];
            if (seen[size_t(id)] == 3) {
                newIds.push_back(id);
                keptNew.push_back(j);
            }
        }
    }
    MyersLineDiff myers(oldIds, newIds, scratch);
    if (!oldIds.empty() && !newIds.empty())
        myers.run(0, int(oldIds.size()), 0, int(newIds.size()));
    // Each changed block between two equal lines is written with its removed
    // lines first, then its added ones.
    int i = 0;
    int j = 0;
    const auto flush = [&](int toOld, int toNew) {
        for (; i < toOld; ++i)
            ops.push_back({OpKind::remove, oldLines[size_t(from + i)]});
        for (; j < toNew; ++j)
            ops.push_back({OpKind::insert, newLines[size_t(from + j)]});
    };
    for (const auto &[ri, rj] : myers.equalOld) {
        const int oi = keptOld[size_t(ri)];
        const int nj = keptNew[size_t(rj)];
        flush(oi, nj);
        ops.push_back({OpKind::equal, oldLines[size_t(from + oi)]});
        ++i;
        ++j;
    }
    flush(n, m);
}

// The display lines, their texts cut from one buffer: a large diff shows
// tens of thousands of lines, and a heap block for each would be handed
// back to the system when the result goes and faulted in afresh by the
// next diff of that size, which cost more than the diff itself.
QList<AiDiffLine> displayLines(const std::vector<ShownLine> &shown)
{
    qsizetype units = 0;
    for (const ShownLine &line : shown)
        units += line.separator ? 0 : StringArena::unitsFor(line.text);
    StringArena arena(units);
    QList<AiDiffLine> lines;
    lines.reserve(qsizetype(shown.size()));
    for (const ShownLine &line : shown)
        lines.append({line.type, line.separator ? TextDiffHelper::hunkSeparator() : arena.add(line.text),
                      line.oldLine, line.newLine});
    return lines;
}

// The script of the whole texts, in the thread's scratch.
const std::vector<DiffOp> &editScript(const LineViews &oldLines, const LineViews &newLines)
{
    const qsizetype a = oldLines.size();
    const qsizetype b = newLines.size();
    qsizetype prefix = 0;
    while (prefix < a && prefix < b && oldLines[size_t(prefix)] == newLines[size_t(prefix)])
        ++prefix;
    qsizetype oldEnd = a;
    qsizetype newEnd = b;
    while (oldEnd > prefix && newEnd > prefix && oldLines[size_t(oldEnd - 1)] == newLines[size_t(newEnd - 1)]) {
        --oldEnd;
        --newEnd;
    }
    std::vector<DiffOp> &ops = textDiffScratch().ops;
    ops.clear();
    ops.reserve(static_cast<size_t>(std::max(a, b)));
    for (qsizetype i = 0; i < prefix; ++i)
        ops.push_back({OpKind::equal, oldLines[size_t(i)]});
    diffMiddle(oldLines, newLines, prefix, oldEnd, newEnd, ops);
    for (qsizetype i = oldEnd; i < a; ++i)
        ops.push_back({OpKind::equal, oldLines[size_t(i)]});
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
    const QString oldString = oldText.value_or(QString());
    TextDiffScratch &scratch = textDiffScratch();
    splitLines(oldString, scratch.oldLines);
    splitLines(newText, scratch.newLines);
    dropFinalLineFeedPieces(oldString, scratch.oldLines, newText, scratch.newLines);
    const LineViews &oldLines = scratch.oldLines;
    const LineViews &newLines = scratch.newLines;
    const qsizetype newCount = qsizetype(newLines.size());
    if (oldLines.empty() && newLines.empty())
        return {};
    if (oldLines.empty()) {
        TextDiffResult result;
        const qsizetype taken = maxLines >= 1 ? std::min<qsizetype>(maxLines, newCount) : newCount;
        std::vector<ShownLine> &shown = scratch.shown;
        shown.clear();
        shown.reserve(size_t(taken));
        for (qsizetype i = 0; i < taken; ++i)
            shown.push_back({AiDiffLineType::add, newLines[size_t(i)], std::nullopt, i + 1});
        result.lines = displayLines(shown);
        result.additions = newCount;
        result.remainingLineCount = newCount - taken;
        result.hunkCount = 1;
        scratch.release();
        return result;
    }
    const std::vector<DiffOp> &ops = editScript(oldLines, newLines);
    TextDiffResult result;
    std::vector<size_t> &changed = scratch.changed;
    changed.clear();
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

    // Line numbers are counted along the script up to each shown operation;
    // the ranges come in order, so one walk serves them all.
    qint64 oldNumber = 1;
    qint64 newNumber = 1;
    size_t walked = 0;
    const auto walkTo = [&](size_t k) {
        for (; walked < k; ++walked) {
            if (ops[walked].kind != OpKind::insert)
                ++oldNumber;
            if (ops[walked].kind != OpKind::remove)
                ++newNumber;
        }
    };

    // The list is sized once: grown by doubling, a large diff's list would
    // be moved element by element and its abandoned buffers would push the
    // heap past what the allocator keeps between calls, so every call would
    // fault its memory in afresh. Lines past the cap are counted, not picked.
    const qsizetype cap = maxLines >= 1 ? qsizetype(maxLines) : std::numeric_limits<qsizetype>::max();
    qsizetype displayCount = qsizetype(changed.size());
    if (!changesOnly) {
        displayCount = qsizetype(ranges.size()) - 1;
        for (const auto &[begin, end] : ranges)
            displayCount += qsizetype(end - begin);
    }
    std::vector<ShownLine> &shown = scratch.shown;
    shown.clear();
    shown.reserve(size_t(std::min(displayCount, cap)));
    qint64 keptChanged = 0;
    const auto show = [&](const ShownLine &line) {
        if (qsizetype(shown.size()) >= cap)
            return;
        keptChanged += line.type == AiDiffLineType::context ? 0 : 1;
        shown.push_back(line);
    };
    for (size_t r = 0; r < ranges.size() && qsizetype(shown.size()) < cap; ++r) {
        if (r > 0 && !changesOnly)
            show({AiDiffLineType::context, QStringView(), std::nullopt, std::nullopt, true});
        for (size_t k = ranges[r].first; k < ranges[r].second && qsizetype(shown.size()) < cap; ++k) {
            walkTo(k);
            const qint64 o = oldNumber;
            const qint64 n = newNumber;
            switch (ops[k].kind) {
            case OpKind::equal:
                if (!changesOnly)
                    show({AiDiffLineType::context, ops[k].text, o, n});
                break;
            case OpKind::insert:
                show({AiDiffLineType::add, ops[k].text, std::nullopt, n});
                break;
            case OpKind::remove:
                show({AiDiffLineType::remove, ops[k].text, o, std::nullopt});
                break;
            }
        }
    }
    result.lines = displayLines(shown);
    result.remainingLineCount = qint64(changed.size()) - keptChanged;
    scratch.release();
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

int TextDiffHelper::fullEditorContextLines(const QString &newText, const std::optional<QString> &oldText)
{
    const auto lineCount = [](const QString &text) -> qint64 { return text.isEmpty() ? 0 : text.count(QLatin1Char('\n')) + 1; };
    const qint64 longer = std::max(lineCount(newText), oldText ? lineCount(*oldText) : 0);
    return int(std::min<qint64>(longer + 1, std::numeric_limits<int>::max()));
}

TextDiffResult TextDiffHelper::computeFullEditor(const QString &newText, const std::optional<QString> &oldText)
{
    return compute(newText, oldText, fullEditorContextLines(newText, oldText), 0, false);
}

qint64 TextDiffHelper::changeCount(const QString &newText, const std::optional<QString> &oldText)
{
    const QString oldString = oldText.value_or(QString());
    TextDiffScratch &scratch = textDiffScratch();
    splitLines(oldString, scratch.oldLines);
    splitLines(newText, scratch.newLines);
    dropFinalLineFeedPieces(oldString, scratch.oldLines, newText, scratch.newLines);
    if (scratch.oldLines.empty() || scratch.newLines.empty())
        return qint64(scratch.oldLines.empty() ? scratch.newLines.size() : scratch.oldLines.size());
    qint64 count = 0;
    for (const auto &op : editScript(scratch.oldLines, scratch.newLines))
        count += op.kind == OpKind::equal ? 0 : 1;
    scratch.release();
    return count;
}

} // namespace orvane
