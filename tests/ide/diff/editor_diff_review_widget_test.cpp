/*
 * Drives a live review bar for one path and checks what it shows and what its chips do to the
 * session and the disk. A test first sets session, services and baseline through the fixture, then
 * calls show(), which builds the bar over that state and keeps it in a member until teardown.
 * Later changes are followed by an advance of the clock past the debounce or by a pump of the
 * event loop before results are read. Reject and accept finish asynchronously, so those tests wait
 * for a condition rather than check right after the click.
 */
#include "app/ai/blocks/code_diff_count_badge.h"
#include "app/core/after_frame.h"
#include "app/ide/diff/editor_diff_review_action_chip.h"
#include "app/ide/diff/editor_diff_review_state.h"
#include "app/ide/diff/editor_diff_review_widget.h"
#include "app/ide/editor/code_editor_themes.h"
#include "app/ide/session/controller_ide_session.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/render_if_asked.h"
#include "tests/fixtures/task_runner.h"
#include "tests/ide/diff/editor_diff_review_fixture.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kBarPath = QStringLiteral("lib/a.dart");

class EditorDiffReviewWidgetTest : public EditorDiffReviewFixture {
protected:
    void TearDown() override
    {
        // The bar was built on the fixture's session and services, so it is destroyed before the
        // base teardown runs.
        bar.reset();
        EditorDiffReviewFixture::TearDown();
    }
    // Returns a reference into the member, good until the next call or the teardown; a second call
    // replaces the bar. State a bar should start from has to be set up before this call.
    EditorDiffReviewWidget &show()
    {
        bar = std::make_unique<EditorDiffReviewWidget>(kBarPath, session, services, palette);
        bar->resize(640, bar->sizeHint().height());
        bar->show();
        return *bar;
    }

    // Stays at its default colours, so tests can compare the chips with the same palette the bar
    // was given.
    CodeDiffPalette palette;
    std::unique_ptr<EditorDiffReviewWidget> bar;
};

