/*
 * Builds the token breakdown of a context window and derives from it the totals, warnings and
 * segment lists. fromSegmentTokens fills the report from a positional array, and the other methods
 * compute from its fields without changing them. The draft is kept out of contextTokens and added
 * by billingContextTokens, on which the limit, percentage and display figures rest. The agent's
 * reported usage stays apart from the window segments and is turned into segments by
 * lastRunSegments.
 */
#include "app/ai/model/ai_context_usage_report.h"

#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

struct SegmentKind {
    const char *id;
    const char *label;
    QRgb color;
};

// The first eight rows must stay in the order of the token array, because fromSegmentTokens pairs
// them by index. The later rows are looked up by id.
constexpr SegmentKind segmentKinds[] = {
    {"system", "System prompt", 0x99D5D2D0},
    {"toolDefinitions", "Tool definitions", 0xFF8B7FD8},
    {"rules", "Rules", 0xFF6BCB8B},
    {"skills", "Standards", 0xFFFBB03A},
    {"mcp", "MCP & dynamic tools", 0xFFB8A9E8},
    {"subagents", "Subagent definitions", 0xFF5BA4CF},
    {"summarized", "Summarized conversation", 0xFFE87FA0},
    {"conversation", "Conversation", 0xFF5EC9B8},
    {"draft", "Draft prompt", 0xFFF2F2F2},
    {"cursorReported", "Input", 0xFF7EB8DA},
    {"cursorOutput", "Output", 0xFF9BC4E2},
    {"cursorCacheRead", "Cache read", 0xFFB5D4EC},
};

bool isReportedUsageSegment(const QString &id)
{
    return id == QLatin1String("cursorReported") || id == QLatin1String("cursorOutput") ||
           id == QLatin1String("cursorCacheRead");
}

} // namespace

AiContextSegment AiContextSegment::forId(const QString &id, qint64 tokens)
{
    for (const SegmentKind &kind : segmentKinds) {
        // fromRgba keeps the alpha byte, which fromRgb would ignore; the system row depends on it,
        // with alpha 0x99 where the others are opaque.
        if (id == QLatin1String(kind.id))
            return {id, QString::fromUtf8(kind.label), tokens, QColor::fromRgba(kind.color)};
    }
    return {id, QString(), tokens, QColor()};
}

AiContextUsageReport AiContextUsageReport::fromSegmentTokens(const std::array<qint64, 9> &tokens,
                                                             qint64 windowTokens, qint64 droppedMessageCount,
                                                             std::optional<AiCursorUsage> cursorReportedUsage)
{
    AiContextUsageReport report;
    qint64 sum = 0;
    // These eight segments are listed even at 0 tokens. With a sum of 1000 and a draft of 50,
    // contextTokens is 1000 and billingContextTokens gives 1050.
    for (int i = 0; i < 8; ++i) {
        report.segments << AiContextSegment::forId(QLatin1String(segmentKinds[i].id), tokens[i]);
        sum += tokens[i];
    }
    if (tokens[8] > 0)
        report.segments << AiContextSegment::forId(QStringLiteral("draft"), tokens[8]);
    report.contextTokens = std::max<qint64>(sum, 0);
    report.windowTokens = windowTokens;
    report.droppedMessageCount = droppedMessageCount;
    report.cursorReportedUsage = cursorReportedUsage;
    return report;
}

qint64 AiContextUsageReport::billingContextTokens() const
{
    qint64 total = contextTokens;
    for (const auto &segment : segments) {
        if (segment.id == QLatin1String("draft"))
            total += segment.tokens;
    }
    return total;
}

// True from 85% of the window: 170000 tokens for a window of 200000. It stays true above the
// limit, since the capped total then equals the window. An unknown window is never near its limit.
bool AiContextUsageReport::isNearLimit() const
{
    return windowTokens > 0 &&
           std::min(billingContextTokens(), windowTokens) >= std::llround(double(windowTokens) * 0.85);
}

