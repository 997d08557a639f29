/*
 * Builds report and design brief widgets from small data sets and reads back the texts of their
 * labels, found by object name. The short card and the full body get the same report, so what the
 * card leaves out can be seen in the body. Much of the rest is about empty input: parts without
 * content get no label, while a blank title gets a general word instead.
 */
#include "app/ai/blocks/ai_design_brief_widget.h"
#include "app/ai/blocks/ai_report_body_widget.h"
#include "app/ai/blocks/ai_report_widget.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/render_if_asked.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace orvane;

namespace {

// The texts come in the order of the child widgets, so comparing the lists checks the order of the
// labels as well as their words.
QStringList reportCardTexts(QWidget *root, const QString &name)
{
    QStringList texts;
    for (QLabel *label : root->findChildren<QLabel *>(name))
        texts << label->text();
    return texts;
}

// A missing label and an empty one look the same here; a test that has to tell them apart calls
// findChild itself.
QString reportCardText(QWidget *root, const char *name)
{
    auto *label = root->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QString();
}

// Row 2 has no value and row 3 has a note, so three rows or more cover a full row, a bare label
// and a row with all three parts. Values are plain text counted up with the row: row 6 reads 6/5.
AiReport reportWithRows(int rows, int recommendations)
{
    AiReport report;
    report.title = QStringLiteral("Launch review");
    report.score = QStringLiteral("8/10");
    for (int i = 1; i <= rows; ++i)
        report.scoreRows.append({QStringLiteral("Row %1").arg(i), i == 2 ? QString() : QStringLiteral("%1/5").arg(i),
                                 i == 3 ? QStringLiteral("needs work") : QString()});
    for (int i = 1; i <= recommendations; ++i)
        report.recommendations.append(QStringLiteral("Do %1").arg(i));
    return report;
}

} // namespace

TEST(ReportCardsTest, TheCardShowsFourChipsAndTheFullReportEverySixRows)
{
    // Six rows are two more than the card has chips for. The note of row 3 shows in the body but
    // not on its chip.
    const AiReport report = reportWithRows(6, 2);
    AiReportWidget card(report);
    card.resize(300, 200);
    card.show();
    EXPECT_EQ(reportCardTexts(&card, QStringLiteral("chip-text")),
              QStringList({"Row 1 1/5", "Row 2", "Row 3 3/5", "Row 4 4/5"}));
    EXPECT_EQ(reportCardText(&card, "score"), QStringLiteral("8/10"));
    EXPECT_EQ(reportCardText(&card, "recommendations"), QStringLiteral("2 recommendations"));
    test::renderIfAsked(&card, QStringLiteral("report_card"));

    AiReportBodyWidget body(report);
    EXPECT_EQ(reportCardTexts(&body, QStringLiteral("score-row")),
              QStringList({"Row 1  1/5", "Row 2", "Row 3  3/5  \u2014 needs work", "Row 4  4/5", "Row 5  5/5",
                           "Row 6  6/5"}));
    EXPECT_EQ(reportCardTexts(&body, QStringLiteral("heading")), QStringList({"Scorecard", "Recommendations"}));
}

TEST(ReportCardsTest, CountsTitlesAndSectionsFollowTheReport)
{
    EXPECT_EQ(AiReportWidget::_recommendationCountText(1), QStringLiteral("1 recommendation"));
    EXPECT_EQ(AiReportWidget::_recommendationCountText(2), QStringLiteral("2 recommendations"));
    // A count of zero gives an empty text, not "0 recommendations".
    EXPECT_EQ(AiReportWidget::_recommendationCountText(0), QString());

    // Only a title: the header, nothing else.
    AiReport titled;
    titled.title = QStringLiteral("Only a title");
    AiReportWidget onlyTitle(titled);
    EXPECT_EQ(onlyTitle.findChildren<QLabel *>(QStringLiteral("chip-text")).size(), 0);
    // Looked up directly because these labels must not exist at all, not merely be empty.
    for (const char *absent : {"verdict", "summary", "recommendations", "score"})
        EXPECT_EQ(onlyTitle.findChild<QLabel *>(QString::fromLatin1(absent)), nullptr) << absent;

    AiReport blank;
    blank.title = QStringLiteral("   ");
    blank.verdict = QStringLiteral("Ready to ship");
    blank.findings = {QStringLiteral("Fast")};
    // One section of each kind: items without a title go under the heading "Section", a title
    // without items is dropped, and a complete section keeps its own heading.
    blank.sections = {AiReportSection{QString(), {QStringLiteral("one")}},
                      AiReportSection{QStringLiteral("Empty"), {}},
                      AiReportSection{QStringLiteral("Risks"), {QStringLiteral("two")}}};
    EXPECT_EQ(blank.displayTitle(), QStringLiteral("Report"));
    AiReportBodyWidget body(blank);
    EXPECT_EQ(reportCardTexts(&body, QStringLiteral("heading")),
              QStringList({"Verdict", "Findings", "Section", "Risks"}));

    // An empty report gets no labels at all, so the word "Report" does not appear as a title over
    // nothing.
    AiReportWidget empty{AiReport()};
    EXPECT_EQ(empty.findChildren<QLabel *>().size(), 0);
}

TEST(ReportCardsTest, ABriefIsDrawnInItsFixedKeyOrder)
{
    AiDesignBrief brief;
    // The entries are given out of order on purpose: motion, mood_board, goal, layout come out as
    // goal, layout, motion, mood_board.
    brief.entries = {{QStringLiteral("motion"), QStringLiteral("Calm")},
                     {QStringLiteral("mood_board"), QStringLiteral("Pastel")},
                     {QStringLiteral("goal"), QStringLiteral("Sell <b>tea</b>")},
                     {QStringLiteral("layout"), QStringLiteral("Grid")}};
    AiDesignBriefWidget list(brief);
    QStringList keys;
    for (QLabel *key : list.findChildren<QLabel *>(QStringLiteral("key")))
        keys << key->text();
    EXPECT_EQ(keys, QStringList({"\u2022 goal: ", "\u2022 layout: ", "\u2022 motion: ", "\u2022 mood_board: "}));
    auto *goal = list.findChild<QWidget *>(QStringLiteral("brief-goal"))->findChild<QLabel *>(QStringLiteral("value"));
    EXPECT_EQ(goal->text(), QStringLiteral("Sell <b>tea</b>"));
    // With automatic detection a label would take the tags for markup and draw bold text; as plain
    // text they stay readable as characters.
    EXPECT_EQ(goal->textFormat(), Qt::PlainText);
}
