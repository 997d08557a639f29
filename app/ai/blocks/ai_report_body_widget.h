#pragma once

#include "app/ai/model/ai_report.h"

#include <QWidget>

namespace orvane {

// The whole report, as the full-report dialog shows it: verdict, summary,
// scorecard, findings, the named sections with lines and recommendations,
// each block only when it has content.
class AiReportBodyWidget : public QWidget {
    Q_OBJECT
public:
    explicit AiReportBodyWidget(const AiReport &report, QWidget *parent = nullptr);

    // One scorecard line: the label, "  " and the score when there is one,
    // "  — " and the note when there is one.
    static QString _scorecardLine(const AiReportScoreRow &row);
};

} // namespace orvane
