#pragma once

#include "app/ai/composer/ai_prompt_queue_item.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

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

    ControllerAiAssistant &assistant() const { return m_assistant; }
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

    // A row dragged from `from` and dropped at `dropIndex`, counted as Qt
    // counts drop places (before the dragged row is taken out): the position
    // the row has after the move.
    static int finalPositionForDrop(int from, int dropIndex);
    // Drops the dragged row: the controller moves the prompt.
    void dropRow(int from, int dropIndex);
    // The drop place under a point of the rows' host (0..row count).
    int dropIndexAt(int y) const;
    QWidget *rowsHost() const { return m_rowsHost; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onAssistantChanged();
    void rebuildRows();
    QWidget *buildRow(const AiPromptQueueItem &item, int position);
    void sendNow(const QString &promptId);

    ControllerAiAssistant &m_assistant;
    QList<AiPromptQueueItem> m_queue;
    std::optional<QString> m_editingId;
    bool m_expanded = true;
    // A drop waiting for the drag to end: dragged position and drop place.
    std::optional<std::pair<int, int>> m_pendingDrop;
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
