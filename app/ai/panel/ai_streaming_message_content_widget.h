#pragma once

#include <QWidget>

namespace orvane {

class ControllerAiAssistant;

// The live row of the selected chat's running turn; redrawn by the stream
// surface, empty while the turn is neither busy nor finishing.
class AiStreamingMessageContentWidget : public QWidget {
    Q_OBJECT
public:
    explicit AiStreamingMessageContentWidget(ControllerAiAssistant &assistant, QWidget *parent = nullptr);
    ~AiStreamingMessageContentWidget() override;

private:
    ControllerAiAssistant &m_assistant;
};

} // namespace orvane
