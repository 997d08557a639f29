/*
 * Checks a user's prompt row in stages: what derive() makes of a failed, answered or edited turn,
 * the bubble with its inline editor, and the finished row with answer cards, diagrams, attachment
 * chips and recovery buttons. A last table covers the offer made under a stored reply. The editor
 * tests share a probe that stands in for sending: an empty answer closes the editor, a sentence
 * keeps it open. The failed-row tests pass derived inputs into the widget's options and read the
 * built child widgets back. Probes and counters are declared before the widgets whose callbacks
 * point at them, so they outlive those widgets.
 */
#include "app/ai/blocks/ai_mermaid_diagram_widget.h"
#include "app/ai/panel/ai_inline_user_prompt_bubble.h"
#include "app/ai/panel/ai_interrupted_turn_recovery_inline_row.h"
#include "app/ai/panel/ai_user_message_content.h"
#include "app/ai/panel/ai_user_message_content_inputs.h"
#include "app/core/after_frame.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/render_if_asked.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace orvane;

namespace {

using Inputs = AiUserMessageContentInputs;
using Watched = AiUserMessageContentInputs::Watched;

// Records what the bubble sends and answers as told.
struct UserMessageSubmitProbe {
    // Grows by one entry for each submit, refused ones included, so an empty list proves that an
    // edit closed without sending.
    QStringList sent;
    // Left empty, it means the send was accepted and the bubble closes its editor. A value is the
    // sentence shown to the user while the editor stays open.
    std::optional<QString> answer;

    AiInlineUserPromptBubble::SubmitEdit submitter()
    {
        // The closure keeps a pointer to this probe, so the probe must stay in place and outlive
        // the bubble. The body awaits nothing, so no other work can come between the recording of
        // the text and the answer.
        return [this](QString text) -> QCoro::Task<std::optional<QString>> {
            sent.append(text);
            co_return answer;
        };
    }
};

// The submit callback is what makes the bubble editable. It refers back to the probe passed in, so
// the caller has to declare the probe before the returned bubble.
std::unique_ptr<AiInlineUserPromptBubble> editableBubble(UserMessageSubmitProbe &probe, const QString &text)
{
    AiInlineUserPromptBubble::Options options;
    options.text = text;
    options.onSubmitEdit = probe.submitter();
    auto bubble = std::make_unique<AiInlineUserPromptBubble>(std::move(options));
    bubble->resize(320, 80);
    bubble->show();
    return bubble;
}

// Sends one key click per character, so the text passes through the field's own key handling,
// unlike setPlainText(). Only Latin-1 text works here: toLatin1() gives 0 for other characters.
void typeInto(QWidget *field, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(field, c.toLatin1());
}

} // namespace

// ---- What the row derives from the controller ----------------------------------------

