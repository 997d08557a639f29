#pragma once

#include "app/ai/model/ai_activity_item.h"

#include <QList>
#include <QWidget>

namespace orvane {

// The subagent tasks of one explore run, a row each.
class AiCursorTaskGroupWidget : public QWidget {
    Q_OBJECT
public:
    AiCursorTaskGroupWidget(const QList<AiExploreActivity> &tasks, bool streaming, bool live,
                            QWidget *parent = nullptr);
};

} // namespace orvane
