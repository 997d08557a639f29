#include "app/ai/blocks/ai_agent_activity_log_widget.h"

#include "app/ai/blocks/ai_chat_viewport_lazy_column_widget.h"
#include "app/ai/blocks/ai_explore_group_helper.h"
#include "app/ai/blocks/ai_feed_slot.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/markup/ai_chat_timeline_helper.h"
#include "app/ai/markup/ai_cursor_file_diff_helper.h"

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

// The timeline to show when `next` differs from the shown input only by
// its last item, a live commentary that grew. The assembly passes a lone
// commentary at the end through as it is, so every earlier segment stays
// what it was and only the tail is new. None when anything else changed.
std::optional<AiChatTimeline> activityLogGrownLiveTail(const AiWorkLogBlockInput &shown,
                                                       const AiWorkLogBlockInput &next, const AiChatTimeline &assembled)
{
    const AiChatTimeline &before = shown.timeline;
    const AiChatTimeline &after = next.timeline;
    const qsizetype count = after.size();
    if (count < 1 || before.size() != count || assembled.isEmpty())
        return std::nullopt;
    if (shown.messageId != next.messageId || shown.isStreaming != next.isStreaming
        || shown.thinkingOpen != next.thinkingOpen || shown.activities != next.activities
        || shown.combinedThinking != next.combinedThinking)
        return std::nullopt;
    const auto liveCommentary = [](const AiChatTimelineItemPtr &item) -> const AiChatTimelineCommentary * {
        const AiChatTimelineCommentary *commentary = item ? item->as<AiChatTimelineCommentary>() : nullptr;
        return commentary && commentary->isLive ? commentary : nullptr;
    };
    const AiChatTimelineCommentary *was = liveCommentary(before.last());
    const AiChatTimelineCommentary *drawn = liveCommentary(assembled.last());
    if (!was || !liveCommentary(after.last()) || !drawn || drawn->text != was->text)
        return std::nullopt;
    // A commentary right before the tail is joined with it.
    if (count >= 2 && after.at(count - 2) && after.at(count - 2)->as<AiChatTimelineCommentary>())
        return std::nullopt;
    for (qsizetype i = 0; i + 1 < count; ++i) {
        if (before.at(i) != after.at(i))
            return std::nullopt;
    }
    AiChatTimeline grown = assembled;
    grown.last() = after.last();
    return grown;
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
    std::optional<AiChatTimeline> grown;
    if (!otherAssistant)
        grown = activityLogGrownLiveTail(m_input, input, m_timeline);
    m_input = input;
    if (otherAssistant)
        _watchSession();
    std::optional<QString> root = _projectRoot();
    const bool sameRoot = root == m_projectRoot;
    m_projectRoot = std::move(root);
    if (grown && sameRoot) {
        m_timeline = std::move(*grown);
        _showTimeline();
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
    keys.reserve(timeline.size());
    int thinking = 0;
    for (const AiChatTimelineItemPtr &item : timeline) {
        if (item && item->kind() == AiChatTimelineKind::thinking)
            keys.append(QStringLiteral("thinking-") + QString::number(thinking++));
        else
            keys.append(QString());
    }
    return keys;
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
    m_timeline = _assembleTimeline(m_input, m_projectRoot);
    _showTimeline();
}

void AiAgentActivityLogWidget::_showTimeline()
{
    m_segmentKeys = segmentKeys(m_timeline);
    QList<double> estimates;
    estimates.reserve(m_timeline.size());
    for (int i = 0; i < m_timeline.size(); ++i)
        estimates.append(_estimate(i));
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
