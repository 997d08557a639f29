#pragma once

#include "app/ai/blocks/ai_step_icon_painter.h"
#include "app/ai/model/ai_activity_item.h"

#include <QWidget>

namespace orvane {

class OrvaneBusyMark;
class AiMeasuredLabel;

// One status entry of an activity feed: a mark and the label, bright while
// the status is active.
class AiStatusLineWidget : public QWidget {
    Q_OBJECT
public:
    AiStatusLineWidget(const AiStatusActivity &status, bool streaming, QWidget *parent = nullptr);

    void setStatus(const AiStatusActivity &status, bool streaming);

    QString labelText() const;
    AiStepIconKind iconKind() const { return m_icon; }
    OrvaneBusyMark *busyMark() const { return m_busy; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AiStatusActivity m_status;
    bool m_streaming = false;
    AiStepIconKind m_icon = AiStepIconKind::statusIdle;
    QWidget *m_iconBox;
    OrvaneBusyMark *m_busy = nullptr;
    AiMeasuredLabel *m_label;
};

} // namespace orvane
