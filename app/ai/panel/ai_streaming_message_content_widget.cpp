/*
 * Shows the reply being written while the selected chat's turn is busy or finishing, and removes
 * it when neither holds. Two signals drive it: the controller's, which passes only if a watched
 * value changed, and the stream surface's, which redraws without a test. _rebuild joins the turn
 * record, the stream display and the phase label into one set of inputs for the body inside
 * m_shell. That body is reused from refresh to refresh.
 */
#include "app/ai/panel/ai_streaming_message_content_widget.h"

#include "app/ai/activity/ai_cursor_turn_phase_helper.h"
#include "app/ai/blocks/ai_message_block_factory.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/ai/controller/ai_surface_notifier.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/ai/panel/ai_assistant_message_body.h"
#include "app/ai/panel/ai_assistant_message_shell.h"
#include "app/remote/message_model.h"

#include <QVBoxLayout>

namespace orvane {

bool AiStreamingMessageContentWidget::Watched::operator==(const Watched &other) const
{
    return transcriptRevision == other.transcriptRevision && busy == other.busy && finishing == other.finishing
           && plan == other.plan;
}

AiStreamingMessageContentWidget::AiStreamingMessageContentWidget(ControllerAiAssistant &assistant, QWidget *parent)
    : AiStreamingMessageContentWidget(assistant, AiMessageBlockFactory::standard(), parent)
{
}

AiStreamingMessageContentWidget::AiStreamingMessageContentWidget(ControllerAiAssistant &assistant,
                                                                 AiMessageBlockFactory &factory, QWidget *parent)
    : QWidget(parent), m_assistant(assistant), m_factory(factory)
{
    setObjectName(QStringLiteral("streaming-message"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Must come before the _rebuild below, which reads busy, finishing and plan from m_watched and
    // not from the controller. Stream refreshes use the same stored values, so these three change
    // when the controller signals.
    m_watched = _watch();
    connect(&m_assistant, &ChangeNotifier::changed, this, [this] { _onControllerChanged(); });
    // Each refresh of the live reply redraws this row alone.
    connect(&m_assistant.streamSurface(), &ChangeNotifier::changed, this, [this] { _rebuild(); });
    _rebuild();
}

AiStreamingMessageContentWidget::~AiStreamingMessageContentWidget() = default;

const MessageModel &AiStreamingMessageContentWidget::_streamingPlaceholderMessage()
{
    static const MessageModel message = [] {
        MessageModel made;
        made.uid = QStringLiteral("streaming");
        made.role = MessageRole::assistant;
        made.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(0);
        return made;
    }();
    return message;
}

// Null while no turn is shown, and also if the shell holds some other kind of widget.
AiAssistantMessageBody *AiStreamingMessageContentWidget::body() const
{
    return m_shell ? qobject_cast<AiAssistantMessageBody *>(m_shell->child()) : nullptr;
}

AiStreamingMessageContentWidget::Watched AiStreamingMessageContentWidget::_watch() const
{
    Watched watched;
    watched.transcriptRevision = m_assistant.transcript()._transcriptRevision;
    watched.busy = m_assistant.isSelectedChatTurnBusy();
    watched.finishing = m_assistant.isSelectedChatTurnFinishing();
    watched.plan = m_assistant.activeTurnPlan();
    return watched;
}

// The new values are stored before the rebuild, which reads them. Controller signals about
// anything else end at the comparison.
void AiStreamingMessageContentWidget::_onControllerChanged()
{
    Watched watched = _watch();
    if (watched == m_watched)
        return;
    m_watched = std::move(watched);
    _rebuild();
}

void AiStreamingMessageContentWidget::_rebuild()
{
    if (!m_watched.busy && !m_watched.finishing) {
        if (m_shell) {
            // The next turn starts from a fresh body.
            delete m_shell;
            m_shell = nullptr;
            updateGeometry();
        }
        return;
    }
    const AiActiveTurnSession &turn = m_assistant.core()._uiTurn().record();
    const std::optional<ParsedAiChatDisplay> &live = m_assistant.streamDisplay().streamDisplay();
    // This is a copy, so the changes made for an internal phase below do not reach the shared
    // stream display. Before the first display arrives an empty record stands in, and the row can
    // already show its phase.
    ParsedAiChatDisplay record = live ? *live : ParsedAiChatDisplay::empty(true);
    // The stream display's own label comes first; the record's label is used only when that one is
    // not set.
    const QString phaseLabel = AiCursorTurnPhaseHelper::displayPhaseLabel(
        m_assistant.streamDisplay().streamingStatusLabel().value_or(record.streamingStatusLabel));
    const bool internalPhase = turn.cursorOrchestrationDisplayActive
                               || AiCursorTurnPhaseHelper::isInternalPhaseLabel(turn.cachedStreamingStatusLabel);
    // In an internal phase the summary text is dropped and the phase label shown in its place.
    // Either sign is enough: the turn's orchestration flag, or a cached label that the helper
    // counts as internal.
    if (internalPhase) {
        record.streamingStatusLabel = phaseLabel;
        record.summaryText.clear();
        record.isStreaming = true;
    }
    AiAssistantMessageBodyInputs inputs;
    inputs.message = _streamingPlaceholderMessage();
    // The record is moved into a shared constant object here, so later changes to it would not
    // reach the body.
    inputs.display = std::make_shared<const ParsedAiChatDisplay>(std::move(record));
    inputs.isStreaming = true;
    inputs.streamStartedAt = turn.streamStartedAt;
    inputs.excludedFromContext = false;
    inputs.turnPlan = m_watched.plan;
    inputs.streamingLabelOverride = phaseLabel;
    inputs.showCompletedActions = true;
    inputs.waitingForQuestionAnswer = false;
    inputs.projectRoot = m_assistant.environment().ide().projectRoot();
    inputs.assistant = &m_assistant;
    if (m_shell) {
        if (auto *body = qobject_cast<AiAssistantMessageBody *>(m_shell->child())) {
            // New inputs go into the existing body, so its widgets are not created again for each
            // refresh of the stream. The code below runs for the first refresh of a turn, or if
            // the shell has no such body.
            body->setInputs(std::move(inputs));
            return;
        }
    }
    // Deleting null does nothing, so this line needs no test on the first refresh.
    delete m_shell;
    m_shell = new AiAssistantMessageShell(new AiAssistantMessageBody(std::move(inputs), m_factory), false, this);
    layout()->addWidget(m_shell);
    // The row has a new size once the shell is in it, and the layout around it has to ask again.
    updateGeometry();
}

} // namespace orvane