TEST(UserMessageInputsTest, FailureAndRecoveryFollowTheTurn)
{
    // The watched state goes into derive(); the remaining fields are what must come out of it. The
    // name is printed with a failing check, since the loop alone would not tell which row failed.
    struct Case {
        const char *what;
        Watched watched;
        bool failureShown;
        Inputs::Primary primary;
        QString label;
        bool deleteOffered;
        Inputs::BorderRole border;
        bool changeMachine;
    };
    Watched failedRecoverable;
    failedRecoverable.failed = true;
    failedRecoverable.errorText = QStringLiteral("connection reset");
    failedRecoverable.canRetry = true;
    failedRecoverable.canDelete = true;
    // Copies the retry and delete permissions and changes only the error text. The neutral border
    // of one and the red border of the other therefore come from the wording of the error.
    Watched failedHard = failedRecoverable;
    failedHard.errorText = QStringLiteral("rate limit reached");
    // The turn is still marked failed and may still be deleted, but a later turn hides the
    // failure, and the retry and the border go with it.
    Watched laterTurn = failedHard;
    laterTurn.laterTurn = true;
    // A reply withdraws more than a later turn does: canDelete is still true here, yet delete is
    // no longer offered.
    Watched withReply = failedHard;
    withReply.hasReply = true;
    // Retry is allowed as well in this state, so the row expects Continue to win over it. The
    // border goes away although the error text alone would make it red.
    Watched continued = failedHard;
    continued.continueOffered = true;
    // Resuming changes the label but not the action: the button reads "Resume" and the primary
    // stays retry. It also turns the red border of this error into the neutral one.
    Watched resumable = failedHard;
    resumable.canResume = true;
    Watched editing;
    editing.editedInComposer = true;
    Watched fine;
    fine.canDelete = true;
    fine.hasReply = true;
    // Neither canRetry nor canDelete is set, so the failure shows without a primary action or
    // delete. The error text by itself brings the offer to change the machine.
    Watched outOfMemory;
    outOfMemory.failed = true;
    outOfMemory.errorText = QStringLiteral("JavaScript heap out of memory");
    // The label stays "Retry" even in rows whose primary is none, so the label must not be used to
    // decide whether there is a button. Check the primary for that.
    const QList<Case> cases = {
        {"recoverable failure", failedRecoverable, true, Inputs::Primary::retry, "Retry", true,
         Inputs::BorderRole::neutral, false},
        {"hard failure", failedHard, true, Inputs::Primary::retry, "Retry", true, Inputs::BorderRole::failedRed, false},
        {"a later turn never fails", laterTurn, false, Inputs::Primary::none, "Retry", true, Inputs::BorderRole::none,
         false},
        {"a reply after it", withReply, false, Inputs::Primary::none, "Retry", false, Inputs::BorderRole::none, false},
        {"continue offered", continued, true, Inputs::Primary::continueTurn, "Continue", true, Inputs::BorderRole::none,
         false},
        {"resumable", resumable, true, Inputs::Primary::retry, "Resume", true, Inputs::BorderRole::neutral, false},
        {"edited in the composer", editing, false, Inputs::Primary::none, "Retry", false, Inputs::BorderRole::editing,
         false},
        {"answered", fine, false, Inputs::Primary::none, "Retry", false, Inputs::BorderRole::none, false},
        {"out of memory", outOfMemory, true, Inputs::Primary::none, "Retry", false, Inputs::BorderRole::neutral, true},
    };
    for (const Case &c : cases) {
        const Inputs inputs = Inputs::derive(c.watched);
        EXPECT_EQ(inputs.failureShown, c.failureShown) << c.what;
        EXPECT_EQ(inputs.primary, c.primary) << c.what;
        EXPECT_EQ(inputs.recoveryLabel, c.label) << c.what;
        EXPECT_EQ(inputs.deleteOffered, c.deleteOffered) << c.what;
        EXPECT_EQ(inputs.bubbleBorderRole(), c.border) << c.what;
        EXPECT_EQ(inputs.changeMachineOffered, c.changeMachine) << c.what;
    }
    // Continue speaks for itself: no error text under it.
    EXPECT_EQ(Inputs::derive(continued).errorText, std::nullopt);
    // The hard error text is the same in both states. The continue offer alone makes the first one
    // recoverable.
    EXPECT_TRUE(Inputs::derive(continued).recoverable);
    EXPECT_FALSE(Inputs::derive(failedHard).recoverable);
}

// ---- The bubble and its editor -------------------------------------------------------

