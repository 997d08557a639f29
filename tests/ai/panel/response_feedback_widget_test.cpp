/*
 * Tests the feedback row under an assistant reply: when it is shown, what it stores and what is
 * left after a failed write. The fixture holds one finished exchange and mounts the row in a
 * window whose snack-bar texts are collected. Tests change the shared world, the turn session or
 * the store, call notifyListeners() so that the row looks at that state again, and compare
 * shown(). Clicks are followed by settle(), since rebuilds and store writes may finish after the
 * click returns.
 */
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/panel/ai_response_feedback_widget.h"
#include "app/core/after_frame.h"
#include "app/platform/backend/store_fault_hook.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/ui/orvane_text_field.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/assistant_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kFeedbackRowChat = QStringLiteral("A");

// Chat A on screen with one finished exchange, u1 then r1, and the feedback
// row of r1 in a window with a snack-bar host.
class ResponseFeedbackWidgetTest : public AssistantFixture {
public:
    ResponseFeedbackWidgetTest()
    {
        // A project member id and a role that may rate are both needed for the card. The first
        // test takes away one at a time and expects the row to vanish.
        world.ide.lockMemberId = kUserId;
        world.ide.lockRole = ProjectRole::owner;
        selectChat(assistant(), kFeedbackRowChat);
        AiAssistantTranscript &transcript = assistant().transcript();
        transcript._messages = {
            chatMessage(QStringLiteral("u1"), MessageRole::user, QStringLiteral("Add a login screen"), kFeedbackRowChat),
            chatMessage(QStringLiteral("r1"), MessageRole::assistant,
                        QStringLiteral("I added the login screen and linked it from the home page."), kFeedbackRowChat)};
        // The messages were assigned directly, so the revision is raised by hand to mark the
        // transcript as changed.
        transcript._transcriptRevision += 1;
    }

    ~ResponseFeedbackWidgetTest() override
    {
        // The window goes before background work is drained, so work that finishes late finds no
        // row on screen to update.
        window.reset();
        settleBackgroundWork();
    }

    AiResponseFeedbackWidget &make()
    {
        row = new AiResponseFeedbackWidget(assistant(), QStringLiteral("r1"));
        window = std::make_unique<OrvaneScaffoldMessenger>(row);
        window->resize(420, 300);
        window->show();
        QApplication::setActiveWindow(window.get());
        // The window is also the context object, so the connection ends with it. Texts are copied
        // as each bar appears and can be checked after the bar has gone.
        QObject::connect(window.get(), &OrvaneScaffoldMessenger::snackBarShown, window.get(),
                         [this] { snacks << window->current()->content; });
        settle();
        return *row;
    }

    void settle()
    {
        // Several rounds, because an event can ask for after-frame work and that work can post new
        // events. Writes are settled last, once the steps that start them have run.
        for (int i = 0; i < 3; ++i) {
            processEvents();
            AfterFrame::pump();
        }
        settleWrites();
    }

    void click(QWidget *button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }

    std::optional<QVariantMap> stored() { return store.read(QStringLiteral("AI/agent/feedback/r1")); }

    AiResponseFeedbackWidget *row = nullptr;
    std::unique_ptr<OrvaneScaffoldMessenger> window;
    QStringList snacks;
};

TEST_F(ResponseFeedbackWidgetTest, HiddenForAGuestAViewerAndWithoutAProjectSession)
{
    struct Case {
        const char *who;
        std::function<void(AssistantWorld &)> change;
    };
    const QList<Case> cases = {
        {"guest", [](AssistantWorld &w) { w.user->provider = QStringLiteral("guest"); }},
        {"viewer", [](AssistantWorld &w) { w.ide.lockRole = ProjectRole::view; }},
        {"no project session", [](AssistantWorld &w) { w.ide.lockMemberId.reset(); }},
    };
    make();
    ASSERT_EQ(row->shown(), AiResponseFeedbackWidget::Shown::card);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.who);
        // Each case changes the shared world, so the user is saved here and the two lock fields go
        // back to the constructor's values below. Otherwise the guest case would also hide the row
        // in the viewer case.
        const std::optional<UserModel> user = world.user;
        c.change(world);
        // A row built under the changed state tests the first build; the row already on screen
        // tests the update.
        AiResponseFeedbackWidget hidden(assistant(), QStringLiteral("r1"));
        EXPECT_EQ(hidden.shown(), AiResponseFeedbackWidget::Shown::nothing);
        // The row on screen follows on the next change.
        assistant().notifyListeners();
        EXPECT_FALSE(row->isVisible());
        world.user = user;
        world.ide.lockRole = ProjectRole::owner;
        world.ide.lockMemberId = kUserId;
        assistant().notifyListeners();
        EXPECT_TRUE(row->isVisible());
    }
}

