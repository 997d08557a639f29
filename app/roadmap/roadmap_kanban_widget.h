#pragma once

#include "app/roadmap/roadmap_item_model.h"

#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;

namespace orvane {

class ControllerRoadmap;

// The four status columns of one item type. Columns share the width (at
// least 200 each, 12 apart; narrower boards scroll sideways); for staff each
// column takes a dragged card of another status.
class RoadmapKanbanWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr double kGap = 12;
    static constexpr double kMinColumnWidth = 200;

    struct Actions {
        std::function<void(const RoadmapItemModel &)> open;
        std::function<void(const RoadmapItemModel &)> vote;
        // Staff only: the item and the column's status.
        std::function<void(const RoadmapItemModel &, RoadmapItemStatus)> changeStatus;
    };

    RoadmapKanbanWidget(const ControllerRoadmap &controller, RoadmapItemType type, std::optional<QString> viewerUid,
                        Actions actions, QWidget *parent = nullptr);

    // The width of one column on a board of `available` width.
    static double columnWidth(double available);
    QScrollArea *scrollArea() const { return m_scroll; }
    QWidget *row() const { return m_row; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutColumns();

    QScrollArea *m_scroll;
    QWidget *m_row;
    QList<QWidget *> m_columns;
};

} // namespace orvane
