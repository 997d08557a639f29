#include "app/ai/blocks/ai_agent_activity_log_widget.h"

#include "app/ai/blocks/ai_chat_viewport_lazy_column_widget.h"
#include "app/ai/blocks/ai_explore_group_helper.h"
#include "app/ai/blocks/ai_feed_slot.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/markup/ai_chat_timeline_helper.h"
#include "app/ai/markup/ai_cursor_file_diff_helper.h"
#include "app/ai/model/ai_chat_timeline_content.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

// Rough heights that stand in for segments until they are measured.
constexpr double kLogThinkingEstimate = 24;
constexpr double kLogMermaidEstimate = 240;
constexpr double kLogCommentaryLine = 20;
constexpr double kLogCommentaryCharsPerLine = 60;

QString activityLogKindName(AiChatTimelineKind kind)
{
    switch (kind) {
    case AiChatTimelineKind::thinking:
        return QStringLiteral("thinking");
    case AiChatTimelineKind::activities:
        return QStringLiteral("activities");
    case AiChatTimelineKind::commentary:
        return QStringLiteral("commentary");
    case AiChatTimelineKind::mermaid:
        return QStringLiteral("mermaid");
    }
    return QString();
}

double activityLogFeedEstimate(const AiActivityItemList &items)
{
    double total = 0;
    int slotCount = 0;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const AiActivityItemPtr &item = items.at(i);
        if (!item)
            continue;
        if (item->explore()) {
            // A run of explores is one collapsed group per family stretch.
            const bool task = item->explore()->kind == AiExploreKind::task;
            const bool continues = i > 0 && items.at(i - 1) && items.at(i - 1)->explore()
                                   && (items.at(i - 1)->explore()->kind == AiExploreKind::task) == task;
            if (continues)
                continue;
            total += 28;
        } else {
            total += AiFeedSlot::_tileExtent(*item);
        }
        ++slotCount;
    }
    return total + std::max(0, slotCount - 1) * 4.0;
}

// Puts the shown item in place of each equal one at its place in `next`, so
// that its segment is left alone; answers how many leading items are shown.
qsizetype activityLogKeepShownItems(const AiChatTimeline &shown, AiChatTimeline &next)
{
    qsizetype leading = -1;
    const qsizetype common = std::min(shown.size(), next.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (next.at(i) != shown.at(i)) {
            if (next.at(i) && shown.at(i) && sameTimelineContent(*shown.at(i), *next.at(i)))
                next[i] = shown.at(i);
            else if (leading < 0)
                leading = i;
        }
    }
    return leading < 0 ? common : leading;
}

// Whether compaction joins the item at `at` with the one before it: a
// thinking or commentary item after one of its own kind.
bool activityLogJoinsPrevious(const AiChatTimeline &items, qsizetype at)
{
    if (at <= 0 || at >= items.size())
        return false;
    const AiChatTimelineKind kind = items.at(at)->kind();
    return (kind == AiChatTimelineKind::thinking || kind == AiChatTimelineKind::commentary)
           && items.at(at - 1)->kind() == kind;
}

// The timeline to show when `next` shares the items of the shown input up
// to some point and differs after it only in thinking, commentary and
// diagrams: the usual streaming tick, which grows or seals the text after
// the last block. Explores are gathered and file changes deduplicated over
// the whole log, so a tail without activity groups leaves the assembled
// part before it as it was, and only the tail is compacted again. Answers
// the timeline and how many of its first items are the shown ones; none
// when the whole log has to be assembled again.
struct ActivityLogTail {
    AiChatTimeline timeline;
    qsizetype unchanged = 0;
};

std::optional<ActivityLogTail> activityLogTailAssembly(const AiWorkLogBlockInput &shown,
                                                       const AiWorkLogBlockInput &next, const AiChatTimeline &assembled)
{
    const AiChatTimeline &before = shown.timeline;
    const AiChatTimeline &after = next.timeline;
    // An empty timeline shows the legacy one, made from other inputs.
    if (before.isEmpty() || after.isEmpty() || shown.messageId != next.messageId
        || shown.isStreaming != next.isStreaming || shown.activities != next.activities)
        return std::nullopt;
    const qsizetype common = std::min(before.size(), after.size());
    qsizetype shared = 0;
    while (shared < common && before.at(shared) == after.at(shared))
        ++shared;
    if (shared == 0)
        return std::nullopt;
    const auto isGroup = [](const AiChatTimelineItemPtr &item) {
        return item->kind() == AiChatTimelineKind::activities;
    };
    const auto quietTail = [shared, &isGroup](const AiChatTimeline &items) {
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (!items.at(i) || (i >= shared && isGroup(items.at(i))))
                return false;
        }
        return !activityLogJoinsPrevious(items, shared);
    };
    if (!quietTail(before) || !quietTail(after))
        return std::nullopt;
    // Activities given apart are placed by the first thinking item when no
    // group holds them, and that item may be in the tail.
    if (!next.activities.isEmpty() && std::none_of(before.cbegin(), before.cbegin() + shared, isGroup))
        return std::nullopt;
    const qsizetype dropped = AiChatTimelineHelper::_compactTimeline(before.sliced(shared)).size();
    if (dropped > assembled.size())
        return std::nullopt;
    ActivityLogTail tail;
    tail.unchanged = assembled.size() - dropped;
    tail.timeline = assembled.first(tail.unchanged);
    tail.timeline.append(AiChatTimelineHelper::_compactTimeline(after.sliced(shared)));
    return tail;
}

} // namespace

