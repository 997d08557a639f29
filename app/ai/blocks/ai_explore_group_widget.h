#pragma once

#include "app/ai/model/ai_activity_item.h"

#include <QList>
#include <QString>
#include <QWidget>

namespace orvane {

// A collapsible group of the agent's explore actions with a counted header.
class AiExploreGroupWidget : public QWidget {
    Q_OBJECT
public:
    AiExploreGroupWidget(const QList<AiExploreActivity> &explores, bool live, const QString &messageId,
                         const QString &blockId, QWidget *parent = nullptr);

    // 28 collapsed; 28 + n * 36 + (n - 1) + 2 expanded with n > 0 lines.
    static double estimatedExtent(int lineCount, bool expanded);
};

} // namespace orvane
