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
    std::vector<int> shiftedNew;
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
        drop(shiftedNew);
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
        : equalOld(scratch.equalPairs), a(oldIds.data())
    {
        equalOld.clear();
        // One array per direction serves every range: a range's diagonals
        // k = x - y lie within [-(size of new), size of old], and the search
        // reads one further on each side and steps two past its last.
        const size_t n = oldIds.size();
        const size_t m = newIds.size();
        const size_t length = n + m + 4;
        scratch.forward.resize(length);
        scratch.backward.resize(length);
        forward = scratch.forward.data() + m + 2;
        backward = scratch.backward.data() + m + 2;
        // The rounds walk the new lines shifted by each diagonal (new line
        // x - k at x), so the new lines sit with room for every shift on
        // both sides.
        scratch.shiftedNew.resize(n + 2 + m + m + 3);
        std::copy(newIds.begin(), newIds.end(), scratch.shiftedNew.begin() + ptrdiff_t(n + 2));
        b = scratch.shiftedNew.data() + n + 2;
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
    // no line. Diagonals are those of the whole texts (k = x - y). Each
    // round writes the one diagonal past either end of its band before
    // reading it; the direction that checks for a meeting reads the other's
    // diagonals, so those of the ranges are first marked as not reached,
    // and a diagonal outside the other's band then never meets.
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
        if (odd)
            std::fill(bd + dMin - 1, bd + dMax + 2, kNotReachedBackward);
        else
            std::fill(fd + dMin - 1, fd + dMax + 2, kNotReachedForward);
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
            // Only one direction can meet the other first, by the parity of
            // the two corners' diagonals: the other's rounds skip the check.
            if (odd) {
                if (const auto meet = forwardRound<true>(fMin, fMax, aHi, bHi, bMid))
                    return splitAt(2 * c - 1, total, meet->first, meet->first - meet->second);
            } else {
                forwardRound<false>(fMin, fMax, aHi, bHi, bMid);
            }
            if (bMin > dMin)
                bd[--bMin - 1] = std::numeric_limits<int>::max();
            else
                ++bMin;
            if (bMax < dMax)
                bd[++bMax + 1] = std::numeric_limits<int>::max();
            else
                --bMax;
            if (odd) {
                backwardRound<false>(bMin, bMax, aLo, bLo, fMid);
            } else {
                if (const auto meet = backwardRound<true>(bMin, bMax, aLo, bLo, fMid))
                    return splitAt(2 * c, total, meet->first, meet->first - meet->second);
            }
        }
    }

    // A diagonal the other direction has not reached: no position a path
    // takes meets it, not even one past a range's edge.
    static constexpr int kNotReachedBackward = std::numeric_limits<int>::max();
    static constexpr int kNotReachedForward = std::numeric_limits<int>::min();

    // One forward round over the diagonals fMax down to fMin (step 2); with
    // Check, the first (x, k) whose path reaches the backward one's. On
    // diagonal k, new line x - k faces old line x: on and above the far
    // corner's diagonal a snake is bounded by the old range's end, below it
    // by the new range's. The diagonal above a path's is read once, as the
    // one below the path before it. The loop walks pointers to the
    // diagonal's slot and to the new lines shifted by it, and positions are
    // pointer-wide, so nothing is widened or recomputed per diagonal: this
    // loop is nearly all of a large diff's time.
    template <bool Check>
    std::optional<std::pair<int, int>> forwardRound(ptrdiff_t fMin, ptrdiff_t fMax, ptrdiff_t aHi, ptrdiff_t bHi,
                                                    ptrdiff_t corner) const
    {
        int *const fd = forward;
        const ptrdiff_t toBackward = backward - forward;
        const int *const A = a;
        int *at = fd + fMax;
        // faced[x] is new line x - k.
        const int *faced = b - fMax;
        ptrdiff_t above = at[1];
        const auto step = [&](ptrdiff_t end) {
            const ptrdiff_t below = at[-1];
            ptrdiff_t x = std::max(above, below + 1);
            above = below;
            while (x < end && A[x] == faced[x])
                ++x;
            *at = int(x);
            return x;
        };
        for (int *const stop = fd + std::max(fMin, corner); at >= stop; at -= 2, faced += 2) {
            const ptrdiff_t x = step(aHi);
            if constexpr (Check) {
                if (at[toBackward] <= x)
                    return std::pair{int(x), int(at - fd)};
            }
        }
        for (ptrdiff_t end = bHi + (at - fd); at >= fd + fMin; at -= 2, faced += 2, end -= 2) {
            const ptrdiff_t x = step(end);
            if constexpr (Check) {
                if (at[toBackward] <= x)
                    return std::pair{int(x), int(at - fd)};
            }
        }
        return std::nullopt;
    }

    // The backward round, mirrored: above the near corner's diagonal a snake
    // is bounded by the new range's start, on and below it by the old one's.
    template <bool Check>
    std::optional<std::pair<int, int>> backwardRound(ptrdiff_t bMin, ptrdiff_t bMax, ptrdiff_t aLo, ptrdiff_t bLo,
                                                     ptrdiff_t corner) const
    {
        int *const bd = backward;
        const ptrdiff_t toForward = forward - backward;
        // The old and new lines before position x: A[x - 1] and faced[x].
        const int *const A = a;
        int *at = bd + bMax;
        const int *faced = b - 1 - bMax;
        ptrdiff_t above = at[1];
        const auto step = [&](ptrdiff_t end) {
            const ptrdiff_t below = at[-1];
            ptrdiff_t x = std::min(below, above - 1);
            above = below;
            while (x > end && A[x - 1] == faced[x])
                --x;
            *at = int(x);
            return x;
        };
        ptrdiff_t end = bLo + bMax;
        for (int *const stop = bd + std::max(bMin, corner + 1); at >= stop; at -= 2, faced += 2, end -= 2) {
            const ptrdiff_t x = step(end);
            if constexpr (Check) {
                if (x <= at[toForward])
                    return std::pair{int(x), int(at - bd)};
            }
        }
        for (int *const stop = bd + bMin; at >= stop; at -= 2, faced += 2) {
            const ptrdiff_t x = step(aLo);
            if constexpr (Check) {
                if (x <= at[toForward])
                    return std::pair{int(x), int(at - bd)};
            }
        }
        return std::nullopt;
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
