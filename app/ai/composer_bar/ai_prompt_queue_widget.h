#pragma once

#include <QWidget>

namespace orvane {

class ControllerAiAssistant;

// The selected chat's queued prompts, shown with the composer bar.
class AiPromptQueueWidget : public QWidget {
    Q_OBJECT
public:
    explicit AiPromptQueueWidget(ControllerAiAssistant &assistant, QWidget *parent = nullptr);
    ~AiPromptQueueWidget() override;

private:
    ControllerAiAssistant &m_assistant;
};

} // namespace orvane