TEST_F(ResponseFeedbackWidgetTest, TheLastChosenRatingIsStoredWithoutABlankCommentAndThanksFollow)
{
    make();
    ASSERT_EQ(row->shown(), AiResponseFeedbackWidget::Shown::card);
    EXPECT_FALSE(row->isCommentOpen());
    click(row->helpfulButton());
    ASSERT_TRUE(row->isCommentOpen());
    ASSERT_NE(row->sendButton(), nullptr);
    EXPECT_TRUE(row->sendButton()->isEnabled());
    ASSERT_NE(row->notHelpfulButton(), nullptr);
    // The later choice replaces the earlier one: like, then dislike, must leave only dislike in
    // the store.
    click(row->notHelpfulButton());
    ASSERT_NE(row->sendButton(), nullptr);
    EXPECT_EQ(row->rating(), AiResponseFeedbackRating::dislike);
    // Three spaces count as no comment, so the stored map must lack the key altogether rather than
    // hold a blank text.
    QTest::keyClicks(row->commentField()->editor(), QStringLiteral("   "));
    // Two quick presses send once. The store may answer before the second
    // press: the button is then gone with the card.
    const QPointer<OrvaneButton> send(row->sendButton());
    QTest::mouseClick(send, Qt::LeftButton);
    if (send && send->isVisible())
        QTest::mouseClick(send, Qt::LeftButton);
    settle();
    ASSERT_TRUE(driveUntil([&] { return row->shown() == AiResponseFeedbackWidget::Shown::thanks; }, 1000));
    ASSERT_NE(row->thanksLabel(), nullptr);
    EXPECT_EQ(row->thanksLabel()->text(), QStringLiteral("Thanks for your feedback."));
    const std::optional<QVariantMap> doc = stored();
    ASSERT_TRUE(doc);
    const QVariantMap feedback = doc->value(QStringLiteral("feedback")).toMap();
    EXPECT_EQ(feedback.value(QStringLiteral("rating")).toString(), QStringLiteral("dislike"));
    EXPECT_FALSE(feedback.contains(QStringLiteral("comment")));
    EXPECT_TRUE(snacks.isEmpty());

    // A row built again later for the same reply shows nothing.
    AiResponseFeedbackWidget again(assistant(), QStringLiteral("r1"));
    EXPECT_EQ(again.shown(), AiResponseFeedbackWidget::Shown::nothing);
}

TEST_F(ResponseFeedbackWidgetTest, AFailedSendKeepsTheRowAndSaysWhy)
{
    make();
    ASSERT_EQ(row->shown(), AiResponseFeedbackWidget::Shown::card);
    click(row->helpfulButton());
    ASSERT_NE(row->commentField(), nullptr);
    QTest::keyClicks(row->commentField()->editor(), QStringLiteral("Nice"));
    // The store's transaction tries twice.
    store.store().faults().failNext(StoreOperation::Commit, QStringLiteral("AI/agent/feedback/r1"),
                                    StoreCode::Unavailable, 2);
    click(row->sendButton());
    ASSERT_TRUE(driveUntil([&] { return !row->isSubmitting() && !snacks.isEmpty(); }, 1000));
    EXPECT_EQ(snacks, QStringList{QStringLiteral("Could not save feedback. Please try again.")});
    // Card, rating and typed text all survive the failure, so the user can press send again
    // without entering anything anew.
    EXPECT_EQ(row->shown(), AiResponseFeedbackWidget::Shown::card);
    EXPECT_EQ(row->rating(), AiResponseFeedbackRating::like);
    EXPECT_EQ(row->commentField()->controller()->text(), QStringLiteral("Nice"));
}

TEST_F(ResponseFeedbackWidgetTest, HiddenWhileTheChatsTurnRunsAndShownAgainAfter)
{
    make();
    ASSERT_EQ(row->shown(), AiResponseFeedbackWidget::Shown::card);
    // A notification that changes nothing for this row must not rebuild it, so the build count has
    // to stay the same.
    const int builds = row->builds();
    assistant().notifyListeners();
    EXPECT_EQ(row->builds(), builds);
    std::shared_ptr<TurnSession> session = assistant().core().ensureTurnSession(kFeedbackRowChat);
    // Only the streaming flag is raised here, and that alone is enough to hide the row.
    session->setStreaming(true);
    assistant().notifyListeners();
    EXPECT_EQ(row->shown(), AiResponseFeedbackWidget::Shown::nothing);
    session->setStreaming(false);
    assistant().notifyListeners();
    EXPECT_EQ(row->shown(), AiResponseFeedbackWidget::Shown::card);
}

} // namespace