TEST_F(EditorDiffReviewWidgetTest, ShowsPathCountsAndEnabledChips)
{
    // Line a stays, b gives way to c and d: two lines added and one removed, hence the +2 and -1
    // below.
    aiChanged(kBarPath, QStringLiteral("a\nb\n"), QStringLiteral("a\nc\nd\n"));
    EditorDiffReviewWidget &shown = show();
    EXPECT_TRUE(shown.isShowingReview());
    EXPECT_EQ(shown.pathLabel()->text(), kBarPath);
    EXPECT_EQ(shown.pathLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(shown.additionsBadge()->text(), QStringLiteral("+2"));
    EXPECT_EQ(shown.deletionsBadge()->text(), QStringLiteral("-1"));
    EXPECT_FALSE(shown.streamingLabel()->isVisible());
    EXPECT_TRUE(shown.rejectChip()->isEnabled());
    EXPECT_TRUE(shown.acceptChip()->isEnabled());
    EXPECT_EQ(shown.rejectChip()->shownTextColour(), palette.deletion);
    EXPECT_EQ(shown.acceptChip()->shownBackground(), palette.addedBackground);
    EXPECT_EQ(shown.closeButton()->toolTip(), QStringLiteral("Close review"));
    // The overlay keeps 8 px on each side of its host: 800 - 2 * 8 = 784 wide, with the height
    // taken from the size hint.
    EXPECT_EQ(shown.overlayGeometry(800), QRect(8, 8, 784, shown.sizeHint().height()));
    renderIfAsked(&shown, QStringLiteral("editor_diff_review_bar"));

    // Another theme: its colours, taken from the theme's palette.
    const CodeDiffPalette theme = EditorDiffReviewWidget::paletteFromTheme(CodeEditorThemes::byId(CodeEditorThemeId::dracula));
    shown.setDiffPalette(theme);
    EXPECT_EQ(shown.rejectChip()->shownTextColour(), QColor::fromRgba(0xFFFF5555));
    // The same green as the badge text below, with alpha 0x33 (51 of 255, a fifth) in place of
    // full opacity.
    EXPECT_EQ(shown.acceptChip()->shownBackground(), QColor::fromRgba(0x3350FA7B));
    EXPECT_EQ(shown.additionsBadge()->palette().color(QPalette::WindowText), QColor::fromRgba(0xFF50FA7B));
}

TEST_F(EditorDiffReviewWidgetTest, WithoutABaselineOrPairTheBarDrawsNothing)
{
    // No baseline is set in this test and the project is closed as well. The label must be hidden
    // although show() was called on the bar itself.
    services.projectOpen = false;
    EditorDiffReviewWidget &shown = show();
    EXPECT_FALSE(shown.isShowingReview());
    EXPECT_FALSE(shown.pathLabel()->isVisible());
}

TEST_F(EditorDiffReviewWidgetTest, StreamingShowsTheLabelAndDisablesTheChipsForFiveSeconds)
{
    session.setAiDiffBaseline(kBarPath, QStringLiteral("one\n"));
    session.openDiffReview(kBarPath);
    services.disk.insert(kBarPath, QStringLiteral("one\n"));
    services.assistant.insert(kBarPath, QStringLiteral("one\ntwo\n"));
    services.streaming = true;
    EditorDiffReviewWidget &shown = show();
    // Comes after show() on purpose: the two-line text was the starting state, this one is a
    // change that arrives while the bar is alive.
    services.setAssistant(kBarPath, QStringLiteral("one\ntwo\nthree\n"));
    clock.advance(EditorDiffReviewState::kRecomputeDebounceMs);
    EXPECT_TRUE(shown.streamingLabel()->isVisible());
    EXPECT_EQ(shown.streamingLabel()->text(), QStringLiteral("Streaming…"));
    EXPECT_FALSE(shown.rejectChip()->isEnabled());
    EXPECT_FALSE(shown.acceptChip()->isEnabled());
    // A disabled chip keeps its colour and halves the alpha, so an alpha of 1.0 would be drawn at
    // 0.5.
    QColor faded = palette.deletion;
    faded.setAlphaF(faded.alphaF() * 0.5f);
    EXPECT_EQ(shown.rejectChip()->shownTextColour(), faded);
    // A click on a disabled chip does nothing.
    QTest::mouseClick(shown.rejectChip(), Qt::LeftButton);
    // Gives work that a click might have queued the chance to run, so that the empty list of
    // writes means something.
    processEvents();
    EXPECT_TRUE(services.writes.isEmpty());

    // services.streaming is still true here. The label goes and the chips return because no new
    // text has come for this long, not because the stream ended.
    clock.advance(EditorDiffReviewState::kStreamingRecentMs);
    EXPECT_FALSE(shown.streamingLabel()->isVisible());
    EXPECT_TRUE(shown.rejectChip()->isEnabled());
}

TEST_F(EditorDiffReviewWidgetTest, ClicksRejectAcceptAndClose)
{
    aiChanged(kBarPath, QStringLiteral("a\n"), QStringLiteral("a\nai\n"));
    EditorDiffReviewWidget &shown = show();
    QTest::mouseClick(shown.closeButton(), Qt::LeftButton);
    // Closing ends the view of the review, not the review: the pending change survives, and the
    // next step can open it again.
    EXPECT_FALSE(session.isDiffReviewOpen(kBarPath));
    EXPECT_TRUE(session.hasPendingAiDiffReview(kBarPath));

    session.openDiffReview(kBarPath);
    services.failing.insert(kBarPath);
    QTest::mouseClick(shown.rejectChip(), Qt::LeftButton);
    // Both halves are needed: a bar that is not busy may also be one that has not started, so the
    // error label is awaited too.
    ASSERT_TRUE(pumpUntil([&] { return !shown.state().isBusy() && !shown.errorLabel()->isHidden(); }));
    EXPECT_EQ(shown.errorLabel()->text(), QStringLiteral("Could not restore lib/a.dart."));
    EXPECT_EQ(shown.errorLabel()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(session.isDiffReviewOpen(kBarPath));

    // The failed restore left the review open, so the same chip can simply be pressed again.
    services.failing.clear();
    QTest::mouseClick(shown.rejectChip(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return !session.hasPendingAiDiffReview(kBarPath); }));
    EXPECT_EQ(services.disk.value(kBarPath), QStringLiteral("a\n"));

    // Leaves a second path pending beside the bar's own. The wait after the accept is for an empty
    // snapshot, so accepting on the bar of lib/a.dart has to settle lib/b.dart too.
    aiChanged(QStringLiteral("lib/b.dart"), QStringLiteral("b\n"), QStringLiteral("b\nai\n"));
    aiChanged(kBarPath, QStringLiteral("a\n"), QStringLiteral("a\nai\n"));
    clock.advance(EditorDiffReviewState::kRecomputeDebounceMs);
    ASSERT_TRUE(shown.acceptChip()->isEnabled());
    QTest::mouseClick(shown.acceptChip(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return session.aiDiffBaselinesSnapshot().isEmpty(); }));
    EXPECT_EQ(services.disk.value(kBarPath), QStringLiteral("a\nai\n"));
}

} // namespace
