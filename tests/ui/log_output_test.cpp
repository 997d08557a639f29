/*
 * Checks how log text becomes coloured lines, from single functions up to the finished view. The
 * classifier tests give whole lines and expect a kind, which in turn selects a gutter colour. The
 * ANSI tests turn escape sequences into styled runs, or apply one sequence to a style, and require
 * that no escape character is left in the text. The view test then combines these steps: it splits
 * output into sections, labels each line with its kind and shows markup literally.
 */
#include "app/ui/ide_log_line_classifier.h"
#include "app/ui/ide_log_output_view.h"
#include "app/ui/ide_terminal_ansi_helper.h"
#include "app/ui/orvane_colors.h"
#include "tests/ui/ui_test_helpers.h"

#include <QLabel>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString esc = QString(QChar(0x1B));

// The base has a partly transparent colour and weight 400, so a return to it can be told from the
// opaque colours and the weight of 600 that sequences set.
TextStyleSpec baseStyle()
{
    TextStyleSpec base;
    base.weight = 400;
    base.color = QColor::fromRgba(0xCCD5D2D0);
    return base;
}

QString joinedText(const QList<IdeStyledRun> &runs)
{
    QString out;
    for (const IdeStyledRun &run : runs)
        out += run.text;
    return out;
}

} // namespace

TEST(LogLineClassifierTest, KindsOfLines)
{
    using K = IdeLogLineKind;
    struct Case {
        QString line;
        K kind;
    };
    // The cases fix which rule wins. A readable exit code decides before any words, so code 0 is a
    // success although the line says "failed", and any other code, -1 included, is an error. Among
    // words, error beats warning. Case does not matter, colour sequences do not hide a word, and a
    // count such as "3 errors:" is not taken for an error.
    const Case cases[] = {
        {QStringLiteral("   "), K::normal},
        {QStringLiteral("Process EXITED WITH CODE 0 (tests failed earlier)"), K::success},
        {QStringLiteral("exit code: 1"), K::error},
        {QStringLiteral("Exited with code -1"), K::error},
        // Digits that do not fit an integer fall through to the words.
        {QStringLiteral("exit code 99999999999999999999 build succeeded"), K::success},
        {QStringLiteral("lib/main.dart: error: warning: both"), K::error},
        {QStringLiteral("Found 3 errors: see above"), K::normal},
        {esc + QStringLiteral("[31merror:") + esc + QStringLiteral("[0m missing file"), K::error},
        {QStringLiteral("WARNING: something is deprecated"), K::warning},
        {QStringLiteral("[✓] Flutter"), K::success},
        {QStringLiteral("Preview running at http://localhost"), K::success},
        {QStringLiteral("Compiling lib/main.dart"), K::normal},
        {QStringLiteral("bash: foo: command not found"), K::error},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // Compared as integers so that a failure prints plain numbers for the enum values.
        EXPECT_EQ(int(IdeLogLineClassifier::classify(c.line)), int(c.kind));
    }
    // Normal lines have a fully transparent gutter; the other kinds each have their own opacity.
    EXPECT_EQ(IdeLogLineClassifier::gutterColor(K::normal).alpha(), 0);
    EXPECT_EQ(IdeLogLineClassifier::gutterColor(K::error).rgba(), withAlpha(0xFFEF4444, 0.9));
    EXPECT_EQ(IdeLogLineClassifier::gutterColor(K::warning).rgba(), withAlpha(0xFFF7951F, 0.85));
    EXPECT_EQ(IdeLogLineClassifier::gutterColor(K::success).rgba(), withAlpha(0xFF3FB950, 0.75));
}

TEST(TerminalAnsiHelperTest, ColourAndWeightSequences)
{
    const TextStyleSpec base = baseStyle();
    const auto runs = IdeTerminalAnsiHelper::toTextSpan(esc + QStringLiteral("[1;31mFAIL") + esc +
                                                            QStringLiteral("[m rest"),
                                                        base);
    // Two runs, not three: the line opens with a sequence, and the empty text before it makes no
    // run. The second sequence has no parameters and acts as a reset, which is why " rest" is back
    // at weight 400 in the base colour.
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0].text, QStringLiteral("FAIL"));
    EXPECT_EQ(runs[0].style.weight, 600);
    EXPECT_EQ(runs[0].style.color->rgba(), 0xFFEF4444u);
    EXPECT_EQ(runs[1].text, QStringLiteral(" rest"));
    EXPECT_EQ(runs[1].style.weight, 400);
    EXPECT_EQ(runs[1].style.color->rgba(), 0xCCD5D2D0u);

    struct SgrCase {
        const char *params;
        QRgb color;
        int weight;
    };
    // The starting style differs from the base in both colour and weight, so the outcomes can be
    // told apart: a reset changes both, an ignored code neither, and "22" only the weight.
    TextStyleSpec green = base;
    green.color = QColor::fromRgba(0xFF3FB950);
    green.weight = 600;
    // Codes apply from left to right: "0;34" first resets to weight 400, then sets the colour.
    // Code 90 keeps the base's red, green and blue at a lower alpha, 0x99 instead of 0xCC. Code 39
    // leaves the green in place.
    const SgrCase sgr[] = {
        {"38:5:196", 0xCCD5D2D0, 400}, // one piece that is no number: a reset
        {"38;5;196", 0xFF3FB950, 600}, // unknown codes change nothing
        {"22", 0xFF3FB950, 400},
        {"90", 0x99D5D2D0, 600},
        {"0;34", 0xFFFBB03A, 400},
        {"39;49;4", 0xFF3FB950, 600},
    };
    for (const SgrCase &c : sgr) {
        SCOPED_TRACE(c.params);
        const TextStyleSpec out = IdeTerminalAnsiHelper::applySgr(
            green, base, esc + QLatin1Char('[') + QString::fromLatin1(c.params) + QLatin1Char('m'));
        EXPECT_EQ(out.color->rgba(), c.color);
        EXPECT_EQ(out.weight, c.weight);
    }
    // A sequence other than colour and weight changes nothing.
    EXPECT_EQ(IdeTerminalAnsiHelper::applySgr(green, base, esc + QStringLiteral("[2K")).color->rgba(), 0xFF3FB950u);
}

