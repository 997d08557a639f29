/*
 * Hosts the widget for one timeline item: thinking, commentary, an activity feed or a diagram. The
 * constructor and setItem() both go through _apply(), which stores the item and key and passes the
 * item to the handler for its type. Handlers update the existing widget in place where they can
 * and otherwise rebuild it. Live thinking also listens to the assistant's stream surface, so its
 * text can move on between two setItem() calls.
 */
#include "app/ai/blocks/ai_timeline_segment.h"

#include "app/ai/blocks/ai_activity_feed_widget.h"
#include "app/ai/blocks/ai_commentary_block_widget.h"
#include "app/ai/blocks/ai_mermaid_diagram_widget.h"
#include "app/ai/blocks/ai_sealed_activity_host_widget.h"
#include "app/ai/blocks/ai_thinking_block_widget.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/controller/ai_surface_notifier.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/markup/ai_chat_timeline_helper.h"
#include "app/ai/model/ai_active_turn_session.h"

#include <QVBoxLayout>

namespace orvane {

// The kind is fixed here for the life of the segment. A null item counts as commentary and builds
// nothing until setItem() brings a commentary item.
AiTimelineSegment::AiTimelineSegment(const AiChatTimelineItemPtr &item, int index, const QString &segmentKey,
                                     const AiTimelineSegmentContext &context, QWidget *parent)
    : QWidget(parent), m_kind(item ? item->kind() : AiChatTimelineKind::commentary), m_context(context)
{
    auto *layout = new QVBoxLayout(this);
    // The layout sizes the content only: a minimum worked out at the
    // narrowest width would lay every wrapped text out once more.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _apply(item, index, segmentKey);
}

AiTimelineSegment::~AiTimelineSegment() { disconnect(m_streamConnection); }

// Returns false, with nothing changed, for a null item or one of another kind; the caller then
// needs a new segment.
bool AiTimelineSegment::setItem(const AiChatTimelineItemPtr &item, int index, const QString &segmentKey,
                                const AiTimelineSegmentContext &context)
{
    if (!item || item->kind() != m_kind)
        return false;
    m_context = context;
    _apply(item, index, segmentKey);
    return true;
}

bool AiTimelineSegment::shows(const AiChatTimelineItemPtr &item, int index, const QString &segmentKey,
                              const AiTimelineSegmentContext &context) const
{
    // The key is compared as it was given, not as derived: a thinking item given an empty key at
    // index 3 has m_segmentKey "thinking-3", which would never equal the empty key passed again.
    return item && item == m_item && index == m_index && segmentKey == m_givenKey && context == m_context;
}

AiThinkingBlockWidget *AiTimelineSegment::thinkingBlock() const
{
    return m_host ? qobject_cast<AiThinkingBlockWidget *>(m_host->subtree()) : nullptr;
}

AiCommentaryBlockWidget *AiTimelineSegment::commentaryBlock() const
{
    return m_host ? qobject_cast<AiCommentaryBlockWidget *>(m_host->subtree()) : nullptr;
}

void AiTimelineSegment::_apply(const AiChatTimelineItemPtr &item, int index, const QString &segmentKey)
{
    m_item = item;
    m_index = index;
    m_givenKey = segmentKey;
    m_segmentKey = segmentKey;
    if (!item)
        return;
    if (const auto *thinking = item->as<AiChatTimelineThinking>()) {
        const QString key = segmentKey.isEmpty() ? QStringLiteral("thinking-") + QString::number(index) : segmentKey;
        // Must be set before _applyThinking(), because _liveThinkingInputs() takes the block id
        // from m_segmentKey.
        m_segmentKey = key;
        _applyThinking(*thinking, key);
    } else if (const auto *commentary = item->as<AiChatTimelineCommentary>()) {
        _applyCommentary(*commentary, index);
    } else if (const auto *activities = item->as<AiChatTimelineActivities>()) {
        _applyActivities(*activities);
    } else if (const auto *mermaid = item->as<AiChatTimelineMermaid>()) {
        _applyMermaid(*mermaid);
    }
}

// Wraps the child in a widget of its own that carries the side margins. The wrapper becomes the
// child's parent, so deleting the wrapper removes both the child and its margins.
QWidget *AiTimelineSegment::_inset(QWidget *child)
{
    auto *wrapper = new QWidget(this);
    auto *layout = new QVBoxLayout(wrapper);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->setContentsMargins(kInset, 0, kInset, 0);
    layout->setSpacing(0);
    child->setParent(wrapper);
    layout->addWidget(child);
    this->layout()->addWidget(wrapper);
    if (isVisible())
        wrapper->show();
    return wrapper;
}

// ---- Thinking ----------------------------------------------------------------------------

AiThinkingBlockInputs AiTimelineSegment::_liveThinkingInputs() const
{
    const auto *thinking = m_item ? m_item->as<AiChatTimelineThinking>() : nullptr;
    AiThinkingBlockInputs inputs;
    inputs.live = true;
    inputs.messageId = m_context.messageId;
    inputs.blockId = m_segmentKey;
    if (!thinking)
        return inputs;
    inputs.text = thinking->text;
    inputs.durationMs = thinking->durationMs;
    // Without an assistant the block shows just the item's own text and gets no start time.
    if (ControllerAiAssistant *assistant = m_context.assistant) {
        const std::optional<ParsedAiChatDisplay> &live = assistant->streamDisplay().streamDisplay();
        const QString open = live ? live->openThinking.trimmed() : QString();
        // The open text may already be the tail of the item's own text.
        if (!open.isEmpty() && !thinking->text.trimmed().endsWith(open))
            inputs.text = AiChatTimelineHelper::joinThinkingText(thinking->text, open);
        inputs.startTime = assistant->core()._uiTurn().record().thinkingStartedAt;
    }
    return inputs;
}

void AiTimelineSegment::_followStream(bool follow)
{
    ControllerAiAssistant *assistant = m_context.assistant;
    if (!follow || !assistant) {
        disconnect(m_streamConnection);
        m_streamConnection = {};
        return;
    }
    // One connection serves the whole live stretch; connecting on every update would make each
    // change run the slot several times.
    if (m_streamConnection)
        return;
    // The inputs are built anew on each change, so the block gets the latest open text joined to
    // the stored item.
    m_streamConnection = connect(&assistant->streamSurface(), &ChangeNotifier::changed, this, [this] {
        if (AiThinkingBlockWidget *block = m_live ? thinkingBlock() : nullptr)
            block->setInputs(_liveThinkingInputs());
    });
}

void AiTimelineSegment::_applyThinking(const AiChatTimelineThinking &thinking, const QString &segmentKey)
{
    setObjectName(m_context.messageId.isEmpty() ? QStringLiteral("thinking-") + segmentKey
                                                : m_context.messageId + QLatin1Char('-') + segmentKey);
    // An item still open outside a streaming turn is not followed: it takes the other branch and
    // uses only its own fields.
    const bool live = m_context.streaming && thinking.isOpen;
    AiThinkingBlockInputs inputs;
    if (live) {
        inputs = _liveThinkingInputs();
    } else {
        inputs.text = thinking.text;
        inputs.live = thinking.isOpen;
        inputs.durationMs = thinking.durationMs;
        inputs.messageId = m_context.messageId;
        inputs.blockId = segmentKey;
    }
    // All of these must hold to update in place: a block exists, it was live and still is, and it
    // stands for the same key.
    if (m_host && live && m_live && m_host->subtree() && m_shownKey == segmentKey) {
        // Still thinking: the same block follows the new text.
        if (AiThinkingBlockWidget *block = thinkingBlock())
            block->setInputs(inputs);
    } else {
        // A block that stops (or starts again) goes on from the one shown, so
        // it keeps the time it was seen running.
        const AiThinkingBlockWidget *previous = m_shownKey == segmentKey ? thinkingBlock() : nullptr;
        const auto make = [&inputs, previous](QWidget *parent) -> QWidget * {
            return new AiThinkingBlockWidget(inputs, previous, parent);
        };
        if (m_host) {
            m_host->refresh(segmentKey, live, make);
        } else {
            m_host = new AiSealedActivityHostWidget(segmentKey, live, make, this);
            _inset(m_host);
        }
    }
    // Updated only now, because the checks above compare against what was shown before. The stream
    // slot reads m_live as well.
    m_live = live;
    m_shownKey = segmentKey;
    _followStream(live);
}

// ---- Commentary ---------------------------------------------------------------------------

void AiTimelineSegment::_applyCommentary(const AiChatTimelineCommentary &commentary, int index)
{
    const QString key = QStringLiteral("commentary-") + QString::number(index);
    setObjectName(key);
    const bool live = m_context.streaming && commentary.isLive;
    // While live, each new piece of text goes to the block already shown. The final update has
    // live off, fails this test and goes through the host's refresh instead.
    if (m_host && live && m_live && m_shownKey == key) {
        if (AiCommentaryBlockWidget *block = commentaryBlock())
            block->setText(commentary.text, true);
        return;
    }
    const auto make = [text = commentary.text, live](QWidget *parent) -> QWidget * {
        return new AiCommentaryBlockWidget(text, live, parent);
    };
    if (m_host) {
        m_host->refresh(key, live, make);
    } else {
        m_host = new AiSealedActivityHostWidget(key, live, make, this);
        // Commentary is added directly, without the side margins the other kinds get from
        // _inset().
        layout()->addWidget(m_host);
    }
    m_live = live;
    m_shownKey = key;
}

// ---- Activities and diagrams -------------------------------------------------------------

void AiTimelineSegment::_applyActivities(const AiChatTimelineActivities &activities)
{
    setObjectName(QStringLiteral("activities"));
    AiActivityFeedInputs inputs;
    inputs.items = activities.items;
    inputs.streaming = m_context.streaming;
    inputs.thinkingOpen = m_context.thinkingOpen;
    inputs.messageId = m_context.messageId;
    inputs.projectRoot = m_context.projectRoot;
    // The feed is made once and then only given new inputs, so the same widget serves the segment
    // throughout.
    if (m_feed) {
        m_feed->setInputs(inputs);
        return;
    }
    // Made without a parent; _inset() gives it one.
    m_feed = new AiActivityFeedWidget(inputs);
    _inset(m_feed);
}

void AiTimelineSegment::_applyMermaid(const AiChatTimelineMermaid &mermaid)
{
    setObjectName(QStringLiteral("mermaid"));
    // An unchanged source keeps the diagram, so context updates during a stream do not build it
    // again.
    if (m_mermaid && m_mermaid->source() == mermaid.source)
        return;
    // The parent is the wrapper from _inset(). Deleting it takes the old diagram along and leaves
    // no empty wrapper in the column; m_mermaid is invalid from here until it is assigned below.
    if (m_mermaid)
        delete m_mermaid->parentWidget();
    AiMermaidDiagramSettings settings;
    settings.maxHeight = 520;
    settings.openInEditor = true;
    m_mermaid = new AiMermaidDiagramWidget(mermaid.source, settings);
    _inset(m_mermaid);
}

} // namespace orvane
