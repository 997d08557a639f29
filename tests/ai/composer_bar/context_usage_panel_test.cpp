/*
 * Checks how the context usage panel turns a report into header figures, notes, rows and a
 * segmented bar. Each test builds a report from nine token counts, a window size and a number of
 * dropped messages, gives it to a panel and reads the labels or cells back. Only the hover test
 * shows the panel; it steps a fake clock, so the tooltip delay is checked to the millisecond
 * without real waiting.
 */
#include "app/ai/composer_bar/ai_context_segmented_bar.h"
#include "app/ai/composer_bar/ai_context_usage_panel.h"
#include "app/ui/orvane_colors.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/fake_clock.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

using namespace orvane;

namespace {

// Tokens by segment: system, toolDefinitions, rules, skills, mcp, subagents,
// summarized, conversation, draft.
AiContextUsageReport contextPanelReport(std::array<qint64, 9> tokens, qint64 window, qint64 dropped = 0)
{
    return AiContextUsageReport::fromSegmentTokens(tokens, window, dropped);
}

// Returns the notes in child order. The estimator note is expected first, and the notes that
// depend on the report follow it.
QStringList contextPanelNoteTexts(const AiContextUsagePanel &panel)
{
    QStringList texts;
    for (QLabel *label : panel.findChildren<QLabel *>(QStringLiteral("context-usage-note")))
        texts << label->text();
    return texts;
}

} // namespace

TEST(ContextUsagePanelTest, HeaderFiguresUseTheCompactForms)
{
    struct Case {
        qint64 used;
        qint64 window;
        const char *tokens;
        const char *percent;
    };
    // Counts keep one decimal only where it says something: 1234 gives 1.2K, but 1000 gives 1K and
    // 123456 gives 123K. The percentage is rounded to the nearest whole: 123456 of 200000 is 61.7
    // and reads 62, 1234 is 0.6 and reads 1, 999 is just under 0.5 and reads 0.
    const Case cases[] = {
        {123456, 200000, "~123K / 200K tokens", "62% full"},
        {1234, 200000, "~1.2K / 200K tokens", "1% full"},
        {999, 200000, "~999 / 200K tokens", "0% full"},
        {1000, 1500000, "~1K / 1.5M tokens", "0% full"},
        {1000, 2000000, "~1K / 2M tokens", "0% full"},
        // Without a window the whole count is shown against a limit of 0.
        {1234, 0, "~1.2K / 0 tokens", "0% full"},
        // Used never reads above the window.
        {250000, 200000, "~200K / 200K tokens", "100% full"},
    };
    for (const Case &c : cases) {
        // The whole count goes into the conversation slot, so the total used equals c.used.
        const AiContextUsageReport report = contextPanelReport({0, 0, 0, 0, 0, 0, 0, c.used, 0}, c.window);
        AiContextUsagePanel panel({report, 0, {}, {}, {}});
        EXPECT_EQ(panel.tokensLabel()->text(), QString::fromUtf8(c.tokens)) << c.used << " " << c.window;
        EXPECT_EQ(panel.percentLabel()->text(), QString::fromUtf8(c.percent)) << c.used << " " << c.window;
    }
}

TEST(ContextUsagePanelTest, NotesFollowTheLimitAndTheDroppedMessages)
{
    struct Case {
        const char *name;
        qint64 summarized;
        qint64 window;
        qint64 dropped;
        QStringList tail; // the notes after the estimator note
    };
    const QString nearNote =
        QStringLiteral("Near the 200K token limit. Older chat will auto-summarize before the next send.");
    const QString fullNote =
        QStringLiteral("Context is full. Older chat is auto-summarized so usage stays within 200K tokens.");
    // All cases use 195000 tokens, which is 97.5 percent of the 200000 window. That alone gives
    // the "near" note; dropped messages turn it into the "full" note, and summarized tokens decide
    // how the dropped messages are described. Without a window there is no limit to be near.
    const Case cases[] = {
        {"window 0", 0, 0, 0, {}},
        {"near, nothing dropped", 0, 200000, 0, {nearNote}},
        {"full, summarized", 5000, 200000, 3,
         {fullNote, QStringLiteral("3 older message(s) compacted into conversation summary")}},
        {"full, not summarized", 0, 200000, 3,
         {fullNote, QStringLiteral("3 older message(s) outside the active window")}},
    };
    for (const Case &c : cases) {
        // Summarized tokens are taken from the conversation, so the total does not move: 10000 +
        // 5000 + 180000 and 10000 + 0 + 185000 both make 195000.
        const AiContextUsageReport report =
            contextPanelReport({10000, 0, 0, 0, 0, 0, c.summarized, 185000 - c.summarized, 0}, c.window, c.dropped);
        AiContextUsagePanel panel({report, 0, {}, {}, {}});
        const QStringList notes = contextPanelNoteTexts(panel);
        // The size is asserted before notes[0] is read, as indexing an empty list is not allowed.
        ASSERT_EQ(notes.size(), c.tail.size() + 1) << c.name;
        EXPECT_TRUE(notes[0].startsWith(QStringLiteral("Counts use the live context window"))) << c.name;
        EXPECT_EQ(notes.mid(1), c.tail) << c.name;
    }
}

