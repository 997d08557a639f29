/*
 * Drives the question card of a reply with clicks, key presses and direct changes to the
 * controller's state, then checks what is selected, stored, queued and hidden. A fixture sets up
 * one chat with a busy turn; its helpers add a reply, build a card bound to that reply and look
 * parts up by object name. An answer is stored under the reply's id and the question's id, which
 * is how the tests read it back or plant one by hand. Changes made straight to the state reach a
 * card through notify(), and tiles have to be looked up again after a tap, because the tap
 * rebuilds them. The last test needs no card: it maps stored answer texts back to option ids.
 */
#include "app/ai/blocks/ai_question_card_widget.h"
#include "app/ai/blocks/ai_question_selection_helper.h"
#include "app/ai/controller/ai_assistant_prompt_queue.h"
#include "app/ai/controller/ai_assistant_questions.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_send.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/markup/ai_ask_bridge_helper.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_text_field.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/render_if_asked.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kCardChat = QStringLiteral("A");

// An option's id is its label in lower case, so Alpha is found as alpha. Beta alone has a
// description. An empty `recommended` compares unequal to any index, so no option is flagged; with
// 2 the flag lands on Gamma.
AiQuestionPrompt cardQuestion(bool multiSelect, std::optional<int> recommended = std::nullopt)
{
    AiQuestionPrompt question;
    question.id = QStringLiteral("layout");
    question.prompt = QStringLiteral("Which layout?");
    question.multiSelect = multiSelect;
    const QStringList labels = {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")};
    for (int i = 0; i < labels.size(); ++i)
        question.options.append(AiQuestionOption{labels.at(i).toLower(), labels.at(i),
                                                 i == 1 ? std::optional<QString>(QStringLiteral("Two columns"))
                                                        : std::nullopt,
                                                 recommended == i});
    return question;
}

// Chat A on screen with reply "r1" asking the question; the chat's turn is
// busy, so a sent answer waits in its queue.
class QuestionCardTest : public AssistantFixture {
public:
    // The chat is in the project's list and among the open tabs before it is selected. The turn is
    // marked active last; a test that wants the chat idle has to switch it off again.
    QuestionCardTest()
    {
        useAppStorage();
        world.openProjectId = kProjectId;
        ChatSessionModel chat = projectChat(kCardChat);
        assistant().chat()._projectId = kProjectId;
        assistant().chat()._chats = {chat};
        assistant().chat()._openChatTabIds = {kCardChat};
        selectChat(assistant(), kCardChat);
        turn()->setActiveTurn(true);
    }

    // The constructor starts the turn through this and the collapse test ends it through this, so
    // both calls have to reach the session of the same chat.
    std::shared_ptr<TurnSession> turn() { return assistant().core().ensureTurnSession(kCardChat); }

    // The message goes straight into the transcript's list, so the revision is raised by hand with
    // it, before notify() tells the listeners.
    void addReply(const QString &id, const QString &content)
    {
        AiAssistantTranscript &transcript = assistant().transcript();
        transcript._messages.append(chatMessage(id, MessageRole::assistant, content, kCardChat));
        transcript._transcriptRevision += 1;
        notify();
    }

    // The controller's notifications come on the next pass of the loop.
    void notify()
    {
        assistant().core()._notifyUi();
        QCoreApplication::processEvents();
    }

    // The reply's text carries the question as a fence, and the card gets the same reply id and
    // question, so transcript and card agree. The card is shown here because the tests click it
    // and give it the focus. The caller owns it; as a local of the test body it is destroyed
    // before the fixture whose assistant it was given.
    std::unique_ptr<AiQuestionCardWidget> makeCard(const AiQuestionPrompt &question)
    {
        addReply(QStringLiteral("r1"), QStringLiteral("Before I build it:\n\n") + AiAskBridgeHelper::fence(question));
        auto card = std::make_unique<AiQuestionCardWidget>(assistant(), QStringLiteral("r1"), question);
        card->resize(420, 400);
        card->show();
        return card;
    }

    // The tile on screen: a tap replaces the tiles, the old ones go later.
    static QWidget *tile(QWidget *card, const QString &optionId)
    {
        // isHidden() is false for a child of a card that was not shown yet, as long as nothing hid
        // the child itself. So this also finds the tiles of the `marked` card in the first test,
        // which is not put on screen.
        for (QWidget *found : card->findChildren<QWidget *>(QStringLiteral("ai-question-option-") + optionId)) {
            if (!found->isHidden())
                return found;
        }
        return nullptr;
    }

    static QStringList shownTiles(QWidget *card)
    {
        QStringList ids;
        for (QWidget *found : card->findChildren<QWidget *>()) {
            // The prefix is 19 characters long, so mid(19) leaves the option's id:
            // ai-question-option-beta gives beta. The ids come in the order of the card's child
            // widgets, and the tests compare that order too.
            if (found->objectName().startsWith(QLatin1String("ai-question-option-")) && !found->isHidden())
                ids << found->objectName().mid(19);
        }
        return ids;
    }

    // Accepts a null tile, so a lookup can be passed in directly. No tile and no badge label both
    // give an empty text.
    static QString badge(QWidget *tileWidget)
    {
        auto *label = tileWidget ? tileWidget->findChild<QLabel *>(QStringLiteral("badge")) : nullptr;
        return label ? label->text() : QString();
    }

    // ASSERT_NE returns from this helper, not from the test that called it, so a test goes on
    // after a tap on a missing tile, with the failure recorded.
    static void tap(QWidget *card, const QString &optionId)
    {
        QWidget *target = tile(card, optionId);
        ASSERT_NE(target, nullptr) << optionId.toStdString();
        QTest::mouseClick(target, Qt::LeftButton);
        // Carries out the deletions the tap has put off, so that the next lookup meets the new
        // tiles and not the replaced ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static OrvaneButton *continueButton(QWidget *card) { return card->findChild<OrvaneButton *>(QStringLiteral("continue")); }

    // isVisibleTo(card) asks whether the part would show whenever the card does, so the answer
    // does not depend on the window itself. A part that was not made counts as not shown.
    static bool shows(QWidget *card, const char *name)
    {
        QWidget *found = card->findChild<QWidget *>(QString::fromLatin1(name));
        return found && found->isVisibleTo(card);
    }

    // Reads the label whether it is visible or not; shows() is the check for visibility.
    static QString text(QWidget *card, const char *name)
    {
        auto *label = card->findChild<QLabel *>(QString::fromLatin1(name));
        return label ? label->text() : QString();
    }
};

} // namespace

// A single-select card opens with an answer already picked, so Continue works without a tap. The
// question flags no option here, and the first one takes both the selection and the badge.
TEST_F(QuestionCardTest, ASingleSelectQuestionWithoutRecommendationOpensOnItsFirstOptionMarkedRecommended)
{
    auto card = makeCard(cardQuestion(false));
    EXPECT_EQ(text(card.get(), "header"), QStringLiteral("Orvane needs your input"));
    EXPECT_EQ(shownTiles(card.get()),
              QStringList({QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma"),
                           QStringLiteral("__custom__")}));
    EXPECT_EQ(card->selectedOptionIds(), QStringList{QStringLiteral("alpha")});
    EXPECT_TRUE(tile(card.get(), QStringLiteral("alpha"))->property("selected").toBool());
    EXPECT_EQ(badge(tile(card.get(), QStringLiteral("alpha"))), QStringLiteral("Recommended"));
    EXPECT_EQ(badge(tile(card.get(), QStringLiteral("beta"))), QString());
    EXPECT_TRUE(continueButton(card.get())->isEnabled());
    renderIfAsked(card.get(), QStringLiteral("question_card_open"));

    // A marked option is the one selected and marked.
    auto marked = std::make_unique<AiQuestionCardWidget>(assistant(), QStringLiteral("r1"), cardQuestion(false, 2));
    // Index 2 is Gamma: the flag moves the selection and the badge there together, and Alpha loses
    // both.
    EXPECT_EQ(marked->selectedOptionIds(), QStringList{QStringLiteral("gamma")});
    EXPECT_EQ(badge(tile(marked.get(), QStringLiteral("gamma"))), QStringLiteral("Recommended"));
    EXPECT_EQ(badge(tile(marked.get(), QStringLiteral("alpha"))), QString());
}

TEST_F(QuestionCardTest, AMultiSelectAnswerListsTheOptionsInTheOrderTheyWereTicked)
{
    auto card = makeCard(cardQuestion(true));
    // With several answers possible nothing is picked in advance, so Continue stays off until
    // something is ticked.
    EXPECT_TRUE(card->selectedOptionIds().isEmpty());
    EXPECT_FALSE(continueButton(card.get())->isEnabled());
    tap(card.get(), QStringLiteral("gamma"));
    tap(card.get(), QStringLiteral("beta"));
    tap(card.get(), QStringLiteral("alpha"));
    // The second tap on beta unticks it. Ticked were gamma, beta, alpha, which leaves gamma,
    // alpha: the order of the ticks, not that of the options.
    tap(card.get(), QStringLiteral("beta"));
    EXPECT_EQ(card->selectedOptionIds(), QStringList({QStringLiteral("gamma"), QStringLiteral("alpha")}));
    ASSERT_TRUE(continueButton(card.get())->isEnabled());

    QTest::mouseClick(continueButton(card.get()), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The stored answer holds labels, not ids, joined by a comma in the order of the ticks. The
    // queued message wraps the same text with the prompt and an arrow.
    EXPECT_EQ(assistant().questionAnswerFor(QStringLiteral("r1"), QStringLiteral("layout")),
              QStringLiteral("Gamma, Alpha"));
    EXPECT_EQ(queuedTexts(kCardChat), QStringList{QStringLiteral("[Answer] Which layout?\n\u2192 Gamma, Alpha")});
    // Saved, on the latest reply of a busy chat: the chosen tiles only.
    EXPECT_EQ(text(card.get(), "header"), QStringLiteral("Choice saved"));
    // The tiles keep the order of the options, alpha before gamma, although the answer names Gamma
    // first.
    EXPECT_EQ(shownTiles(card.get()), QStringList({QStringLiteral("alpha"), QStringLiteral("gamma")}));
    EXPECT_EQ(badge(tile(card.get(), QStringLiteral("gamma"))), QStringLiteral("Chosen"));
    EXPECT_TRUE(shows(card.get(), "continuing"));
    EXPECT_FALSE(shows(card.get(), "continue"));
}

TEST_F(QuestionCardTest, TheCustomEntryClearsTheOptionsAndNeedsTextUntilAnOptionTurnsItOff)
{
    auto card = makeCard(cardQuestion(false));
    tap(card.get(), QStringLiteral("__custom__"));
    EXPECT_TRUE(card->isCustomMode());
    EXPECT_TRUE(card->selectedOptionIds().isEmpty());
    EXPECT_FALSE(continueButton(card.get())->isEnabled());
    auto *field = card->findChild<OrvaneTextField *>(QStringLiteral("custom-answer"));
    ASSERT_TRUE(field && field->isVisibleTo(card.get()));
    // Three spaces are input but still count as no answer. The word typed after them in the same
    // field is what turns Continue on.
    QTest::keyClicks(field->editor(), QStringLiteral("   "));
    EXPECT_FALSE(continueButton(card.get())->isEnabled());
    QTest::keyClicks(field->editor(), QStringLiteral("Masonry"));
    EXPECT_TRUE(continueButton(card.get())->isEnabled());

    tap(card.get(), QStringLiteral("beta"));
    EXPECT_FALSE(card->isCustomMode());
    EXPECT_EQ(card->selectedOptionIds(), QStringList{QStringLiteral("beta")});
    EXPECT_FALSE(field->isVisibleTo(card.get()));
    // Choosing an option has dropped the typed text as well as hidden the field, so coming back
    // finds the field empty instead of holding "Masonry".
    tap(card.get(), QStringLiteral("__custom__"));
    EXPECT_EQ(field->editor()->toPlainText(), QString());
}

// The keyboard picks what a tap picks: each choice is a Tab stop while it may
// be tapped, Space, Return or Enter taps it, and the focus stays on that
// choice when the tiles are rebuilt; the own answer's tile hands the focus
// to its field, where Enter sends.
TEST_F(QuestionCardTest, TheKeyboardPicksAChoiceAndTheFocusStaysOnIt)
{
    auto card = makeCard(cardQuestion(false));
    card->activateWindow();
    // QApplication::focusWidget() follows the active window, so the focus checks below mean
    // something only once this window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(card.get()));
    // Alpha is selected when the card opens, so it comes last: by then gamma is selected and the
    // press has to change something. Each option is paired with a different key.
    const struct {
        const char *option;
        Qt::Key key;
    } presses[] = {{"beta", Qt::Key_Space}, {"gamma", Qt::Key_Return}, {"alpha", Qt::Key_Enter}};
    for (const auto &press : presses) {
        SCOPED_TRACE(press.option);
        const QString id = QString::fromLatin1(press.option);
        QWidget *target = tile(card.get(), id);
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->focusPolicy(), Qt::StrongFocus);
        target->setFocus(Qt::TabFocusReason);
        // setFocus() called from code is no key press, so the keyboard ring is asked for
        // explicitly before the key is sent.
        OrvaneFocusRing::showForKeyboard();
        QTest::keyClick(target, press.key);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(card->selectedOptionIds(), QStringList{id});
        // The press rebuilt the tiles and the line above ran the pending deletions, so `target`
        // must not be used from here on. The focus is compared with the tile that took its place.
        QWidget *rebuilt = tile(card.get(), id);
        ASSERT_NE(rebuilt, nullptr);
        EXPECT_EQ(QApplication::focusWidget(), rebuilt);
        EXPECT_TRUE(OrvaneFocusRing::isShownOn(rebuilt));
    }

    tile(card.get(), QStringLiteral("__custom__"))->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tile(card.get(), QStringLiteral("__custom__")), Qt::Key_Space);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(card->isCustomMode());
    auto *field = card->findChild<OrvaneTextField *>(QStringLiteral("custom-answer"));
    ASSERT_NE(field, nullptr);
    // Nothing here focused the field: pressing the tile moved the focus there, so typing can start
    // at once.
    ASSERT_TRUE(field->editor()->hasFocus());
    QTest::keyClicks(field->editor(), QStringLiteral("Masonry"));
    QTest::keyClick(field->editor(), Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(assistant().questionAnswerFor(QStringLiteral("r1"), QStringLiteral("layout")), QStringLiteral("Masonry"));
    // The saved choice takes no presses.
    const QStringList shown = shownTiles(card.get());
    ASSERT_EQ(shown, QStringList{QStringLiteral("__custom__")});
    // The tile is still shown after saving but is no longer a Tab stop, unlike the tiles above
    // with their strong focus.
    EXPECT_EQ(tile(card.get(), shown.front())->focusPolicy(), Qt::NoFocus);
}

TEST_F(QuestionCardTest, ASavedChoiceCollapsesOnceALaterReplyCameAndTheChatIsIdle)
{
    auto card = makeCard(cardQuestion(false));
    // The key is the reply's id, a colon and the question's id. Writing it directly leaves out the
    // card's own Continue, so it is notify() that makes the card look at the stored answer.
    assistant().questions()._questionAnswers.insert(QStringLiteral("r1:layout"), QStringLiteral("My own layout"));
    notify();
    // A stored answer that names no option shows as the custom tile.
    EXPECT_EQ(shownTiles(card.get()), QStringList{QStringLiteral("__custom__")});
    EXPECT_EQ(badge(tile(card.get(), QStringLiteral("__custom__"))), QStringLiteral("Chosen"));
    EXPECT_TRUE(shows(card.get(), "continuing"));

    // Collapsing takes two conditions, and they are met one at a time. With r2 there, r1 is no
    // longer the latest reply, but the turn is still active and the card stays open.
    addReply(QStringLiteral("r2"), QStringLiteral("Built it."));
    EXPECT_FALSE(shows(card.get(), "compact")) << "still busy";
    // Ending the turn meets the second condition. The tiles and the "continuing" mark go together,
    // and one line with the answer is left.
    turn()->setActiveTurn(false);
    notify();
    EXPECT_TRUE(shows(card.get(), "compact"));
    EXPECT_EQ(text(card.get(), "compact"), QStringLiteral("You chose: My own layout"));
    EXPECT_TRUE(shownTiles(card.get()).isEmpty());
    EXPECT_FALSE(shows(card.get(), "continuing"));
    renderIfAsked(card.get(), QStringLiteral("question_card_compact"));
}

// Ids come back in the order of the options, so "United States, Europe" still gives eu, us. Case
// and outer spaces do not count, and text after the first line break is not read.
TEST(AiQuestionSelectionHelperTest, AStoredAnswerNamesTheOptionsItsFirstLineMentions)
{
    AiQuestionPrompt question;
    question.options = {AiQuestionOption{QStringLiteral("dark_mode"), QStringLiteral("Dark mode"), std::nullopt, false},
                        AiQuestionOption{QStringLiteral("eu"), QStringLiteral("Europe"), std::nullopt, false},
                        AiQuestionOption{QStringLiteral("us"), QStringLiteral("United States"), std::nullopt, false},
                        AiQuestionOption{QStringLiteral("c++"), QStringLiteral("Native"), std::nullopt, false}};
    // An answer that is just an id or a label matches, as EU and europe do. Inside a sentence
    // dark_mode counts when it stands as a whole word: in brackets it does, as part of dark_modes
    // it does not. The short id eu in "Take eu for now" is left alone, so an ordinary sentence
    // does not pick an option by chance.
    const struct {
        const char *answer;
        QStringList ids;
    } cases[] = {
        {"Europe, United States", {QStringLiteral("eu"), QStringLiteral("us")}},
        {"  United States, Europe  ", {QStringLiteral("eu"), QStringLiteral("us")}},
        {"Go with (dark_mode) please", {QStringLiteral("dark_mode")}},
        {"I think DARK_MODE fits", {QStringLiteral("dark_mode")}},
        {"dark_modes everywhere", {}},
        {"Take eu for now", {}},
        {"EU", {QStringLiteral("eu")}},
        {"europe", {QStringLiteral("eu")}},
        {"Something else\nEurope, United States", {}},
        {"Europe\nbecause of the law", {QStringLiteral("eu")}},
        {"   ", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AiQuestionSelectionHelper::optionIdsForAnswer(QString::fromUtf8(c.answer), question), c.ids)
            << c.answer;
}