AiAgentActivityLogWidget::AiAgentActivityLogWidget(const AiWorkLogBlockInput &input, QWidget *parent)
    : QWidget(parent), m_input(input)
{
    setObjectName(QStringLiteral("agent-activity-log"));
    auto *layout = new QVBoxLayout(this);
    // The layout sizes the content only: a minimum worked out at the
    // narrowest width would lay every wrapped text out once more.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->setContentsMargins(0, 0, 0, 0);
    AiChatViewportLazyColumnWidget::Settings settings;
    settings.spacing = kSpacing;
    settings.overscan = kOverscan;
    m_column = new AiChatViewportLazyColumnWidget(settings, this);
    layout->addWidget(m_column);
    m_projectRoot = _projectRoot();
    _watchSession();
    _rebuild();
}

AiAgentActivityLogWidget::~AiAgentActivityLogWidget() { m_session.cancel(); }

void AiAgentActivityLogWidget::setInput(const AiWorkLogBlockInput &input)
{
    const bool otherAssistant = input.assistant != m_input.assistant;
    // Most ticks of a streaming reply only add text after its last block:
    // the finished part of the timeline is not assembled again for that.
    std::optional<ActivityLogTail> grown;
    if (!otherAssistant)
        grown = activityLogTailAssembly(m_input, input, m_timeline);
    m_input = input;
    if (otherAssistant)
        _watchSession();
    std::optional<QString> root = _projectRoot();
    const bool sameRoot = root == m_projectRoot;
    m_projectRoot = std::move(root);
    if (grown && sameRoot) {
        m_timeline = std::move(grown->timeline);
        _showTimeline(grown->unchanged);
        return;
    }
    _rebuild();
}

std::optional<QString> AiAgentActivityLogWidget::_projectRoot() const
{
    if (m_input.assistant)
        return m_input.assistant->environment().ide().projectRoot();
    return m_input.projectRoot;
}

void AiAgentActivityLogWidget::_watchSession()
{
    m_session.cancel();
    if (!m_input.assistant)
        return;
    m_session = m_input.assistant->environment().ide().watchSession([this] {
        std::optional<QString> root = _projectRoot();
        if (root == m_projectRoot)
            return;
        m_projectRoot = std::move(root);
        _rebuild();
    });
}

AiChatTimeline AiAgentActivityLogWidget::_legacyTimeline(const AiWorkLogBlockInput &input)
{
    AiChatTimeline items;
    if (!input.combinedThinking.trimmed().isEmpty())
        items.append(makeTimelineItem(AiChatTimelineThinking{input.combinedThinking, std::nullopt, input.thinkingOpen}));
    if (!input.activities.isEmpty())
        items.append(makeTimelineItem(AiChatTimelineActivities{input.activities}));
    return items;
}

AiChatTimeline AiAgentActivityLogWidget::_assembleTimeline(const AiWorkLogBlockInput &input,
                                                           const std::optional<QString> &projectRoot)
{
    AiChatTimeline base = input.timeline.isEmpty() ? _legacyTimeline(input) : input.timeline;
    if (!input.timeline.isEmpty() && !input.activities.isEmpty()) {
        const auto isGroup = [](const AiChatTimelineItemPtr &item) {
            return item && item->kind() == AiChatTimelineKind::activities;
        };
        if (std::none_of(base.cbegin(), base.cend(), isGroup)) {
            const auto firstThinking = std::find_if(base.cbegin(), base.cend(), [](const AiChatTimelineItemPtr &item) {
                return item && item->kind() == AiChatTimelineKind::thinking;
            });
            const AiChatTimelineItemPtr group = makeTimelineItem(AiChatTimelineActivities{input.activities});
            if (firstThinking == base.cend())
                base.append(group);
            else
                base.insert(firstThinking - base.cbegin() + 1, group);
        }
    }
    const AiChatTimeline compacted = AiChatTimelineHelper::_compactTimeline(base);
    const AiChatTimeline gathered = AiExploreGroupHelper::coalesceNonTaskExplores(compacted);
    return AiCursorFileDiffHelper::dedupeTimelineFileDiffs(gathered, projectRoot);
}

