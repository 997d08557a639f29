#pragma once

#include "app/ai/model/ai_turn_plan.h"

#include <QWidget>

#include <optional>

namespace orvane {

class AiAssistantMessageBody;
class AiAssistantMessageShell;
class AiMessageBlockFactory;
class ControllerAiAssistant;
class MessageModel;

// The live row of the selected chat's running turn; redrawn by the stream
// surface, empty while the turn is neither busy nor finishing.
class AiStreamingMessageContentWidget : public QWidget {
    Q_OBJECT
public:
    explicit AiStreamingMessageContentWidget(ControllerAiAssistant &assistant, QWidget *parent = nullptr);
    AiStreamingMessageContentWidget(ControllerAiAssistant &assistant, AiMessageBlockFactory &factory,
                                    QWidget *parent = nullptr);
    ~AiStreamingMessageContentWidget() override;

    // The one message the live row is drawn as: id "streaming", no content.
    static const MessageModel &_streamingPlaceholderMessage();

    // None while the row is empty.
    AiAssistantMessageBody *body() const;

private:
    struct Watched {
        qint64 transcriptRevision = 0;
        bool busy = false;
        bool finishing = false;
        std::optional<AiTurnPlan> plan;
        bool operator==(const Watched &other) const;
    };

    Watched _watch() const;
    void _onControllerChanged();
    void _rebuild();

    ControllerAiAssistant &m_assistant;
    AiMessageBlockFactory &m_factory;
    Watched m_watched;
    AiAssistantMessageShell *m_shell = nullptr;
};

} // namespace orvane