TEST(ContextUsagePanelTest, EmptyWindowMutesEveryRowAndLeavesOutTheDraft)
{
    const AiContextUsageReport report = contextPanelReport({0, 0, 0, 0, 0, 0, 0, 0, 0}, 200000);
    // The subagents id is given as hidden, and the same id is passed to rowSegments below, so both
    // work from the same selection.
    AiContextUsagePanel panel({report, 0, {QStringLiteral("subagents")}, {}, {}});
    EXPECT_TRUE(panel.bar()->cellRects(300).isEmpty());
    const QList<AiContextSegment> rows = AiContextUsagePanel::rowSegments(report, {QStringLiteral("subagents")});
    QStringList ids;
    for (const AiContextSegment &segment : rows)
        ids << segment.id;
    // Seven of the nine segments remain: subagents is hidden, and the draft is left out while it
    // is empty. The other segments keep their rows at 0 tokens.
    EXPECT_EQ(ids, (QStringList{QStringLiteral("system"), QStringLiteral("toolDefinitions"), QStringLiteral("rules"),
                                QStringLiteral("skills"), QStringLiteral("mcp"), QStringLiteral("summarized"),
                                QStringLiteral("conversation")}));
    // Each row's label is drawn muted.
    const QString muted = QColor::fromRgba(OrvaneColors::mutedText).name(QColor::HexArgb);
    const QList<QLabel *> labels = panel.findChildren<QLabel *>();
    for (const AiContextSegment &segment : rows) {
        const auto label = std::find_if(labels.begin(), labels.end(), [&](QLabel *l) { return l->text() == segment.label; });
        // The iterator may be dereferenced only after this check.
        ASSERT_NE(label, labels.end()) << segment.id.toStdString();
        // HexArgb writes the colour as #aarrggbb, so the style sheet has to contain it in that
        // form, alpha included.
        EXPECT_TRUE((*label)->styleSheet().contains(muted)) << segment.id.toStdString();
    }
    // The hidden segment has no row either.
    EXPECT_TRUE(std::none_of(labels.begin(), labels.end(),
                             [](QLabel *l) { return l->text() == QStringLiteral("Subagent definitions"); }));
}

TEST(ContextUsagePanelTest, HoveringTheBarSplitsItAndNamesTheCellAfterARest)
{
    // Declared before the panel, so the fake time is in place when the panel is built and is
    // destroyed after it.
    test::FakeClock clock;
    const AiContextUsageReport report = contextPanelReport({1000, 0, 0, 0, 0, 2000, 0, 3000, 0}, 200000);
    AiContextUsagePanel panel({report, 0, {QStringLiteral("subagents")}, {}, {}});
    panel.resize(300, 460);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    AiContextSegmentedBar *bar = panel.bar();
    const int heightBefore = bar->height();
    EXPECT_DOUBLE_EQ(bar->gap(), 0);
    EXPECT_FALSE(bar->isHovered());

    // The event is sent to the bar directly, so the hover does not depend on where the real
    // pointer is.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(bar, &enter);
    EXPECT_TRUE(bar->isHovered());
    EXPECT_DOUBLE_EQ(bar->gap(), 2.4);
    // Hovering may split the bar but must not change its height, or the content below it would
    // jump.
    EXPECT_EQ(bar->height(), heightBefore);
    // The hidden subagents share goes to the other two cells, split by the gap.
    const QList<QRectF> cells = bar->cellRects(bar->width());
    ASSERT_EQ(cells.size(), 2);
    // QRectF::right() is exactly left plus width, without the one pixel offset of QRect, so the
    // difference is the gap itself.
    EXPECT_NEAR(cells[1].left() - cells[0].right(), 2.4, 1e-9);

    // The tooltip names the cell under the pointer once it rested 150 ms.
    QTest::mouseMove(bar, QPoint(int(cells[1].center().x()), bar->height() / 2));
    // Stopping one millisecond short and then adding it pins the limit: nothing may show before
    // toolTipRestMs, and the text must be there as soon as it is reached.
    clock.advance(AiContextSegmentedBar::toolTipRestMs - 1);
    EXPECT_EQ(bar->shownCellToolTip(), QString());
    clock.advance(1);
    EXPECT_EQ(bar->shownCellToolTip(), QStringLiteral("Context usage: System prompt"));

    // Leaving clears the hover, the gap and the tooltip.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(bar, &leave);
    EXPECT_FALSE(bar->isHovered());
    EXPECT_DOUBLE_EQ(bar->gap(), 0);
    EXPECT_EQ(bar->shownCellToolTip(), QString());

    // A bar that is not hovered shows no tooltip however long the pointer rests.
    QTest::mouseMove(bar, QPoint(int(cells[0].center().x()), bar->height() / 2));
    // Far longer than the rest time, so the empty tooltip is due to the missing hover and not to a
    // delay still running.
    clock.advance(1000);
    EXPECT_EQ(bar->shownCellToolTip(), QString());
}