TEST(UserPromptBubbleTest, AClickOpensTheEditorButADragOrAReadOnlyBubbleDoesNot)
{
    // Travel is the horizontal distance in pixels between press and release, which decides whether
    // the gesture is a click or a drag.
    struct Case {
        int travel;
        bool editable;
        bool opens;
    };
    // The limit lies between the first two cases: a release 8 pixels away still opens the editor,
    // one 9 pixels away does not. The last case shows that a read-only bubble stays closed even
    // when the pointer does not move.
    for (const Case c : {Case{8, true, true}, Case{9, true, false}, Case{0, true, true}, Case{0, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.travel << (c.editable ? " editable" : " read-only"));
        UserMessageSubmitProbe probe;
        // Options holding only a text have no submit callback, and that is what makes the second
        // bubble read-only.
        auto bubble = c.editable ? editableBubble(probe, QStringLiteral("Add a login screen"))
                                 : std::make_unique<AiInlineUserPromptBubble>(
                                       AiInlineUserPromptBubble::Options{QStringLiteral("Add a login screen")});
        bubble->show();
        QWidget *target = bubble->textLabel();
        const QPoint start(10, 10);
        // Press and release are sent apart because a single mouseClick() would put both at one
        // point. With a travel of 9 the press is at (10, 10) and the release at (19, 10).
        QTest::mousePress(target, Qt::LeftButton, {}, start);
        QTest::mouseRelease(target, Qt::LeftButton, {}, start + QPoint(c.travel, 0));
        EXPECT_EQ(bubble->isEditing(), c.opens);
        EXPECT_EQ(bubble->field() != nullptr, c.opens);
    }
}

TEST(UserPromptBubbleTest, EnterSendsTheTrimmedTextAndModifiersAddALineBreak)
{
    UserMessageSubmitProbe probe;
    auto bubble = editableBubble(probe, QStringLiteral("Hi"));
    bubble->beginEdit();
    AfterFrame::pump();
    QPlainTextEdit *field = bubble->field();
    ASSERT_NE(field, nullptr);
    field->setPlainText(QStringLiteral("  Add"));
    // setPlainText() leaves the cursor at the start of the text. Without this move the line breaks
    // would go in front of the "  Add".
    field->moveCursor(QTextCursor::End);
    // Each of the three modifiers must add exactly one break and send nothing, which gives the
    // three line feeds in the text expected below.
    for (const Qt::KeyboardModifier modifier : {Qt::ShiftModifier, Qt::ControlModifier, Qt::MetaModifier})
        QTest::keyClick(field, Qt::Key_Return, modifier);
    typeInto(field, QStringLiteral("more "));
    EXPECT_EQ(field->toPlainText(), QStringLiteral("  Add\n\n\nmore "));
    EXPECT_TRUE(probe.sent.isEmpty());
    // Key_Enter is the key on the number pad and Key_Return the main one. The other tests send
    // with Key_Return, so both keys are covered.
    QTest::keyClick(field, Qt::Key_Enter);
    // Trimming takes the two leading spaces and the trailing one. The three line breaks lie inside
    // the text and are kept.
    EXPECT_EQ(probe.sent, QStringList({QStringLiteral("Add\n\n\nmore")}));
    EXPECT_FALSE(bubble->isEditing());
    // The probe's answer is empty, so the send counts as accepted. Once editing ends field() is
    // null, and a pointer taken earlier must not be used again.
    EXPECT_EQ(bubble->field(), nullptr);
}

TEST(UserPromptBubbleTest, EscapeAndUnchangedTextCloseWithoutSending)
{
    // One bubble goes through three edits, and the check for an empty list at the end covers them
    // all. Each edit has to close cleanly, or the next beginEdit() would not start from the
    // prompt.
    UserMessageSubmitProbe probe;
    auto bubble = editableBubble(probe, QStringLiteral("Same text"));
    bubble->beginEdit();
    typeInto(bubble->field(), QStringLiteral("xyz"));
    QTest::keyClick(bubble->field(), Qt::Key_Escape);
    EXPECT_FALSE(bubble->isEditing());

    bubble->beginEdit();
    // Trimmed, this is "Same text" again, equal to the prompt. The comparison must therefore use
    // the trimmed text, or added blanks alone would resend the prompt.
    bubble->field()->setPlainText(QStringLiteral("  Same text \n"));
    QTest::keyClick(bubble->field(), Qt::Key_Return);
    EXPECT_FALSE(bubble->isEditing());

    bubble->beginEdit();
    // Blank text trims to nothing. It ends the edit like an unchanged prompt and leaves the old
    // prompt on the label.
    bubble->field()->setPlainText(QStringLiteral("   "));
    QTest::keyClick(bubble->field(), Qt::Key_Return);
    EXPECT_FALSE(bubble->isEditing());
    EXPECT_TRUE(probe.sent.isEmpty());
    EXPECT_EQ(bubble->textLabel()->text(), QStringLiteral("Same text"));
}

TEST(UserPromptBubbleTest, ARefusedResendKeepsTheFieldAndShowsTheSentence)
{
    UserMessageSubmitProbe probe;
    probe.answer = QStringLiteral("Wait for the current response to finish.");
    AiInlineUserPromptBubble::Options options;
    options.text = QStringLiteral("Hi");
    options.onSubmitEdit = probe.submitter();
    // The bubble sits inside a messenger here, because a refusal is reported through it: the
    // sentence turns up as the messenger's current message.
    auto *bubble = new AiInlineUserPromptBubble(std::move(options));
    OrvaneScaffoldMessenger messenger(bubble);
    messenger.resize(400, 300);
    messenger.show();
    bubble->beginEdit();
    bubble->field()->setPlainText(QStringLiteral("Hi there"));
    test::renderIfAsked(&messenger, QStringLiteral("user_message_editing"));
    QTest::keyClick(bubble->field(), Qt::Key_Return);
    // The text did reach the callback. It is the sentence that came back, not a check made before
    // sending, that keeps the editor open.
    EXPECT_EQ(probe.sent, QStringList({QStringLiteral("Hi there")}));
    EXPECT_TRUE(bubble->isEditing());
    // Asserted rather than expected, since the lines below go through the pointer.
    ASSERT_NE(bubble->field(), nullptr);
    EXPECT_EQ(bubble->field()->toPlainText(), QStringLiteral("Hi there"));
    // The field must be usable again after the refusal, so that the same text can be sent once
    // more.
    EXPECT_TRUE(bubble->field()->isEnabled());
    ASSERT_TRUE(messenger.current().has_value());
    EXPECT_EQ(messenger.current()->content, QStringLiteral("Wait for the current response to finish."));
}

// The editor is as tall as its text wraps at the bubble's width, from the
// frame it opens in: a prompt that wraps to two lines is as tall as one of
// two typed lines, with nothing to scroll. The lines are the field's own
// layout at its width, not a guess from font sizes.
TEST(UserPromptBubbleTest, TheEditorOpensAsTallAsItsWrappedText)
{
    // The width is set before beginEdit(), because the height at opening depends on how the text
    // wraps at that width. Every editor in this test starts 260 pixels wide, which makes their
    // heights comparable.
    const auto openEditor = [](UserMessageSubmitProbe &probe, const QString &text) {
        auto bubble = editableBubble(probe, text);
        bubble->resize(260, 80);
        QCoreApplication::processEvents();
        bubble->beginEdit();
        return bubble;
    };
    // The lines the field itself lays its text out in, once shown.
    const auto laidOutLines = [](QPlainTextEdit &field) {
        auto *layout = qobject_cast<QPlainTextDocumentLayout *>(field.document()->documentLayout());
        EXPECT_NE(layout, nullptr);
        // ASSERT_NE returns without a value and so cannot stand in a lambda that returns int. The
        // expectation above records the failure and this return avoids a null access.
        if (!layout)
            return 0;
        int lines = 0;
        for (QTextBlock block = field.document()->firstBlock(); block.isValid(); block = block.next()) {
            // The plain text layout lays blocks out on demand. Without this call, a block that has
            // not been needed yet could be counted with no lines.
            layout->ensureBlockLayout(block);
            lines += block.layout()->lineCount();
        }
        return lines;
    };
    const auto typedLines = [](int count) {
        QStringList lines;
        for (int i = 0; i < count; ++i)
            lines << QStringLiteral("Line %1").arg(i + 1);
        return lines.join(QLatin1Char('\n'));
    };
    const QString wraps = QStringLiteral("Add a login screen with an e-mail field, a password field and a button "
                                         "that signs the user in");
    struct Case {
        const char *what;
        QString text;
        bool scrolls;
    };
    // Twice maxEditLines is certain to exceed the limit, so only the last case may scroll. The
    // others must fit in full.
    const Case cases[] = {
        {"one short line", QStringLiteral("Add a login screen"), false},
        {"a line that wraps", wraps, false},
        {"typed lines, one of them wrapping", QStringLiteral("First\n") + wraps, false},
        {"more lines than the field holds", typedLines(AiInlineUserPromptBubble::maxEditLines * 2), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UserMessageSubmitProbe probe;
        auto bubble = openEditor(probe, c.text);
        QPlainTextEdit *field = bubble->field();
        ASSERT_NE(field, nullptr);
        // Measured as the field opens, before its first frame is drawn.
        const int openedHeight = field->height();
        AfterFrame::pump();
        QCoreApplication::processEvents();
        ASSERT_TRUE(field->isVisible());
        const int lines = laidOutLines(*field);
        // Guards the case itself: with a narrower font the prompt might fit on one line, and the
        // test would then prove nothing about wrapping.
        if (c.text == wraps) {
            EXPECT_GE(lines, 2) << "the prompt wraps at this width";
        }
        // The height stops growing at maxEditLines. The last case has twice that many lines, so
        // its reference gets only maxEditLines lines. The cast gives std::min two arguments of the
        // same type.
        const int shown = std::min(lines, int(AiInlineUserPromptBubble::maxEditLines));
        UserMessageSubmitProbe referenceProbe;
        auto reference = openEditor(referenceProbe, typedLines(shown));
        AfterFrame::pump();
        QCoreApplication::processEvents();
        ASSERT_NE(reference->field(), nullptr);
        // If a reference line wrapped too, the reference would be taller than the number of lines
        // it stands for, and the height comparisons below would mean nothing.
        EXPECT_EQ(laidOutLines(*reference->field()), shown) << "the reference's lines do not wrap";
        // Two comparisons, before and after the first frame: a field that opened at the wrong
        // height and then corrected itself would pass only the second.
        EXPECT_EQ(openedHeight, reference->field()->height());
        EXPECT_EQ(field->height(), reference->field()->height());
        // A maximum of 0 means that the whole text fits and there is nowhere to scroll.
        EXPECT_EQ(field->verticalScrollBar()->maximum() > 0, c.scrolls);
    }

    // Typing on, and a narrower bubble, wrap the text again.
    UserMessageSubmitProbe probe;
    auto bubble = openEditor(probe, QStringLiteral("Add"));
    AfterFrame::pump();
    QCoreApplication::processEvents();
    QPlainTextEdit *field = bubble->field();
    ASSERT_NE(field, nullptr);
    const int oneLine = field->height();
    // Replaces the text while the editor is open, so the height has to follow the document and not
    // just the text it opened with.
    field->setPlainText(wraps);
    QCoreApplication::processEvents();
    const int typed = field->height();
    EXPECT_GT(typed, oneLine);
    // The text stays the same and only the width drops, from 260 to 160 pixels. Any growth from
    // here on comes from wrapping again.
    bubble->resize(160, 80);
    QCoreApplication::processEvents();
    EXPECT_GT(laidOutLines(*field), 2);
    EXPECT_GT(field->height(), typed);
    EXPECT_EQ(field->verticalScrollBar()->maximum(), 0);
}

// The tap ends the edit on its release: what the press landed on takes the
// click before the bubble changes its height.
TEST(UserPromptBubbleTest, ATapOutsideTheFieldCancelsOnceReleased)
{
    UserMessageSubmitProbe probe;
    QWidget window;
    window.resize(400, 300);
    AiInlineUserPromptBubble::Options options;
    options.text = QStringLiteral("Hi");
    options.onSubmitEdit = probe.submitter();
    // Both widgets are children of the window, which deletes them. The probe was declared before
    // the window and so is still there when the bubble goes.
    auto *bubble = new AiInlineUserPromptBubble(std::move(options), &window);
    bubble->setGeometry(0, 0, 300, 80);
    auto *elsewhere = new QWidget(&window);
    // Starts at y 200, well below the bubble, which ends at 80, so a click here cannot land on the
    // field.
    elsewhere->setGeometry(0, 200, 100, 50);
    window.show();
    bubble->beginEdit();
    ASSERT_TRUE(bubble->isEditing());
    // A scroll area gets its mouse input through its viewport, so the click has to go there. A
    // click inside the field must not count as a tap outside.
    QTest::mouseClick(bubble->field()->viewport(), Qt::LeftButton);
    EXPECT_TRUE(bubble->isEditing());
    QTest::mousePress(elsewhere, Qt::LeftButton);
    // Lets queued work run before the check. An edit ended by a call that the press had queued
    // would otherwise go unnoticed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(bubble->isEditing()) << "ended by the press alone";
    QTest::mouseRelease(elsewhere, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(bubble->isEditing());
    EXPECT_TRUE(probe.sent.isEmpty());
}

// ---- The three layouts ---------------------------------------------------------------

TEST(UserMessageContentTest, AnswerCardsShowTheAnswerOrTheWholeText)
{
    struct Case {
        QString content;
        QString question;
        QString bubbleText;
    };
    // With an arrow line the question goes to its label and the bubble holds just the answer.
    // Without one there is no answer to cut out, so the bubble shows the whole content, "[Answer]"
    // included, while the question is still labelled.
    const QList<Case> cases = {
        {QStringLiteral("[Answer] Which database?\n→ SQLite"), QStringLiteral("Which database?"),
         QStringLiteral("SQLite")},
        {QStringLiteral("[Answer] Which database?"), QStringLiteral("Which database?"),
         QStringLiteral("[Answer] Which database?")},
    };
    for (const Case &c : cases) {
        AiUserMessageContent::Options options;
        options.content = c.content;
        AiUserMessageContent content(std::move(options));
        content.resize(360, 140);
        test::renderIfAsked(&content, QStringLiteral("user_message_answer_card"));
        ASSERT_EQ(content.layoutKind(), AiUserMessageContent::Layout::answerCard) << c.content.toStdString();
        ASSERT_NE(content.answerQuestionLabel(), nullptr);
        EXPECT_EQ(content.answerQuestionLabel()->text(), c.question);
        // A QLabel guesses the format by default and would render a question containing markup as
        // rich text. Plain text shows it as written.
        EXPECT_EQ(content.answerQuestionLabel()->textFormat(), Qt::PlainText);
        ASSERT_NE(content.bubble(), nullptr);
        EXPECT_EQ(content.bubble()->textLabel()->text(), c.bubbleText) << c.content.toStdString();
        // An answer card always has a border.
        EXPECT_TRUE(content.bubble()->shownBorderColor().isValid());
    }
}

TEST(UserMessageContentTest, ADiagramOnlyPromptHasNoBubbleAndNoRecoveryRow)
{
    Watched failed;
    failed.failed = true;
    failed.canRetry = true;
    failed.canDelete = true;
    failed.errorText = QStringLiteral("rate limit reached");
    AiUserMessageContent::Options options;
    options.content = QStringLiteral("```mermaid\ngraph TD\nA-->B\n```");
    options.inputs = Inputs::derive(failed);
    AiInterruptedTurnRecovery recovery;
    recovery.label = QStringLiteral("Retry");
    recovery.onPrimary = [] {};
    // A complete recovery is passed on purpose: the missing row below must follow from the layout,
    // not from a lack of anything to offer.
    options.recovery = recovery;
    AiUserMessageContent content(std::move(options));
    EXPECT_EQ(content.layoutKind(), AiUserMessageContent::Layout::diagramsOnly);
    EXPECT_EQ(content.bubble(), nullptr);
    EXPECT_EQ(content.recoveryRow(), nullptr);
    // Asserted because first() may not be called on an empty list.
    ASSERT_EQ(content.diagrams().size(), 1);
    EXPECT_EQ(content.diagrams().first()->settings().maxHeight, 520);
    EXPECT_FALSE(content.diagrams().first()->settings().interactiveZoom);
}

TEST(UserMessageContentTest, AFailedPromptShowsItsRecoveryRowForGood)
{
    struct Case {
        const char *error;
        bool recoverable;
    };
    // Both cases have the same permissions, so the error text alone decides the colour of the
    // detail and the border.
    for (const Case c : {Case{"connection reset", true}, Case{"rate limit reached", false}}) {
        Watched failed;
        failed.failed = true;
        failed.canRetry = true;
        failed.canDelete = true;
        failed.errorText = QString::fromUtf8(c.error);
        AiUserMessageContent::Options options;
        options.content = QStringLiteral("Add a login screen");
        options.inputs = Inputs::derive(failed);
        int retries = 0;
        AiInterruptedTurnRecovery recovery;
        // The label is taken from the derived inputs, so these must be set first, and all of it
        // before the options are moved into the widget.
        recovery.label = options.inputs.recoveryLabel;
        recovery.onPrimary = [&retries] { ++retries; };
        recovery.onDelete = [] {};
        options.recovery = recovery;
        AiUserMessageContent content(std::move(options));
        content.resize(360, 120);
        test::renderIfAsked(&content, QStringLiteral("user_message_failed_") + (c.recoverable ? "recoverable" : "hard"));
        AiInterruptedTurnRecoveryInlineRow *row = content.recoveryRow();
        ASSERT_NE(row, nullptr) << c.error;
        ASSERT_NE(row->detailLabel(), nullptr);
        EXPECT_EQ(row->detailLabel()->text(), QString::fromUtf8(c.error));
        EXPECT_EQ(row->detailLabel()->palette().color(QPalette::WindowText),
                  AiInterruptedTurnRecoveryInlineRow::detailColor(c.recoverable));
        // Under the prompt there is no change of machine.
        EXPECT_EQ(row->changeMachineButton(), nullptr);
        ASSERT_NE(row->primaryButton(), nullptr);
        EXPECT_EQ(row->primaryButton()->text(), QStringLiteral("Retry"));
        QTest::mouseClick(row->primaryButton(), Qt::LeftButton);
        EXPECT_EQ(retries, 1);
        EXPECT_NE(row->deleteButton(), nullptr);
        // Opaque red brought down to an alpha of 0.55. The comparison covers alpha too, so the
        // same red at another strength would not match.
        QColor red = QColor::fromRgba(0xFFEF4444);
        red.setAlphaF(0.55f);
        // Compares two truths: a hard failure must have exactly this red, and a recoverable one
        // must have any other colour.
        EXPECT_EQ(content.bubble()->shownBorderColor() == red, !c.recoverable) << c.error;
    }
}

// An error that tells the user what to set before a retry can work is shown
// whole, however many lines it takes at the panel's width.
TEST(UserMessageContentTest, AFailedPromptsErrorShowsWhole)
{
    Watched failed;
    failed.failed = true;
    failed.canRetry = true;
    failed.canDelete = true;
    failed.errorText = QStringLiteral("No workspace gateway is configured. Set workspaceGatewayEndpoint to run the AI "
                                      "agent.");
    AiUserMessageContent::Options options;
    options.content = QStringLiteral("Build the login screen");
    options.inputs = Inputs::derive(failed);
    AiInterruptedTurnRecovery recovery;
    recovery.label = options.inputs.recoveryLabel;
    recovery.onPrimary = [] {};
    recovery.onDelete = [] {};
    options.recovery = recovery;
    AiUserMessageContent content(std::move(options));
    for (const int width : {320, 360, 520}) {
        SCOPED_TRACE(width);
        content.resize(width, 600);
        // The widget is not shown, so resizing it does not lay out its children by itself. The
        // outer layout has to go first, as it gives the row the width that the row's own layout
        // then works with.
        if (QLayout *layout = content.layout())
            layout->activate();
        AiInterruptedTurnRecoveryInlineRow *row = content.recoveryRow();
        ASSERT_NE(row, nullptr);
        QLabel *detail = row->detailLabel();
        ASSERT_NE(detail, nullptr);
        row->layout()->activate();
        // A label without width would make the checks on height and word length below meaningless.
        ASSERT_GT(detail->width(), 0);
        EXPECT_GE(detail->height(), detail->heightForWidth(detail->width()));
        // Its longest word, which no line break can split, fits too.
        EXPECT_LE(QFontMetrics(detail->font()).horizontalAdvance(QStringLiteral("workspaceGatewayEndpoint")),
                  detail->contentsRect().width());
    }
}

TEST(UserMessageContentTest, AttachmentsWithoutTextShowChipsOnly)
{
    AiUserMessageContent::Options options;
    // The text is nothing but the mention of the attached file. Once the mention is taken out,
    // nothing is left to put in a bubble.
    options.content = QStringLiteral("@shot.png");
    MessageAttachmentModel attachment;
    attachment.fileName = QStringLiteral("shot.png");
    attachment.mimeType = QString();
    options.attachments = {attachment};
    AiUserMessageContent content(std::move(options));
    EXPECT_EQ(content.layoutKind(), AiUserMessageContent::Layout::prompt);
    EXPECT_NE(content.chips(), nullptr);
    EXPECT_EQ(content.bubble(), nullptr);
    // The mention leaves the blanks on both sides of it behind, one before and two after. They
    // must shrink to a single space between "at" and "please".
    EXPECT_EQ(AiUserMessageContent::displayContent(QStringLiteral("Look at @shot.png  please"), {attachment}),
              QStringLiteral("Look at please"));
}

// ---- The offer under a stored reply --------------------------------------------------

TEST(StoredReplyRecoveryTest, TheOfferFollowsTheTurn)
{
    using Recovery = AiInterruptedTurnRecovery;
    using State = Recovery::StoredReplyState;
    using Offer = Recovery::Offer;
    // Most states below are copies of this one with one field changed, so a different offer can be
    // traced to that field.
    State failedRecoverable;
    failedRecoverable.hasPrompt = true;
    failedRecoverable.failureShown = true;
    failedRecoverable.errorText = QStringLiteral("connection reset");
    failedRecoverable.retryOffered = true;
    State laterTurn = failedRecoverable;
    laterTurn.laterTurn = true;
    State busy = failedRecoverable;
    busy.busy = true;
    State noPrompt = failedRecoverable;
    noPrompt.hasPrompt = false;
    // Marked as unfinished but not as failed, with an error text of blanks only. Such a text
    // counts as none, and the standard sentence takes its place in the offer.
    State cutOff;
    cutOff.hasPrompt = true;
    cutOff.didNotFinish = true;
    cutOff.errorText = QStringLiteral("   ");
    State outOfMemory = failedRecoverable;
    outOfMemory.errorText = QStringLiteral("Container OOMKilled");
    State hard = failedRecoverable;
    hard.errorText = QStringLiteral("rate limit reached");
    hard.resumeOffered = false;
    // No failure and no error, so Continue comes without a detail, unlike the cut-off reply, which
    // gets a sentence.
    State continued;
    continued.hasPrompt = true;
    continued.continueOffered = true;
    // The same hard error as before, but being resumable makes the offer recoverable and changes
    // the label to "Resume".
    State resumable = hard;
    resumable.resumeOffered = true;
    State answered;
    answered.hasPrompt = true;
    struct Case {
        const char *what;
        State state;
        std::optional<Offer> offer;
    };
    // The two flags that end an offer are recoverable and changeMachine, in that order. An empty
    // offer means that nothing is shown under the reply.
    const QList<Case> cases = {
        {"later turn", laterTurn, std::nullopt},
        {"busy chat", busy, std::nullopt},
        {"no prompt", noPrompt, std::nullopt},
        {"answered", answered, std::nullopt},
        {"recoverable failure", failedRecoverable,
         Offer{"Retry", Recovery::Primary::retry, QStringLiteral("connection reset"), true, false}},
        {"hard failure", hard,
         Offer{"Retry", Recovery::Primary::retry, QStringLiteral("rate limit reached"), false, false}},
        {"cut off with no error", cutOff,
         Offer{"Continue", Recovery::Primary::continueTurn, Recovery::kFailedSentence, false, false}},
        {"out of memory", outOfMemory,
         Offer{"Retry", Recovery::Primary::retry, QStringLiteral("Container OOMKilled"), true, true}},
        {"continue without failure", continued,
         Offer{"Continue", Recovery::Primary::continueTurn, std::nullopt, true, false}},
        {"resume", resumable,
         Offer{"Resume", Recovery::Primary::retry, QStringLiteral("rate limit reached"), true, false}},
    };
    for (const Case &c : cases) {
        const std::optional<Offer> offer = Recovery::offerForStoredReply(c.state);
        ASSERT_EQ(offer.has_value(), c.offer.has_value()) << c.what;
        // The assertion above has made sure that both offers are present or both are empty, so
        // testing one is enough before reading through either.
        if (!offer)
            continue;
        EXPECT_EQ(offer->label, c.offer->label) << c.what;
        EXPECT_EQ(offer->primary, c.offer->primary) << c.what;
        EXPECT_EQ(offer->detail, c.offer->detail) << c.what;
        EXPECT_EQ(offer->recoverable, c.offer->recoverable) << c.what;
        EXPECT_EQ(offer->changeMachine, c.offer->changeMachine) << c.what;
    }
}
