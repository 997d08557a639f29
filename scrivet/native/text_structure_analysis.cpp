/*
 * Derives folds, bracket partners and indent guides from a rope by scanning its bytes. Folds come
 * from one pass over the whole text that pairs brackets and gathers each line's indentation,
 * followed by a pass over those indentations. Bracket matching walks chunks forward or backward
 * until the nesting depth returns to zero. Guides read just a stretch of lines around the
 * requested ones, turn indentation into levels and report runs of lines at or above each level. No
 * state is kept between calls.
 */
#include "scrivet/native/text_structure_analysis.h"

#include <algorithm>

#include <deque>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

namespace orvane {

namespace {

// The kind doubles as the index into the stacks of computeFolds. Testing single bytes is enough,
// since the bytes of a multi-byte UTF-8 sequence are all above the ASCII range.
int structureBracketKind(char c)
{
    switch (c) {
    case '{': case '}': return 0;
    case '[': case ']': return 1;
    case '(': case ')': return 2;
    default: return -1;
    }
}

bool structureIsOpener(char c) { return c == '{' || c == '[' || c == '('; }

// How many lines the search for a block's end reads at a time.
constexpr qint64 kStructureScanStep = 64;

// Lines [first, last] of the text, read in one piece and split in place.
struct StructureLineSlice {
    // Held by pointer so that the views in `lines` stay valid when a slice is moved: moving a
    // short std::string would move its characters to another address.
    std::shared_ptr<const std::string> text;
    std::vector<std::string_view> lines;
};

// Expects 0 <= first <= last < lenLines(). Gives exactly one view per line, without its line
// break; an empty last line becomes an empty view, as the search then starts at the end of the
// text.
StructureLineSlice structureSliceLines(const RopeTree &rope, qint64 first, qint64 last)
{
    StructureLineSlice slice;
    const qint64 lines = rope.lenLines();
    const std::int64_t end = last + 1 < lines ? rope.lineToChar(last + 1) : rope.lenChars();
    slice.text = std::make_shared<const std::string>(rope.slice(rope.lineToChar(first), end));
    const std::string_view all(*slice.text);
    std::size_t lineStart = 0;
    for (qint64 i = first; i <= last; ++i) {
        const std::size_t newline = all.find('\n', lineStart);
        const std::size_t lineEnd = newline == std::string_view::npos ? all.size() : newline;
        slice.lines.push_back(all.substr(lineStart, lineEnd - lineStart));
        lineStart = newline == std::string_view::npos ? all.size() : newline + 1;
    }
    return slice;
}

} // namespace

int TextStructureAnalysis::indentColumns(std::string_view line)
{
    int columns = 0;
    for (char c : line) {
        // For " \tx" the space gives 1 and the tab moves on to (1 / 4 + 1) * 4 = 4, the same as a
        // tab alone.
        if (c == ' ')
            ++columns;
        else if (c == '\t')
            columns = (columns / kTabColumns + 1) * kTabColumns;
        else if (c == '\r')
            continue;
        else
            return columns;
    }
    return -1;
}

QList<NativeFoldRange> TextStructureAnalysis::computeFolds(const RopeTree &text)
{
    std::map<qint32, qint32> ranges;
    // One stack per bracket kind, so a stray "(" does not keep a "}" from finding its "{".
    std::vector<qint32> stacks[3];
    std::vector<int> indents; // per line, -1 when blank
    std::string lineStart;    // leading part of the current line, enough to measure its indentation
    bool inLeading = true;
    qint32 line = 0;
    auto endLine = [&] {
        indents.push_back(indentColumns(lineStart));
        lineStart.clear();
        inLeading = true;
    };
    text.forEachChunk(0, [&](std::string_view chunk) {
        for (char c : chunk) {
            if (c == '\n') {
                endLine();
                ++line;
                continue;
            }
            if (inLeading) {
                // The first non-blank byte is stored as well, because indentColumns needs it to
                // tell an indented line from a blank one: "  x" measures 2, "  " alone -1.
                lineStart.push_back(c);
                inLeading = c == ' ' || c == '\t' || c == '\r';
            }
            const int kind = structureBracketKind(c);
            if (kind < 0)
                continue;
            auto &stack = stacks[kind];
            if (structureIsOpener(c)) {
                stack.push_back(line);
            } else if (!stack.empty()) {
                const qint32 open = stack.back();
                stack.pop_back();
                if (open < line)
                    ranges.emplace(open, line);
            }
        }
        return true;
    });
    // The last line has no line break to end it, so it is recorded here.
    endLine();

    // Indentation blocks: a line followed by deeper non-blank lines.
    struct Open {
        qint32 line;
        int indent;
    };
    // Indents grow strictly from bottom to top, as closeDownTo removes those equal or deeper
    // before each push.
    std::vector<Open> open;
    qint32 lastNonBlank = -1;
    auto closeDownTo = [&](int indent) {
        while (!open.empty() && open.back().indent >= indent) {
            const Open top = open.back();
            open.pop_back();
            if (lastNonBlank > top.line)
                ranges.emplace(top.line, lastNonBlank); // a bracket range at the same line wins
        }
    };
    for (qint32 i = 0; i < qint32(indents.size()); ++i) {
        if (indents[size_t(i)] < 0)
            continue;
        closeDownTo(indents[size_t(i)]);
        open.push_back({i, indents[size_t(i)]});
        // Set after closeDownTo, which must still see the line before this one as the end of the
        // blocks it closes.
        lastNonBlank = i;
    }
    closeDownTo(-1);

    QList<NativeFoldRange> result;
    result.reserve(qsizetype(ranges.size()));
    for (const auto &[start, end] : ranges)
        result.append({start, end});
    return result;
}

qint64 TextStructureAnalysis::matchingBracket(const RopeTree &text, qint64 offset)
{
    if (offset < 0 || offset >= text.lenChars())
        return -1;
    // One scalar may take several bytes; only a single byte can be a bracket.
    const std::string at = text.slice(offset, offset + 1);
    if (at.size() != 1 || structureBracketKind(at[0]) < 0)
        return -1;
    const char self = at[0];
    const int kind = structureBracketKind(self);
    const qint64 byte = text.charToByte(offset);
    int depth = 0;
    qint64 found = -1;
    if (structureIsOpener(self)) {
        // The walk starts on the opener itself, which raises depth to 1, so zero is first reached
        // at its partner. In "a{b{}}" from offset 1 the depth goes 1, 2, 1, 0 and the answer is 5.
        // Other bracket kinds are ignored.
        qint64 scalar = offset;
        text.forEachChunk(byte, [&](std::string_view chunk) {
            for (char c : chunk) {
                if (Utf8Scan::isContinuation(static_cast<unsigned char>(c)))
                    continue;
                if (structureBracketKind(c) == kind) {
                    depth += structureIsOpener(c) ? 1 : -1;
                    if (depth == 0) {
                        found = scalar;
                        return false;
                    }
                }
                ++scalar;
            }
            return true;
        });
        return found;
    }
    // Both positions start one past the closer so that it is counted first. `scalar` is lowered
    // before the test, on the lead byte, which a backward walk meets after the continuation bytes.
    qint64 scalar = offset + 1;
    text.forEachChunkBackward(byte + 1, [&](std::string_view chunk) {
        for (auto it = chunk.rbegin(); it != chunk.rend(); ++it) {
            const char c = *it;
            if (Utf8Scan::isContinuation(static_cast<unsigned char>(c)))
                continue;
            --scalar;
            if (structureBracketKind(c) == kind) {
                depth += structureIsOpener(c) ? -1 : 1;
                if (depth == 0) {
                    found = scalar;
                    return false;
                }
            }
        }
        return true;
    });
    return found;
}

QList<GuideBlock> TextStructureAnalysis::guidesForLines(const RopeTree &text, qint64 firstLine, qint64 lastLine,
                                                        qint64 unit)
{
    // A block may begin or end outside the asked lines; look this far for its ends.
    constexpr qint64 kReach = 2000;
    const qint64 lines = text.lenLines();
    firstLine = std::clamp<qint64>(firstLine, 0, lines - 1);
    lastLine = std::clamp<qint64>(lastLine, firstLine, lines - 1);
    // With a unit of 2 a level is 8 columns wide, so a line indented by 10 is at level 1.
    const int levelColumns = int(std::max<qint64>(unit, 1)) * kTabColumns;
    const auto levelOf = [levelColumns](std::string_view line) {
        const int columns = indentColumns(line);
        return columns < 0 ? -1 : columns / levelColumns;
    };

    // A non-blank line at level 0 ends every block, and nothing beyond it
    // changes the blocks on this side of it: the stretch stops there. Prose
    // and most code meet one within a few lines, so a frame reads dozens of
    // lines, not the whole reach on both sides.
    std::deque<StructureLineSlice> slices;
    slices.push_back(structureSliceLines(text, firstLine, lastLine));
    qint64 from = firstLine;
    const qint64 lowest = std::max<qint64>(0, firstLine - kReach);
    bool barrierAbove = false;
    while (from > lowest && !barrierAbove) {
        StructureLineSlice slice = structureSliceLines(text, std::max(lowest, from - kStructureScanStep), from - 1);
        from -= qint64(slice.lines.size());
        for (size_t i = slice.lines.size(); i-- > 0;) {
            if (levelOf(slice.lines[i]) == 0) {
                from += qint64(i);
                slice.lines.erase(slice.lines.begin(), slice.lines.begin() + std::ptrdiff_t(i));
                barrierAbove = true;
                break;
            }
        }
        slices.push_front(std::move(slice));
    }
    qint64 to = lastLine;
    // A block running past the reach is reported as ending at the last line read, and likewise
    // above.
    const qint64 highest = std::min<qint64>(lines - 1, lastLine + kReach);
    while (to < highest) {
        StructureLineSlice slice = structureSliceLines(text, to + 1, std::min(highest, to + kStructureScanStep));
        bool barrier = false;
        for (size_t i = 0; i < slice.lines.size(); ++i) {
            if (levelOf(slice.lines[i]) == 0) {
                slice.lines.resize(i + 1);
                barrier = true;
                break;
            }
        }
        to += qint64(slice.lines.size());
        slices.push_back(std::move(slice));
        if (barrier)
            break;
    }

    std::vector<int> levels;
    std::vector<std::string_view> texts;
    levels.reserve(size_t(to - from + 1));
    texts.reserve(size_t(to - from + 1));
    for (const StructureLineSlice &slice : slices) {
        for (std::string_view line : slice.lines) {
            texts.push_back(line);
            levels.push_back(levelOf(line));
        }
    }
    // A blank line takes the shallower level of its non-blank neighbours, so
    // that guides run through empty lines inside a block.
    // A run of blank lines is measured once, not once per line of it.
    std::vector<int> resolved(levels.size(), 0);
    int previous = 0;
    for (size_t i = 0; i < levels.size();) {
        if (levels[i] >= 0) {
            previous = resolved[i] = levels[i];
            ++i;
            continue;
        }
        size_t j = i;
        while (j < levels.size() && levels[j] < 0)
            ++j;
        // Levels 2, -1, -1, 1 resolve to 2, 1, 1, 1. A blank run at either edge of the stretch
        // gets 0, so no block starts on a blank line.
        std::fill(resolved.begin() + std::ptrdiff_t(i), resolved.begin() + std::ptrdiff_t(j),
                  std::min(previous, j < levels.size() ? levels[j] : 0));
        i = j;
    }

    QList<GuideBlock> blocks;
    const int maxLevel = resolved.empty() ? 0 : *std::max_element(resolved.begin(), resolved.end());
    for (int level = 1; level <= maxLevel; ++level) {
        size_t i = 0;
        while (i < resolved.size()) {
            if (resolved[i] < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j + 1 < resolved.size() && resolved[j + 1] >= level)
                ++j;
            const qint64 start = from + qint64(i);
            const qint64 end = from + qint64(j);
            if (end >= firstLine && start <= lastLine) {
                // The guide stands at the column where this level's indentation begins.
                const std::string_view head = texts[i];
                int columns = 0;
                qint32 chars = 0;
                for (char c : head) {
                    // The target column is a multiple of the tab stop, so a tab cannot jump past
                    // it. For level 2 with 4 columns per level, "\t\tx" gives 1 character and
                    // eight spaces give 4.
                    if (columns >= (level - 1) * levelColumns || (c != ' ' && c != '\t'))
                        break;
                    columns = c == '\t' ? (columns / kTabColumns + 1) * kTabColumns : columns + 1;
                    ++chars;
                }
                blocks.append({qint32(start), qint32(end), level, chars});
            }
            i = j + 1;
        }
    }
    return blocks;
}

} // namespace orvane
