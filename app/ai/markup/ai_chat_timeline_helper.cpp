/*
 * Turns a reply's text into an ordered timeline of thinking, commentary, activity groups and
 * diagrams. The parsers yield pieces tagged with their offset in the text; these are sorted by
 * offset and then compacted, which merges neighbours of the same sort and drops thinking with
 * nothing to show. The activity list passed in is used only when the text yields no pieces. While
 * a reply streams, its last thinking block and trailing prose become open or live items, and
 * sealing a timeline clears those flags.
 */
#include "app/ai/markup/ai_chat_timeline_helper.h"

#include "app/ai/markup/ai_activity_sanitize_helper.h"
#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/ai/markup/ai_cursor_file_diff_helper.h"
#include "app/ai/markup/mermaid_diagram_helper.h"
#include "app/ai/markup/ai_chat_protocol_markup_helper.h"
#include "app/ai/markup/ai_cursor_tool_label_helper.h"
#include "app/ai/markup/ai_markup_fence.h"
#include "app/ai/model/ai_text_cut.h"
#include "app/ai/model/ai_text_find.h"
#include "app/ai/model/parsed_ai_chat_display.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace orvane {
namespace {
namespace displaytimeline {

// Shorter matches between two thoughts are taken as chance: they neither mark the same thought nor
// get cut as an overlap.
constexpr qsizetype kMinOverlap = 24;
constexpr qsizetype kLiveTailWindow = 24000;


// The start is an offset in the full reply text. Every producer must use that same origin, as it
// is the sort key.
struct Segment {
    qsizetype start = 0;
    AiChatTimelineItemPtr item;
};

// The duration stays unset when the block gives none or its number does not parse.
struct ThinkingBody {
    QString text;
    std::optional<qint64> durationMs;
};

// A "duration_ms:" line gives the duration; only then are such lines
// dropped before the prose is cleaned.
ThinkingBody readThinkingBody(const QString &body)
{
    ThinkingBody out;
    // The lines are read in place; every thinking block of a reply passes
    // here, and most lines are kept as they stand.
    const QList<QStringView> lines = QStringView(body).split(QLatin1Char('\n'));
    // A line whose lower case starts so starts so without regard to case,
    // which is told without a lower-case copy of every line.
    auto isDurationLine = [](QStringView line) {
        const QStringView trimmed = line.trimmed();
        // Case folding also matches a long s (U+017F), which lower-casing leaves alone, so the
        // second test decides.
        return trimmed.startsWith(QLatin1String("duration_ms:"), Qt::CaseInsensitive)
            && trimmed.toString().toLower().startsWith(QLatin1String("duration_ms:"));
    };
    for (const QStringView line : lines) {
        if (!isDurationLine(line))
            continue;
        bool ok = false;
        // The prefix "duration_ms:" is 12 units long, so "duration_ms: 1500" reads as 1500. Only
        // the first such line is tried; if it fails to parse, the prose keeps all of them.
        const qint64 value = line.trimmed().mid(12).trimmed().toLongLong(&ok);
        if (ok)
            out.durationMs = value;
        break;
    }
    QString prose = body;
    if (out.durationMs) {
        prose = QString();
        prose.reserve(body.size());
        bool first = true;
        for (const QStringView line : lines) {
            if (isDurationLine(line))
                continue;
            if (!first)
                prose += QLatin1Char('\n');
            prose += line;
            first = false;
        }
    }
    out.text = AiChatDisplayHelper::flowThinkingProseForDisplay(AiChatDisplayHelper::_sanitizeThinkingProse(prose));
    return out;
}

// The start is the offset of the opener's backticks, not of the body, so it can be compared with
// the start of a parsed block.
struct OpenThinkingBody {
    qsizetype start = -1;
    QString body;
    bool isOpen = false;
};

// The last thinking opener whose opener line is complete: its body to the
// first "\n```" (then closed) or to the end (open).
std::optional<OpenThinkingBody> lastThinkingBody(const QString &text)
{
    const qsizetype a = AiTextFind::lastIndexOf(text, QLatin1String("```orvane-thinking"));
    // Only a bare opener after the last tagged one can be the last opener,
    // so the search for it stops there instead of walking back to the start.
    const qsizetype after = a < 0 ? 0 : a + 1;
    const qsizetype inRest = AiTextFind::lastIndexOf(QStringView(text).sliced(after), QLatin1String("```thinking"));
    const qsizetype b = inRest < 0 ? -1 : after + inRest;
    const qsizetype start = std::max(a, b);
    if (start < 0)
        return std::nullopt;
    // The lengths of the two openers, backticks included: 18 for the tagged one and 11 for the
    // bare one.
    qsizetype i = start + (start == a ? 18 : 11);
    qsizetype bodyStart = -1;
    // The body starts after the last newline of the whitespace run, so blank lines go but the
    // first line's indent stays: "\n\n  x" gives "  x". Without a newline, as when the opener has
    // only just streamed in, there is no body yet.
    while (i < text.size() && text.at(i).isSpace()) {
        if (text.at(i) == QLatin1Char('\n'))
            bodyStart = i + 1;
        ++i;
    }
    if (bodyStart < 0)
        return std::nullopt;
    OpenThinkingBody out;
    out.start = start;
    const qsizetype close = AiTextFind::indexOf(text, QLatin1String("\n```"), bodyStart);
    out.isOpen = close < 0;
    out.body = text.mid(bodyStart, (close < 0 ? text.size() : close) - bodyStart);
    return out;
}

// Rounds to the nearest second with halves going up, also below zero: 1500 gives 2, 1499 gives 1
// and -1500 gives -1.
qint64 wholeSeconds(qint64 ms)
{
    return ms >= 0 ? (ms + 500) / 1000 : -((-ms + 499) / 1000);
}

// Two versions of one thought share a duration, so the later one's is preferred and nothing is
// added; it stays unset while either is open. Different thoughts add up: 1200 and 800 give 2000. A
// missing duration counts as zero, and a sum below 1 leaves the result unset.
AiChatTimelineThinking mergeThinking(const AiChatTimelineThinking &a, const AiChatTimelineThinking &b)
{
    AiChatTimelineThinking out;
    out.isOpen = a.isOpen || b.isOpen;
    if (AiChatTimelineHelper::sameThinkingFence(a.text, b.text)) {
        if (!out.isOpen)
            out.durationMs = b.durationMs ? b.durationMs : a.durationMs;
    } else {
        const qint64 sum = a.durationMs.value_or(0) + b.durationMs.value_or(0);
        if (sum >= 1)
            out.durationMs = sum;
    }
    out.text = AiChatTimelineHelper::joinThinkingText(a.text, b.text);
    return out;
}

// Task entries keep a group from counting as plain, and so does a null or non-explore entry. The
// empty group is ruled out first because all_of would accept it.
bool isPlainExploreGroup(const AiChatTimelineItemPtr &item)
{
    const auto *group = item->as<AiChatTimelineActivities>();
    if (!group || group->items.isEmpty())
        return false;
    return std::all_of(group->items.cbegin(), group->items.cend(), [](const AiActivityItemPtr &entry) {
        return entry && entry->explore() && entry->explore()->kind != AiExploreKind::task;
    });
}

// Longest n with `a` ending in the first n units of `b` (n up to the
// shorter length), by one prefix-function pass instead of trying each n.
qsizetype longestOverlap(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    if (n == 0)
        return 0;
    const QStringView pattern = QStringView(b).left(n);
    // Entry i holds the length of the longest proper prefix of the pattern that also ends at i.
    // After a mismatch the scan falls back to that length instead of starting over.
    std::vector<qsizetype> failure(static_cast<size_t>(n), 0);
    for (qsizetype i = 1, k = 0; i < n; ++i) {
        while (k > 0 && pattern[i] != pattern[k])
            k = failure[static_cast<size_t>(k - 1)];
        if (pattern[i] == pattern[k])
            ++k;
        failure[static_cast<size_t>(i)] = k;
    }
    // An overlap cannot exceed n, so only the last n units of a are scanned. With "xab" and "abc"
    // the match length runs 0, 1, 2, and the 2 left at the end is the overlap.
    const QStringView tail = QStringView(a).right(n);
    qsizetype q = 0;
    for (qsizetype i = 0; i < tail.size(); ++i) {
        while (q > 0 && (q == n || tail[i] != pattern[q]))
            q = failure[static_cast<size_t>(q - 1)];
        if (tail[i] == pattern[q])
            ++q;
    }
    return q;
}

// Where prose for the process log ends: before the first "user-facing
// summary", and before the heading marks of its line, which would otherwise
// show as a stray "##" of commentary.
qsizetype summaryLimit(const QString &text)
{
    const qsizetype at = AiTextFind::indexOfIgnoringCase(text, QLatin1String("user-facing summary"));
    if (at < 0)
        return text.size();
    qsizetype lineStart = at;
    // Steps back over heading marks and blanks only. In "Hi\n## User-facing summary" the phrase is
    // at 6 and the limit becomes 3; in "See user-facing summary" a letter stops the walk, so the
    // limit stays at the phrase, 4.
    while (lineStart > 0 && text.at(lineStart - 1) != QLatin1Char('\n')) {
        const QChar c = text.at(lineStart - 1);
        if (c != QLatin1Char('#') && c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            return at;
        --lineStart;
    }
    return lineStart;
}

// Collects the prose between fenced blocks, up to the summary. Fences are paired in order whatever
// their tag, and the gaps around the pairs are the candidates.
std::vector<Segment> commentarySegments(const QString &text, bool isStreaming)
{
    std::vector<Segment> out;
    const qsizetype limit = summaryLimit(text);
    if (limit == 0)
        return out;
    const QStringView region = QStringView(text).left(limit);
    const QLatin1String fence("```");
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    for (qsizetype from = 0;;) {
        const qsizetype open = AiTextFind::indexOf(region, fence, from);
        if (open < 0)
            break;
        const qsizetype close = AiTextFind::indexOf(region, fence, open + 3);
        // An unclosed fence claims everything up to the limit, so a block still being written does
        // not show up as commentary.
        if (close < 0) {
            spans.emplace_back(open, limit);
            break;
        }
        spans.emplace_back(open, close + 3);
        from = close + 3;
    }
    std::vector<std::pair<qsizetype, qsizetype>> gaps;
    qsizetype cursor = 0;
    for (const auto &[start, end] : spans) {
        if (start > cursor)
            gaps.emplace_back(cursor, start);
        cursor = std::max(cursor, end);
    }
    if (cursor < limit)
        gaps.emplace_back(cursor, limit);
    // With no fence this is 0, which makes the whole text one trailing gap.
    const qsizetype lastFenceEnd = spans.empty() ? 0 : spans.back().second;
    // The cleaning reads a gap's text alone, and a reply repeats the same
    // words between its blocks: each distinct gap is cleaned once.
    QHash<QString, QString> cleanedGaps;
    for (const auto &[start, end] : gaps) {
        // Prose after the last fence becomes commentary only during streaming, and is then marked
        // live. A finished reply without fences therefore yields none.
        const bool trailing = start >= lastFenceEnd;
        if (trailing && !isStreaming)
            continue;
        // Blank gaps between fences are most of them and clean to nothing.
        if (region.mid(start, end - start).trimmed().isEmpty())
            continue;
        const QString gap = text.mid(start, end - start);
        auto known = cleanedGaps.constFind(gap);
        if (known == cleanedGaps.cend())
            known = cleanedGaps.insert(gap, AiChatTimelineHelper::sanitizeCommentary(gap));
        const QString cleaned = *known;
        if (cleaned.isEmpty())
            continue;
        out.push_back({start, makeTimelineItem(AiChatTimelineCommentary{cleaned, trailing})});
    }
    return out;
}

} // namespace displaytimeline
} // namespace

// An empty closed thought still shows if its rounded duration reaches two seconds: 1500 ms is
// shown, 1499 ms is hidden.
bool AiChatTimelineHelper::isVisibleThinking(const AiChatTimelineThinking &thinking)
{
    return thinking.isOpen || !thinking.text.trimmed().isEmpty()
        || (thinking.durationMs && displaytimeline::wholeSeconds(*thinking.durationMs) >= 2);
}

// A streamed thought and its longer repeat share a beginning, so a prefix either way counts as the
// same. Both need at least 24 units, or a brief opening phrase would match unrelated thoughts.
bool AiChatTimelineHelper::sameThinkingFence(const QString &a, const QString &b)
{
    const QString ta = a.trimmed();
    const QString tb = b.trimmed();
    if (ta.size() < displaytimeline::kMinOverlap || tb.size() < displaytimeline::kMinOverlap)
        return false;
    return ta.startsWith(tb) || tb.startsWith(ta);
}

// Joins two thoughts without repeating what they share. When one begins with the other, the longer
// is returned whatever its length. Otherwise a tail of a that reappears at the head of b is
// written once if it has 24 units or more: with 30 shared units, b is added from unit 30 on.
// Anything shorter gives two paragraphs.
QString AiChatTimelineHelper::joinThinkingText(const QString &a, const QString &b)
{
    const QString ta = a.trimmed();
    const QString tb = b.trimmed();
    if (ta.isEmpty())
        return tb;
    if (tb.isEmpty())
        return ta;
    if (tb.startsWith(ta))
        return tb;
    if (ta.startsWith(tb))
        return ta;
    const qsizetype overlap = displaytimeline::longestOverlap(ta, tb);
    if (overlap >= displaytimeline::kMinOverlap)
        return ta + tb.mid(overlap);
    return ta + QStringLiteral("\n\n") + tb;
}

// Walks the items with at most one pending run, either thinking or commentary, since each kind
// emits the other before it starts. Thinking that is not visible is dropped when emitted, yet it
// still separates the commentary on its two sides.
AiChatTimeline AiChatTimelineHelper::_compactTimeline(const AiChatTimeline &items)
{
    if (items.isEmpty())
        return items;
    AiChatTimeline out;
    std::optional<AiChatTimelineThinking> thinking;
    std::optional<AiChatTimelineCommentary> commentary;
    AiChatTimelineItemPtr thinkingItem; // the original, reused when not merged
    AiChatTimelineItemPtr commentaryItem; // likewise
    // Visibility is judged here, after merging, so short durations that are hidden alone can add
    // up to a visible item.
    auto emitThinking = [&] {
        if (thinking && isVisibleThinking(*thinking))
            out.append(thinkingItem ? thinkingItem : makeTimelineItem(*thinking));
        thinking.reset();
        thinkingItem.reset();
    };
    // Consecutive commentary joins its non-empty trimmed texts once, when it
    // ends: joining at every step would copy the growing text each time.
    QStringList commentaryParts;
    auto emitCommentary = [&] {
        if (commentary) {
            if (commentaryParts.size() > 1) {
                commentaryParts.removeAll(QString());
                commentary->text = commentaryParts.join(QStringLiteral("\n\n"));
                // The original no longer holds the joined text, so a new item must be made from
                // the merged value.
                commentaryItem.reset();
            }
            // A lone commentary is the item it was: the views that show it
            // know it by its pointer.
            out.append(commentaryItem ? commentaryItem : makeTimelineItem(*commentary));
        }
        commentary.reset();
        commentaryItem.reset();
        commentaryParts.clear();
    };
    for (const auto &item : items) {
        if (const auto *t = item->as<AiChatTimelineThinking>()) {
            emitCommentary();
            if (thinking) {
                thinking = displaytimeline::mergeThinking(*thinking, *t);
                // Forgetting the original makes the emitter build an item from the merged thought.
                thinkingItem.reset();
            } else {
                thinking = *t;
                thinkingItem = item;
            }
        } else if (const auto *c = item->as<AiChatTimelineCommentary>()) {
            emitThinking();
            if (commentary) {
                // One live part makes the whole run live.
                commentary->isLive = commentary->isLive || c->isLive;
            } else {
                commentary = *c;
                commentaryItem = item;
            }
            commentaryParts.append(c->text.trimmed());
        } else {
            emitThinking();
            emitCommentary();
            // Looks at the last emitted item, so two explore groups also merge across a thought
            // that was dropped as invisible.
            if (displaytimeline::isPlainExploreGroup(item) && !out.isEmpty() && displaytimeline::isPlainExploreGroup(out.last())) {
                AiActivityItemList merged = out.last()->as<AiChatTimelineActivities>()->items;
                merged.append(item->as<AiChatTimelineActivities>()->items);
                // The last item is replaced, not changed in place, because the input list may
                // still share it.
                out.last() = makeTimelineItem(AiChatTimelineActivities{merged});
            } else {
                out.append(item);
            }
        }
    }
    emitThinking();
    emitCommentary();
    return out;
}

// Clears the open and live flags and keeps texts and durations. Thinking and commentary items are
// rebuilt even if already closed, so their pointers change; other items are passed on as they are.
AiChatTimeline AiChatTimelineHelper::sealLiveItems(const AiChatTimeline &items)
{
    if (items.isEmpty())
        return items;
    AiChatTimeline out;
    out.reserve(items.size());
    for (const auto &item : items) {
        if (const auto *t = item->as<AiChatTimelineThinking>()) {
            out.append(makeTimelineItem(AiChatTimelineThinking{t->text, t->durationMs, false}));
        } else if (const auto *c = item->as<AiChatTimelineCommentary>()) {
            out.append(makeTimelineItem(AiChatTimelineCommentary{c->text, false}));
        } else {
            out.append(item);
        }
    }
    return out;
}

// Each stage works on what the one before left over: prose cleaning, removal of tool payloads,
// then of decorative rules. The junk tests follow the removals, so a text that is only junk once
// stripped is caught too. An empty result means there is nothing to show.
QString AiChatTimelineHelper::sanitizeCommentary(const QString &text)
{
    QString cleaned = AiChatDisplayHelper::_sanitizeThinkingProse(text);
    if (cleaned.isEmpty())
        return QString();
    cleaned = AiActivitySanitizeHelper::stripLeakedToolPayloads(cleaned);
    if (cleaned.isEmpty() || AiActivitySanitizeHelper::looksLikeLeakedToolPayload(cleaned)
        || AiCursorToolLabelHelper::isJunkProgressLabel(cleaned))
        return QString();
    cleaned = ParsedAiChatDisplay::stripDecorativeSummaryRules(cleaned);
    if (cleaned.isEmpty() || ParsedAiChatDisplay::isDecorativeOnlySummary(cleaned))
        return QString();
    return cleaned;
}

// Gives the prose being written after the last complete fence pair, or an empty string while
// thinking is open or the tail looks like the start of markup.
QString AiChatTimelineHelper::liveTrailingCommentary(const QString &text, bool thinkingOpen)
{
    if (thinkingOpen)
        return QString();
    // Only the end of the reply is scanned, which bounds the work as the text grows.
    const QString window = safeRight(text, displaytimeline::kLiveTailWindow);
    const QLatin1String fence("```");
    qsizetype afterLastPair = 0;
    for (qsizetype from = 0;;) {
        const qsizetype open = AiTextFind::indexOf(window, fence, from);
        if (open < 0)
            break;
        const qsizetype close = AiTextFind::indexOf(window, fence, open + 3);
        // An opener without a partner stays in the tail, where the checks below can see it.
        if (close < 0)
            break;
        afterLastPair = close + 3;
        from = close + 3;
    }
    QString tail = window.mid(afterLastPair);
    tail.truncate(displaytimeline::summaryLimit(tail));
    tail = AiChatProtocolMarkupHelper::strip(tail);
    static const AiTextPattern pendingFence(
        QStringLiteral("```orvane-(?:command|file|activity|status|write|str-replace)"));
    qsizetype lead = 0;
    while (lead < tail.size() && tail.at(lead).isSpace())
        ++lead;
    const QStringView left = QStringView(tail).mid(lead);
    // Stripping needs at least one character after "orvane-cursor-", so a marker that has only
    // arrived that far is still here and must hold the text back. The pattern does the same for a
    // block opener that follows some prose.
    if (left.startsWith(fence) || left.startsWith(QLatin1String("<!--"))
        || AiTextFind::contains(tail, QLatin1String("orvane-cursor-")) || pendingFence.isMatch(tail))
        return QString();
    return sanitizeCommentary(tail);
}

// Parses the text and passes the results on. Blank text skips both parsers, which leaves the given
// activities as the source of the timeline.
AiChatTimeline AiChatTimelineHelper::build(const AiActivityItemList &activities, const AiFileContents &existingFiles,
                                           const AiFileContents &fileBaselines, AiFileDiffCache *fileDiffCache,
                                           bool isStreaming, const QString &text)
{
    const auto positioned = QStringView(text).trimmed().isEmpty()
        ? QList<AiActivityPositionedMatch>()
        : AiActivityHelper::parsePositioned(text, existingFiles, fileBaselines, fileDiffCache, isStreaming);
    const auto thinkingBlocks = QStringView(text).trimmed().isEmpty() ? QList<AiMarkupBlock>()
                                                         : AiMarkupFence::closedBlocks(text, thinkingBlockTags());
    return buildFromPositioned(activities, positioned, isStreaming, text, thinkingBlocks);
}

const QStringList &AiChatTimelineHelper::thinkingBlockTags()
{
    static const QStringList tags{QStringLiteral("orvane-thinking"), QStringLiteral("thinking")};
    return tags;
}

// Needs positioned matches and thinking blocks that were parsed from this same text, as their
// offsets are sorted together with those found here.
AiChatTimeline AiChatTimelineHelper::buildFromPositioned(const AiActivityItemList &activities,
                                                         const QList<AiActivityPositionedMatch> &positioned,
                                                         bool isStreaming, const QString &text,
                                                         const QList<AiMarkupBlock> &thinkingBlocks)
{
    std::vector<displaytimeline::Segment> segments;
    QStringList closedTexts;
    std::optional<displaytimeline::OpenThinkingBody> openBody;
    const bool blank = QStringView(text).trimmed().isEmpty();
    if (!blank) {
        for (const auto &block : thinkingBlocks) {
            const auto read = displaytimeline::readThinkingBody(block.body(text));
            if (!read.text.trimmed().isEmpty())
                closedTexts.append(read.text);
            // A block with a duration but no text is kept for now, since compacting may add its
            // time to a neighbour.
            if (read.text.trimmed().isEmpty() && !read.durationMs)
                continue;
            segments.push_back(
                {block.start, makeTimelineItem(AiChatTimelineThinking{read.text, read.durationMs, false})});
        }
        openBody = displaytimeline::lastThinkingBody(text);
        if (isStreaming && openBody) {
            const auto read = displaytimeline::readThinkingBody(openBody->body);
            // The last opener may belong to a block collected above. An equal start means it is
            // the same block, which must not appear twice.
            const bool closedAtSameStart = std::any_of(segments.cbegin(), segments.cend(), [&](const auto &s) {
                const auto *t = s.item->template as<AiChatTimelineThinking>();
                return s.start == openBody->start && t && !t->isOpen;
            });
            if (!closedAtSameStart) {
                segments.push_back({openBody->start, makeTimelineItem(AiChatTimelineThinking{
                                                          read.text, read.durationMs, openBody->isOpen})});
            }
        }
        // The hash has no order, so the list remembers each start as first seen. Matches with the
        // same start share one group.
        QList<qint64> starts;
        QHash<qint64, AiActivityItemList> groups;
        for (const auto &match : positioned) {
            // Status entries live on as to-do steps only.
            if (!match.item || match.item->kind() == AiActivityKind::status)
                continue;
            if (!groups.contains(match.start))
                starts.append(match.start);
            groups[match.start].append(match.item);
        }
        for (const qint64 start : starts)
            segments.push_back({start, makeTimelineItem(AiChatTimelineActivities{groups.value(start)})});
        if (AiTextFind::contains(text, QLatin1String("```mermaid"))) {
            static const QStringList mermaidTag{QStringLiteral("mermaid")};
            for (const auto &block : AiMarkupFence::closedBlocks(text, mermaidTag)) {
                const QString source = block.body(text).trimmed();
                // A source that cannot be rendered gives no item.
                if (MermaidDiagramHelper::isRenderableSource(source))
                    segments.push_back({block.start, makeTimelineItem(AiChatTimelineMermaid{source})});
            }
        }
        for (auto &segment : displaytimeline::commentarySegments(text, isStreaming))
            segments.push_back(std::move(segment));
    }
    if (!segments.empty()) {
        // The sort is stable, so pieces with equal starts keep the order they were added in:
        // thinking, activities, diagrams, commentary.
        std::stable_sort(segments.begin(), segments.end(),
                         [](const auto &x, const auto &y) { return x.start < y.start; });
        AiChatTimeline items;
        items.reserve(static_cast<qsizetype>(segments.size()));
        for (const auto &segment : segments)
            items.append(segment.item);
        return _compactTimeline(items);
    }
    // Nothing positioned: one thinking item from every thought, then the
    // activities as one group.
    QString openText;
    bool openFlag = false;
    // A streaming reply with an opener already has a segment, so this serves finished replies,
    // such as one that ended inside its thinking block.
    if (openBody) {
        openText = displaytimeline::readThinkingBody(openBody->body).text.trimmed();
        openFlag = isStreaming && openBody->isOpen;
    }
    QStringList parts = closedTexts;
    if (!openText.isEmpty())
        parts.append(openText);
    const QString joined = parts.join(QStringLiteral("\n\n"));
    AiChatTimeline items;
    // Without any thought text no thinking item is added, unless one is still open.
    if (!joined.trimmed().isEmpty() || openFlag)
        items.append(makeTimelineItem(AiChatTimelineThinking{joined, std::nullopt, openFlag}));
    if (!activities.isEmpty())
        items.append(makeTimelineItem(AiChatTimelineActivities{activities}));
    return _compactTimeline(items);
}

} // namespace orvane
