#pragma once

#include "app/ai/blocks/ai_message_block_factory.h"
#include "app/ai/blocks/ai_timeline_segment.h"
#include "app/ai/model/ai_chat_timeline_item.h"
#include "app/core/subscription.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace orvane {

class AiChatViewportLazyColumnWidget;

// The timeline of one reply's work log: its thinking, activity feeds,
// diagrams and commentary, 4 pixels apart. Segments are mounted through the
// lazy column, so a reply with thousands of them builds only those near the
// visible part of the transcript. Updated in place: a segment whose kind and
// key at its place are unchanged keeps its view, and its sealed hosts keep
// what they hold.
class AiAgentActivityLogWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr double kSpacing = 4;
    // Segments hold feeds that build their own slots 960 pixels beyond the
    // viewport; the segments themselves need less to cover a fling.
    static constexpr double kOverscan = 480;

    explicit AiAgentActivityLogWidget(const AiWorkLogBlockInput &input, QWidget *parent = nullptr);
    ~AiAgentActivityLogWidget() override;

    void setInput(const AiWorkLogBlockInput &input);

    // The assembled timeline shown, one segment per item.
    const AiChatTimeline &shownTimeline() const { return m_timeline; }
    AiChatViewportLazyColumnWidget *column() const { return m_column; }
    // The segment at `index` when it is built.
    AiTimelineSegment *segmentAt(int index) const;
    // Segments made, or handed an item they did not show, since the last
    // update began: a tick that adds one thing to the log touches one.
    int segmentsChangedSinceUpdate() const { return m_segmentsChanged; }

    // Steps 1 to 3 of the assembly: the base list (the legacy one for an
    // empty timeline), the activities placed when no group holds them, then
    // compacted, explores gathered and file changes deduplicated.
    static AiChatTimeline _assembleTimeline(const AiWorkLogBlockInput &input,
                                            const std::optional<QString> &projectRoot);
    static AiChatTimeline _legacyTimeline(const AiWorkLogBlockInput &input);
    // "thinking-" + the number of thinking items before it; empty for others.
    static QList<QString> segmentKeys(const AiChatTimeline &timeline);

private:
    void _rebuild();
    // Puts the assembled timeline on the column; its first `unchanged`
    // segments are the ones shown before.
    void _showTimeline(qsizetype unchanged = 0);
    // Completes `keys` for `timeline`, keeping the keys it already holds.
    static void _appendSegmentKeys(const AiChatTimeline &timeline, QList<QString> &keys);
    void _watchSession();
    std::optional<QString> _projectRoot() const;
    AiTimelineSegmentContext _context() const;
    QString _rowKey(int index) const;
    double _estimate(int index) const;

    AiWorkLogBlockInput m_input;
    std::optional<QString> m_projectRoot;
    AiChatTimeline m_timeline;
    QList<QString> m_segmentKeys;
    QList<double> m_estimates;
    int m_segmentsChanged = 0;
    AiChatViewportLazyColumnWidget *m_column;
    Subscription m_session;
};

} // namespace orvane
