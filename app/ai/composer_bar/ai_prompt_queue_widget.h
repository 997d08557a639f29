#pragma once

#include "app/ai/composer/ai_prompt_queue_item.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace orvane {

class ControllerAiAssistant;
class OrvaneButton;

// The selected chat's queued prompts, shown with the composer bar. It keeps
// no copy of the queue beyond what it draws: every action goes to the
// controller, and the list redraws when the controller's queue changes.
class AiPromptQueueWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxRowsHeight = 220;

    explicit AiPromptQueueWidget(ControllerAiAssistant &assistant, QWidget *parent = nullptr);
    ~AiPromptQueueWidget() override;

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    // The prompts drawn now, in queue order.
    const QList<AiPromptQueueItem> &shownQueue() const { return m_queue; }
    // How often the rows were rebuilt.
    int rebuildCount() const { return m_rebuilds; }
    QLabel *headerLabel() const { return m_headerLabel; }
    OrvaneButton *clearButton() const { return m_clear; }
    // The row of a prompt, none when it is not drawn.
    QWidget *rowFor(const QString &promptId) const;

private:
    void onAssistantChanged();
    void rebuildRows();
    QWidget *buildRow(const AiPromptQueueItem &item, int position);
    void sendNow(const QString &promptId);

    ControllerAiAssistant &m_assistant;
    QList<AiPromptQueueItem> m_queue;
    std::optional<QString> m_editingId;
    bool m_expanded = true;
    int m_rebuilds = 0;
    QWidget *m_header = nullptr;
    QLabel *m_chevron = nullptr;
    QLabel *m_headerLabel = nullptr;
    OrvaneButton *m_clear = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_rowsHost = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
};

} // namespace orvane
