#pragma once

#include "app/roadmap/roadmap_kanban_widget.h"

#include <QWidget>

namespace orvane {

// The board of one item type: its counts, the kanban and the viewer's own
// submissions.
class RoadmapTypeBoardTab : public QWidget {
    Q_OBJECT
public:
    RoadmapTypeBoardTab(const ControllerRoadmap &controller, RoadmapItemType type, std::optional<QString> viewerUid,
                        RoadmapKanbanWidget::Actions actions, QWidget *parent = nullptr);

    static QString openLine(int open);

    RoadmapKanbanWidget *kanban() const { return m_kanban; }

private:
    RoadmapKanbanWidget *m_kanban;
};

} // namespace orvane
