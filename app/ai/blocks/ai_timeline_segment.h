#pragma once

#include "app/ai/model/ai_chat_timeline_item.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace orvane {

class AiActivityFeedWidget;
class AiCommentaryBlockWidget;
class AiMermaidDiagramWidget;
class AiSealedActivityHostWidget;
class AiThinkingBlockWidget;
class ControllerAiAssistant;
struct AiThinkingBlockInputs;

// What every segment of one work log shares.
struct AiTimelineSegmentContext {
    bool streaming = false;
    bool thinkingOpen = false;
    QString messageId;
    std::optional<QString> projectRoot;
    // The assistant whose live reply a thinking segment follows; none in a
    // view drawn without one.
    QPointer<ControllerAiAssistant> assistant;

    bool operator==(const AiTimelineSegmentContext &other) const
    {
        return streaming == other.streaming && thinkingOpen == other.thinkingOpen && messageId == other.messageId
               && projectRoot == other.projectRoot && assistant == other.assistant;
    }
};

// One item of a work log's timeline: a thinking block, an activity feed, a
// diagram or a commentary block. Thinking and commentary sit in sealed
// hosts, so a finished one is kept as it is while the reply grows; a live
// thinking block follows the stream surface of the assistant.
class AiTimelineSegment : public QWidget {
    Q_OBJECT
public:
    // Thoughts and activity rows sit this far in on both sides, so they start
    // on one line with the commentary, which pads its own text.
    static constexpr int kInset = 14;

    AiTimelineSegment(const AiChatTimelineItemPtr &item, int index, const QString &segmentKey,
                      const AiTimelineSegmentContext &context, QWidget *parent = nullptr);
    ~AiTimelineSegment() override;

    // The same segment with a newer item; false when the item is of another
    // kind and the segment must be made anew.
    bool setItem(const AiChatTimelineItemPtr &item, int index, const QString &segmentKey,
                 const AiTimelineSegmentContext &context);
    // Whether the segment already shows this very item at this place: items
    // are shared records, so the same pointer is the same content.
    bool shows(const AiChatTimelineItemPtr &item, int index, const QString &segmentKey,
               const AiTimelineSegmentContext &context) const;

    AiChatTimelineKind kind() const { return m_kind; }
    bool isLive() const { return m_live; }
    AiSealedActivityHostWidget *host() const { return m_host; }
    AiActivityFeedWidget *feed() const { return m_feed; }
    AiThinkingBlockWidget *thinkingBlock() const;
    AiCommentaryBlockWidget *commentaryBlock() const;

private:
    void _apply(const AiChatTimelineItemPtr &item, int index, const QString &segmentKey);
    void _applyThinking(const AiChatTimelineThinking &thinking, const QString &segmentKey);
    void _applyCommentary(const AiChatTimelineCommentary &commentary, int index);
    void _applyActivities(const AiChatTimelineActivities &activities);
    void _applyMermaid(const AiChatTimelineMermaid &mermaid);
    AiThinkingBlockInputs _liveThinkingInputs() const;
    void _followStream(bool follow);
    QWidget *_inset(QWidget *child);

    AiChatTimelineKind m_kind;
    AiTimelineSegmentContext m_context;
    AiChatTimelineItemPtr m_item;
    int m_index = -1;
    // The key the timeline gave, before a thinking block's own default.
    QString m_givenKey;
    QString m_segmentKey;
    // The seal key of what the host shows.
    QString m_shownKey;
    bool m_live = false;
    AiSealedActivityHostWidget *m_host = nullptr;
    AiActivityFeedWidget *m_feed = nullptr;
    AiMermaidDiagramWidget *m_mermaid = nullptr;
    QMetaObject::Connection m_streamConnection;
};

} // namespace orvane
