#pragma once

#include "app/ai/model/ai_activity_item.h"

#include <QColor>
#include <QList>
#include <QWidget>

class QLabel;

namespace orvane {

class OrvaneParagraph;

// The subagent tasks of one explore run, a row each.
class AiCursorTaskGroupWidget : public QWidget {
    Q_OBJECT
public:
    AiCursorTaskGroupWidget(const QList<AiExploreActivity> &tasks, bool streaming, bool live,
                            QWidget *parent = nullptr);

    // What one task's row is made of, derived from its fields.
    struct TaskFacts {
        QString title;
        QString status;
        QString detail;
        QString modelLabel;
        bool working = false;
        QColor accent;
    };
    static TaskFacts _taskFacts(const AiExploreActivity &task);
    // Some task is running: its status is "running", "in_progress" or none.
    static bool _hasRunning(const QList<AiExploreActivity> &tasks);

    // The widgets of one drawn row.
    struct RowView {
        QWidget *row = nullptr;
        QWidget *glyph = nullptr;
        OrvaneParagraph *title = nullptr;
        QLabel *model = nullptr;
        OrvaneParagraph *detail = nullptr;
        // The shimmer around the detail while the task works; none otherwise.
        QWidget *detailShimmer = nullptr;
    };
    const QList<RowView> &rows() const { return m_rows; }
    // The colour the glyph of a row paints with (at 90 % opacity).
    static QColor glyphColor(const RowView &row);
    // "Waiting for subagent" while streaming, live and a task runs; else none.
    QLabel *waitingNotice() const { return m_waitingNotice; }

private:
    QList<RowView> m_rows;
    QLabel *m_waitingNotice = nullptr;
};

} // namespace orvane
