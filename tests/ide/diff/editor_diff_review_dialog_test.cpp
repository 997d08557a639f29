/*
 * Opens the real discard question over a window, checks its words, and closes it with a mouse
 * click in each of three ways. Each round starts the task, finds the dialog through the window's
 * top route, clicks one control and waits for the answer to arrive. All rounds share one window
 * and one fake clock, so a round has to finish closing its dialog before the next begins. The
 * wording for a single file is checked at the end without a dialog.
 */
#include "app/ide/diff/editor_diff_review_app_services.h"
#include "app/ui/dialog_close_button.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_dialog_shell.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_modal_routes.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/task_runner.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// The question asked before a reject discards the user's own edits: its
// words, and what each way of closing it answers.
TEST(EditorDiffReviewDialog, DiscardManualEditsAnswersYesOnlyForRejectChanges)
{
    FakeClock clock;
    QWidget window;
    window.resize(1000, 800);
    window.show();
    struct Case {
        const char *what;
        const char *button; // null: the close button
        bool answer;
    };
    const Case cases[] = {
        {"reject changes", "discardManualEditsReject", true},
        {"cancel", "discardManualEditsCancel", false},
        {"close button", nullptr, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The task stays pending while the dialog is up; observe keeps its state in answer, which
        // the wait after the click reads.
        auto answer = observe(EditorDiffReviewAppServices::askDiscardManualEdits(
            &window, {QStringLiteral("lib/a.dart"), QStringLiteral("<b>lib/b.dart</b>")}));
        OrvaneModalRoute *route = OrvaneModalRoutes::instance().topFor(&window);
        ASSERT_NE(route, nullptr);
        auto *shell = route->findChild<OrvaneDialogShell *>(QStringLiteral("discardManualEditsDialog"));
        ASSERT_NE(shell, nullptr);
        EXPECT_EQ(shell->titleLabel()->text(), QStringLiteral("Discard manual edits?"));
        ASSERT_NE(shell->subtitleLabel(), nullptr);
        EXPECT_EQ(shell->subtitleLabel()->text(), QStringLiteral("lib/a.dart, <b>lib/b.dart</b>"));
        // QLabel guesses the format by default and could render the tags in the second path, so
        // the plain format is checked as well as the text.
        EXPECT_EQ(shell->subtitleLabel()->textFormat(), Qt::PlainText);
        auto *text = shell->findChild<QLabel *>(QStringLiteral("discardManualEditsText"));
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->text().startsWith(QStringLiteral("You edited these files after the AI changes.")));
        EXPECT_EQ(shell->findChild<OrvaneButton *>(QStringLiteral("discardManualEditsReject"))->text(),
                  QStringLiteral("Reject changes"));
        QWidget *target = c.button ? static_cast<QWidget *>(shell->findChild<OrvaneButton *>(QString::fromLatin1(c.button)))
                                   : static_cast<QWidget *>(shell->closeButton());
        // findChild gives null for a name it cannot find, and the click needs a real widget.
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton);
        ASSERT_TRUE(pumpUntil([&] { return answer->done; }));
        // Comparing with an optional tells an explicit false from a task that ended without a
        // value.
        EXPECT_EQ(answer->value, std::optional<bool>(c.answer));
        // Lets work that closing put on the fake clock run out before the next round asks for the
        // top route of the same window.
        clock.advance(1000);
        processEvents();
    }
    // One path selects the singular "this file", where the two paths above gave "these files".
    EXPECT_EQ(EditorDiffReviewAppServices::discardMessage({QStringLiteral("lib/a.dart")}),
              QStringLiteral("You edited this file after the AI changes. Rejecting restores the pre-AI version and "
                             "discards your edits too."));
}

} // namespace
