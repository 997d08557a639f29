/*
 * Lays a report out as a column of headed blocks in a fixed order: verdict, summary, scorecard,
 * findings, the report's own sections, recommendations. A part with nothing in it is left out
 * together with its heading, so a sparse report shows no empty blocks. The constructor does all
 * the building from the report it is given, and nothing here updates the labels afterwards.
 */
#include "app/ai/blocks/ai_report_body_widget.h"

#include "app/ai/blocks/ai_block_chrome.h"

#include "app/ui/orvane_colors.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvane {
namespace {

// A block: its small bold muted heading, 6 of space, the lines, 14 after.
void reportBodyBlock(QVBoxLayout *column, QWidget *parent, const QString &heading, const QList<QWidget *> &content)
{
    QLabel *title = AiBlockChrome::plainLabel(heading, OrvaneColors::mutedText, parent, QFont::Bold, -1);
    title->setObjectName(QStringLiteral("heading"));
    column->addWidget(title);
    column->addSpacing(6);
    for (QWidget *line : content)
        column->addWidget(line);
    column->addSpacing(14);
}

QList<QWidget *> reportBodyBullets(const QStringList &items, QWidget *parent)
{
    QList<QWidget *> lines;
    for (const QString &item : items)
        lines.append(AiBlockChrome::plainLabel(QStringLiteral("\u2022 ") + item, OrvaneColors::text, parent));
    return lines;
}

} // namespace

// The score and the note are each added only when not blank: "Speed", "8/10" and "fast" give
// "Speed  8/10  — fast", and without a score "Speed  — fast".
QString AiReportBodyWidget::_scorecardLine(const AiReportScoreRow &row)
{
    QString line = row.label;
    if (!row.score.trimmed().isEmpty())
        line += QStringLiteral("  ") + row.score;
    if (!row.note.trimmed().isEmpty())
        line += QStringLiteral("  \u2014 ") + row.note;
    return line;
}

AiReportBodyWidget::AiReportBodyWidget(const AiReport &report, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AiReportBodyWidget"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!report.verdict.trimmed().isEmpty())
        reportBodyBlock(column, this, QStringLiteral("Verdict"), {AiBlockChrome::plainLabel(report.verdict, OrvaneColors::text, this)});
    if (!report.summary.trimmed().isEmpty())
        reportBodyBlock(column, this, QStringLiteral("Summary"), {AiBlockChrome::plainLabel(report.summary, OrvaneColors::text, this)});
    if (!report.scoreRows.isEmpty()) {
        QList<QWidget *> rows;
        for (const AiReportScoreRow &row : report.scoreRows) {
            QLabel *line = AiBlockChrome::plainLabel(_scorecardLine(row), OrvaneColors::text, this);
            line->setObjectName(QStringLiteral("score-row"));
            rows.append(line);
        }
        reportBodyBlock(column, this, QStringLiteral("Scorecard"), rows);
    }
    if (!report.findings.isEmpty())
        reportBodyBlock(column, this, QStringLiteral("Findings"), reportBodyBullets(report.findings, this));
    for (const AiReportSection &section : report.sections) {
        // A section is dropped when it has no lines, whatever its name; one with lines but a blank
        // name is headed "Section".
        if (section.lines.isEmpty())
            continue;
        const QString name = section.name.trimmed().isEmpty() ? QStringLiteral("Section") : section.name;
        reportBodyBlock(column, this, name, reportBodyBullets(section.lines, this));
    }
    if (!report.recommendations.isEmpty())
        reportBodyBlock(column, this, QStringLiteral("Recommendations"),
                        reportBodyBullets(report.recommendations, this));
    // Takes up spare height, so the blocks stay together at the top when the widget is taller than
    // its content.
    column->addStretch(1);
}

} // namespace orvane