QList<QString> AiAgentActivityLogWidget::segmentKeys(const AiChatTimeline &timeline)
{
    QList<QString> keys;
    _appendSegmentKeys(timeline, keys);
    return keys;
}

void AiAgentActivityLogWidget::_appendSegmentKeys(const AiChatTimeline &timeline, QList<QString> &keys)
{
    const auto isThinking = [](const AiChatTimelineItemPtr &item) {
        return item && item->kind() == AiChatTimelineKind::thinking;
    };
    const qsizetype from = std::min(keys.size(), timeline.size());
    keys.resize(from);
    keys.reserve(timeline.size());
    int thinking = int(std::count_if(timeline.cbegin(), timeline.cbegin() + from, isThinking));
    for (qsizetype i = from; i < timeline.size(); ++i)
        keys.append(isThinking(timeline.at(i)) ? QStringLiteral("thinking-") + QString::number(thinking++) : QString());
}

AiTimelineSegmentContext AiAgentActivityLogWidget::_context() const
{
    AiTimelineSegmentContext context;
    context.streaming = m_input.isStreaming;
    context.thinkingOpen = m_input.thinkingOpen;
    context.messageId = m_input.messageId;
    context.projectRoot = m_projectRoot;
    context.assistant = m_input.assistant;
    return context;
}

QString AiAgentActivityLogWidget::_rowKey(int index) const
{
    // A segment is kept by its place and kind; what it holds decides by its
    // own keys what is made again.
    const AiChatTimelineItemPtr &item = m_timeline.at(index);
    return activityLogKindName(item ? item->kind() : AiChatTimelineKind::commentary);
}

double AiAgentActivityLogWidget::_estimate(int index) const
{
    const AiChatTimelineItemPtr &item = m_timeline.at(index);
    if (!item)
        return 0;
    if (item->as<AiChatTimelineThinking>())
        return kLogThinkingEstimate;
    if (item->as<AiChatTimelineMermaid>())
        return kLogMermaidEstimate;
    if (const auto *group = item->as<AiChatTimelineActivities>())
        return activityLogFeedEstimate(group->items);
    if (const auto *commentary = item->as<AiChatTimelineCommentary>()) {
        const double lines = std::ceil(double(commentary->text.trimmed().size()) / kLogCommentaryCharsPerLine);
        return lines <= 0 ? 0 : 8 + lines * kLogCommentaryLine;
    }
    return 0;
}

AiTimelineSegment *AiAgentActivityLogWidget::segmentAt(int index) const
{
    return qobject_cast<AiTimelineSegment *>(m_column->viewAt(index));
}

void AiAgentActivityLogWidget::_rebuild()
{
    AiChatTimeline next = _assembleTimeline(m_input, m_projectRoot);
    const qsizetype unchanged = activityLogKeepShownItems(m_timeline, next);
    m_timeline = std::move(next);
    _showTimeline(unchanged);
}

void AiAgentActivityLogWidget::_showTimeline(qsizetype unchanged)
{
    // The keys and estimates of the segments that stayed are what they were.
    unchanged = std::clamp<qsizetype>(unchanged, 0, std::min(m_segmentKeys.size(), m_estimates.size()));
    m_segmentKeys.resize(unchanged);
    _appendSegmentKeys(m_timeline, m_segmentKeys);
    m_estimates.resize(std::min(unchanged, m_timeline.size()));
    m_estimates.reserve(m_timeline.size());
    for (qsizetype i = m_estimates.size(); i < m_timeline.size(); ++i)
        m_estimates.append(_estimate(int(i)));
    const QList<double> estimates = m_estimates;
    const AiTimelineSegmentContext context = _context();
    m_segmentsChanged = 0;
    m_column->setItems(
        int(m_timeline.size()), [this](int i) { return _rowKey(i); },
        [this, context](QWidget *parent, int i) -> QWidget * {
            ++m_segmentsChanged;
            return new AiTimelineSegment(m_timeline.at(i), i, m_segmentKeys.at(i), context, parent);
        },
        [this, context](QWidget *view, int i) {
            auto *segment = qobject_cast<AiTimelineSegment *>(view);
            if (!segment)
                return false;
            // Most of a long log is what it was: those segments are left alone.
            if (segment->shows(m_timeline.at(i), i, m_segmentKeys.at(i), context))
                return true;
            ++m_segmentsChanged;
            return segment->setItem(m_timeline.at(i), i, m_segmentKeys.at(i), context);
        },
        [estimates](int i) { return i < estimates.size() ? estimates.at(i) : 0.0; });
}

} // namespace orvane
