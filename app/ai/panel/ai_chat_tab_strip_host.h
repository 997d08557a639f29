#pragma once

#include <QString>
#include <QWidget>

#include <cstddef>
#include <optional>
#include <utility>

namespace orvane {

class AiChatTabStrip;
class ControllerAiAssistant;

// Connects the tab strip to the assistant: the strip gets new entries only
// when the assistant's tab watch key changes, and its taps become the
// assistant's select, close, rename and reorder.
class AiChatTabStripHost : public QWidget {
    Q_OBJECT
public:
    explicit AiChatTabStripHost(ControllerAiAssistant &assistant, QWidget *parent = nullptr);

    AiChatTabStrip *strip() const { return m_strip; }

private:
    void onAssistantChanged();

    ControllerAiAssistant *m_assistant;
    AiChatTabStrip *m_strip;
    std::pair<std::size_t, std::optional<QString>> m_seenKey;
};

} // namespace orvane
