#pragma once

#include "app/ai/model/ai_activity_item.h"

#include <QString>
#include <QWidget>

namespace orvane {

// One shell command of the agent: what ran, how long, how it ended, and
// when opened its commands and output.
class AiCommandBlockWidget : public QWidget {
    Q_OBJECT
public:
    AiCommandBlockWidget(const AiCommandActivity &activity, bool live, const QString &messageId,
                         const QString &blockId, QWidget *parent = nullptr);
};

} // namespace orvane