TEST(TerminalAnsiHelperTest, EscapesNeverShowRaw)
{
    const TextStyleSpec base = baseStyle();
    struct Case {
        QString line;
        QString shown;
    };
    // For a lone escape only the escape character goes: the space before it and the one after it
    // both stay, which gives the two spaces in "lone  escape".
    const Case cases[] = {
        {QStringLiteral("plain line"), QStringLiteral("plain line")},
        {esc + QStringLiteral("[2K") + esc + QStringLiteral("[1Gdone"), QStringLiteral("done")},
        // Only sequences: an empty line, not the raw escapes.
        {esc + QStringLiteral("[0m") + esc + QStringLiteral("[2K"), QString()},
        // Cut off or foreign sequences are dropped.
        {QStringLiteral("half ") + esc + QStringLiteral("[31"), QStringLiteral("half ")},
        {QStringLiteral("lone ") + esc + QStringLiteral(" escape"), QStringLiteral("lone  escape")},
        {esc + QStringLiteral("]0;title") + QChar(0x07) + QStringLiteral("text"), QStringLiteral("text")},
        // One carriage return of a CRLF line end is dropped.
        {QStringLiteral("crlf\r"), QStringLiteral("crlf")},
        {esc + QStringLiteral("[32mok\r"), QStringLiteral("ok")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const auto runs = IdeTerminalAnsiHelper::toTextSpan(c.line, base);
        // Even a line made only of sequences yields a run, with empty text, so a caller can count
        // on at least one.
        ASSERT_FALSE(runs.isEmpty());
        EXPECT_EQ(joinedText(runs), c.shown);
        EXPECT_FALSE(joinedText(runs).contains(QChar(0x1B)));
    }
}

TEST(LogOutputViewTest, SectionsAndEmptyText)
{
    // Lines that are empty or hold only spaces separate sections. Three of them in a row between
    // "b" and "c" make one break, and those at either end add no empty section.
    EXPECT_EQ(IdeLogOutputView::splitSections({"", "a", "b", "", " ", "", "c", ""}),
              (QList<QStringList>{{"a", "b"}, {"c"}}));
    EXPECT_TRUE(IdeLogOutputView::splitSections({"", "  "}).isEmpty());

    IdeLogOutputView blank(QStringLiteral("  \n \n"), QStringLiteral("No output yet."));
    ASSERT_TRUE(blank.isShowingEmptyText());
    EXPECT_EQ(blank.emptyLabel()->text(), QStringLiteral("No output yet."));
    EXPECT_EQ(blank.emptyLabel()->palette().color(QPalette::WindowText).rgba(), 0x99D5D2D0u);

    // Leading and trailing blank lines vanish and the three in the middle make one break, leaving
    // sections of two lines and one line: three labels with a single divider between the sections.
    IdeLogOutputView view(QStringLiteral("\n\nstep one\nerror: broke\n\n\n\nstep <b>two</b>\n\n"),
                          QStringLiteral("Running…"));
    showAndActivate(&view);
    EXPECT_FALSE(view.isShowingEmptyText());
    EXPECT_EQ(view.sectionCount(), 2);
    EXPECT_EQ(view.dividerCount(), 1);
    ASSERT_EQ(view.lineLabels().size(), 3);
    EXPECT_EQ(view.lineKinds(), (QList<IdeLogLineKind>{IdeLogLineKind::normal, IdeLogLineKind::error,
                                                        IdeLogLineKind::normal}));
    // Markup in the output shows as typed.
    QTextDocument doc;
    // The label holds rich text, so its text is read back as HTML. Had the tags not been escaped,
    // they would be taken as markup and the plain text would be "step two".
    doc.setHtml(view.lineLabels()[2]->text());
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("step <b>two</b>"));
    EXPECT_EQ(IdeLogOutputView::monoStyle(&view).family, QStringLiteral("monospace"));
    // The text of an error line has an opacity of 0.95, not the 0.9 of its gutter.
    EXPECT_EQ(IdeLogOutputView::lineStyle(IdeLogOutputView::monoStyle(&view), IdeLogLineKind::error).color->rgba(),
              withAlpha(0xFFEF4444, 0.95));
    renderIfAsked(&view, QStringLiteral("log_output"));
}
