#pragma once

#include "app/ai/model/ai_report.h"

#include <QWidget>

namespace orvane {

// A design brief as a plain bullet list, in the brief's fixed key order.
// Without entries it draws nothing.
class AiDesignBriefWidget : public QWidget {
    Q_OBJECT
public:
    explicit AiDesignBriefWidget(const AiDesignBrief &brief, QWidget *parent = nullptr);
};

} // namespace orvane
