#pragma once

#include "app/ai/model/ai_report.h"

#include <qcoro/qcorotask.h>

#include <QFrame>

namespace orvane {

// The compact card of a reply's report: title, score, verdict, summary, the
// first four score rows as chips and the number of recommendations, with an
// "Open" link to the whole report in a dialog. An empty report draws nothing.
class AiReportWidget : public QFrame {
    Q_OBJECT
public:
    explicit AiReportWidget(const AiReport &report, QWidget *parent = nullptr);

    // The chip text of a score row: its label, then its score when it has one.
    static QString _scoreChipText(const AiReportScoreRow &row);
    // "<n> recommendation(s)"; empty without any.
    static QString _recommendationCountText(qsizetype count);

    QCoro::Task<void> _openFullReport();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AiReport m_report;
};

} // namespace orvane
