#pragma once

#include "app/ai/model/ai_status_step.h"

#include <QList>
#include <QWidget>

namespace orvane {

class AiStatusStepRowsWidget;
class AiBlockHeaderWidget;

// The agent's to-do card at the top of a reply: a counted title, the last
// active step while folded, and the steps with their marks while open. Its
// open state lives in the view only and starts open.
class AiStatusStepsWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCornerRadius = 10;
    static constexpr int kSpaceBelow = 10;

    AiStatusStepsWidget(const QList<AiStatusStep> &steps, bool streaming, QWidget *parent = nullptr);

    // The same card with other steps; whether it is open stays.
    void setSteps(const QList<AiStatusStep> &steps, bool streaming);

    bool isExpanded() const { return m_expanded; }
    QString titleText() const;
    // Empty while none is shown.
    QString subtitleText() const;
    AiBlockHeaderWidget *header() const { return m_header; }
    AiStatusStepRowsWidget *rows() const { return m_rows; }

    // "To-do · 5", "To-do · 2/5".
    static QString titleFor(const QList<AiStatusStep> &steps);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void toggle();
    void refresh();

    QList<AiStatusStep> m_steps;
    bool m_streaming = false;
    bool m_expanded = true;
    bool m_hiddenWhileEmpty = false;
    AiBlockHeaderWidget *m_header;
    AiStatusStepRowsWidget *m_rows;
};

} // namespace orvane
