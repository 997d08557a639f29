/*
 * Declares the summary card and the ready-made dollar amounts it displays.
 */
#pragma once

#include <QString>
#include <QWidget>

namespace orvane {

// A sales team's totals for one period.
class SalesTeamSummaryPanel : public QWidget {
    Q_OBJECT
public:
    // SalesTeamView fills this by position. All the fields are doubles, so reordering them still
    // compiles but puts amounts under the wrong labels.
    struct Amounts {
        double youEarnUsd = 0.0;
        double portfolioUsd = 0.0;
        double overrideUsd = 0.0;
        double repsEarnUsd = 0.0;
        double qualifyingSpendUsd = 0.0;
        double combinedUsd = 0.0;
    };

    SalesTeamSummaryPanel(const QString &label, const Amounts &amounts, QWidget *parent = nullptr);
};

} // namespace orvane