bool AiContextUsageReport::isOverLimit() const
{
    return windowTokens > 0 && billingContextTokens() > windowTokens;
}

int AiContextUsageReport::percentFull() const
{
    if (windowTokens < 1)
        return 0;
    const double percent = double(std::min(billingContextTokens(), windowTokens)) * 100 / double(windowTokens);
    // Rounding can show 100 before the window is full: 199500 of 200000 is 99.75%. The clamp also
    // turns a negative total into 0.
    return static_cast<int>(std::clamp(std::round(percent), 0.0, 100.0));
}

qint64 AiContextUsageReport::displaySentTokens() const
{
    const qint64 billing = billingContextTokens();
    return windowTokens > 0 ? std::min(billing, windowTokens) : billing;
}

// Sums four of the segment ids, draft included; the system prompt, tool definitions, rules, MCP
// tools and subagents don't count here.
qint64 AiContextUsageReport::orvaneOwnedTokens() const
{
    qint64 total = 0;
    for (const auto &segment : segments) {
        if (segment.id == QLatin1String("skills") || segment.id == QLatin1String("summarized") ||
            segment.id == QLatin1String("conversation") || segment.id == QLatin1String("draft"))
            total += segment.tokens;
    }
    return total;
}

QList<AiContextSegment> AiContextUsageReport::visibleSegments() const
{
    QList<AiContextSegment> visible;
    for (const auto &segment : segments) {
        if (segment.tokens > 0)
            visible << segment;
    }
    std::stable_sort(visible.begin(), visible.end(),
                     [](const AiContextSegment &a, const AiContextSegment &b) { return a.tokens > b.tokens; });
    return visible;
}

QList<AiContextSegment> AiContextUsageReport::windowFillSegments() const
{
    QList<AiContextSegment> fill;
    for (const auto &segment : visibleSegments()) {
        if (!isReportedUsageSegment(segment.id))
            fill << segment;
    }
    return fill;
}

// Unlike visibleSegments, this keeps segments of 0 tokens and follows a fixed order instead of
// size. "loadedContext" has no row in segmentKinds, so it shows up only when the segment list
// itself holds that id.
QList<AiContextSegment> AiContextUsageReport::panelSegments() const
{
    static const QStringList panelOrder{"system",     "toolDefinitions", "rules",        "skills",        "mcp",
                                        "subagents",  "summarized",      "conversation", "loadedContext", "draft"};
    QList<AiContextSegment> panel;
    for (const QString &id : panelOrder) {
        const AiContextSegment *last = nullptr;
        for (const auto &segment : segments) {
            if (segment.id == id)
                last = &segment;
        }
        if (last)
            panel << *last;
    }
    return panel;
}

QList<AiContextSegment> AiContextUsageReport::lastRunSegments() const
{
    if (!cursorReportedUsage)
        return {};
    const AiCursorUsage &usage = *cursorReportedUsage;
    // Reasoning tokens alone don't count as a reported run. Cache writes do, though they get no
    // segment, so a run with nothing else gives a single "Input" segment of 0.
    if (usage.inputTokens < 1 && usage.outputTokens < 1 && usage.cacheReadTokens < 1 && usage.cacheWriteTokens < 1)
        return {};
    // Billed figures differ from the raw ones: input 1000 with 400 read from cache shows as input
    // 600 and cache read 400.
    const AiVertexUsage billed = usage.toVertexUsage();
    QList<AiContextSegment> out{AiContextSegment::forId(QStringLiteral("cursorReported"), billed.inputTokens)};
    if (billed.outputTokens >= 1)
        out << AiContextSegment::forId(QStringLiteral("cursorOutput"), billed.outputTokens);
    if (billed.cacheReadTokens > 0)
        out << AiContextSegment::forId(QStringLiteral("cursorCacheRead"), billed.cacheReadTokens);
    return out;
}

} // namespace orvane
