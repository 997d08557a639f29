/*
 * Drives the composer's mention editing through a real text field, and checks the formatter, the
 * pill spans and the chip colours by direct calls. In the window tests, key, input method and
 * cursor events enter at the editor, the formatter adjusts the edit, and the result is read back
 * from the controller and often from the editor too, since both must agree. A token such as
 * "@lib/a.dart" is edited as one unit, so the expected offsets are its two ends. Attachments given
 * to the controller decide which pills can be tapped, and a shared viewer opener handles the tap.
 */
#include "app/ai/composer/ai_composer_chip_style.h"
#include "app/ai/composer/ai_composer_mention_pills.h"
#include "app/ai/composer/ai_composer_mention_text_editing_controller.h"
#include "app/ai/composer_bar/chat_attachment_image_viewer_widget.h"
#include "app/core/spawn.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_modal_routes.h"
#include "app/ui/orvane_text_field.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/task_runner.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

using C = AiComposerSlashCategory;

QString editUtf8(const char *text) { return QString::fromUtf8(text); }

// A window with the composer field: the mention controller and its formatter.
struct ComposerWindow {
    QWidget window;
    AiComposerMentionTextEditingController controller;
    // Owned by the window through Qt's parent link, so it is not deleted here.
    OrvaneTextField *field;

    // The text is set last, once the field has its controller and formatter and the editor has
    // focus. The result of the wait for exposure is dropped, so a timeout there does not fail a
    // test by itself.
    explicit ComposerWindow(const QString &text)
    {
        field = new OrvaneTextField(&controller, &window);
        field->setMaxLines(4);
        field->setInputFormatters({AiComposerMentionTextInputFormatter()});
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        window.resize(640, 200);
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        (void)QTest::qWaitForWindowExposed(&window);
        field->editor()->setFocus();
        setText(text, int(text.size()));
    }

    // Goes straight to the controller, with no key events. The caret counts UTF-16 units, as
    // QString does, and no composing range is set.
    void setText(const QString &text, int caret)
    {
        controller.setValue(TextEditingValue{text, TextSelection::collapsed(caret), TextRange{}});
    }
    // The text and a selection in one value, as the composer bar sets them.
    void setValue(const QString &text, int base, int extent)
    {
        // Clearing first makes the next value change text and selection together, even when the
        // same text is already there. Otherwise only the selection would differ, which is the case
        // select() is for.
        controller.setValue(TextEditingValue{});
        controller.setValue(TextEditingValue{text, TextSelection{base, extent}, TextRange{}});
    }
    // Works from the editor's side, the opposite way to setValue(). The first position becomes the
    // anchor and the second the moving end, so a base above the extent gives a backward selection.
    void select(int base, int extent)
    {
        QTextCursor cursor = field->editor()->textCursor();
        cursor.setPosition(base);
        cursor.setPosition(extent, QTextCursor::KeepAnchor);
        field->editor()->setTextCursor(cursor);
    }
    QPlainTextEdit *editor() const { return field->editor(); }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(editor(), k, mods); }
    void type(const QString &text) { QTest::keyClicks(editor(), text); }
    QString text() const { return controller.text(); }
    TextSelection selection() const { return controller.selection(); }
    int editorCaret() const { return editor()->textCursor().position(); }
    // Gives a point in viewport coordinates, so mouse events must be sent to the viewport. The
    // caret rectangle sits at the left edge of the character, and two pixels more land on the
    // character itself. textCursor() returns a copy, so asking for a point does not move the
    // caret.
    QPoint pointInside(int offset) const
    {
        QTextCursor cursor = editor()->textCursor();
        cursor.setPosition(offset);
        return editor()->cursorRect(cursor).center() + QPoint(2, 0);
    }
};

} // namespace

TEST(AiComposerMentionEditingTest, BackspaceAndTypingTreatTokensAsUnits)
{
    // The token is 11 characters long and starts at 4, so the caret begins at 15. One Backspace
    // takes all 11 and leaves the space before them.
    ComposerWindow w(editUtf8("see @lib/a.dart"));
    w.key(Qt::Key_Backspace);
    EXPECT_EQ(w.text(), editUtf8("see "));
    EXPECT_EQ(w.selection(), TextSelection::collapsed(4));
    // The controller's text is not enough: the editor holds its own document, which must show the
    // same result.
    EXPECT_EQ(w.editor()->toPlainText(), editUtf8("see "));

    // A letter typed right behind a token gets a space in front, so it does not join the path: 11
    // + 1 + 1 puts the caret at 13.
    w.setText(editUtf8("@lib/a.dart"), 11);
    w.type(editUtf8("x"));
    EXPECT_EQ(w.text(), editUtf8("@lib/a.dart x"));
    EXPECT_EQ(w.selection(), TextSelection::collapsed(13));
    EXPECT_EQ(w.editorCaret(), 13);

    // A typed space already separates, so no second one is added.
    w.setText(editUtf8("@lib/a.dart"), 11);
    w.type(editUtf8(" "));
    EXPECT_EQ(w.text(), editUtf8("@lib/a.dart "));

    // A half-typed word only becomes a token once it holds a slash or dot.
    w.setText(QString(), 0);
    // The keys arrive one at a time. If "@l" already counted as a token, the "i" after it would be
    // pushed away by a space.
    w.type(editUtf8("@lib/"));
    EXPECT_EQ(w.text(), editUtf8("@lib/"));
}

TEST(AiComposerMentionEditingTest, CaretAndSelectionKeepOutOfTokens)
{
    ComposerWindow w(editUtf8("@lib/a.dart"));
    w.setText(editUtf8("@lib/a.dart"), 0);
    // One step right would land at 1, inside the token, so the caret goes on to the far end at 11.
    // Moving left from there returns to 0 in the same way.
    w.key(Qt::Key_Right);
    EXPECT_EQ(w.selection(), TextSelection::collapsed(11));
    EXPECT_EQ(w.editorCaret(), 11);
    w.key(Qt::Key_Left);
    EXPECT_EQ(w.selection(), TextSelection::collapsed(0));
    EXPECT_EQ(w.editorCaret(), 0);

    // The first two steps reach 4, the token's start, which is still outside it. The third would
    // reach 5 and so extends to 15, while the base stays at 2.
    w.setText(editUtf8("see @lib/a.dart"), 2);
    w.key(Qt::Key_Right, Qt::ShiftModifier);
    w.key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(w.selection(), (TextSelection{2, 4}));
    w.key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(w.selection(), (TextSelection{2, 15}));
    EXPECT_EQ(w.editor()->textCursor().selectionEnd(), 15);
}

TEST(AiComposerMentionEditingTest, ReplacingInsideATokenAndPasting)
{
    ComposerWindow w(editUtf8("see @lib/a.dart"));
    // A selection made in the field grows over the token it touches, so
    // typing replaces the whole token.
    w.select(4, 5);
    // Only the "@" was selected, yet the range grows to the token's end at 15.
    EXPECT_EQ(w.selection(), (TextSelection{4, 15}));
    w.type(editUtf8("y"));
    EXPECT_EQ(w.text(), editUtf8("see y"));

    // A selection set from code together with the text stays as given: its
    // first character replaced swaps the whole token, its last is refused.
    w.setValue(editUtf8("see @lib/a.dart"), 4, 5);
    w.type(editUtf8("y"));
    EXPECT_EQ(w.text(), editUtf8("see y"));
    // This selects the final "t". The refused edit must leave the controller and the editor with
    // the same unchanged text.
    w.setValue(editUtf8("see @lib/a.dart"), 14, 15);
    w.type(editUtf8("y"));
    EXPECT_EQ(w.text(), editUtf8("see @lib/a.dart"));
    EXPECT_EQ(w.editor()->toPlainText(), editUtf8("see @lib/a.dart"));
    // Three characters replaced is a bulk edit: taken as typed.
    w.setValue(editUtf8("see @lib/a.dart"), 12, 15);
    w.type(editUtf8("y"));
    // Offsets 12 to 15 are "art", so the "y" lands after "@lib/a.d" and the rest of the token
    // stays.
    EXPECT_EQ(w.text(), editUtf8("see @lib/a.dy"));

    w.setText(editUtf8("@lib/a.dart"), 11);
    // Pasting three characters adds no space, unlike the single "x" typed behind the same token
    // earlier.
    QApplication::clipboard()->setText(editUtf8("xyz"));
    w.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.text(), editUtf8("@lib/a.dartxyz"));
}

TEST(AiComposerMentionEditingTest, APreeditChangesNothingUntilCommitted)
{
    ComposerWindow w(editUtf8("@lib/a.dart"));
    // An input method shows the "x" before it is accepted. Until then the controller's text must
    // not hold it, and no separating space may be set.
    QInputMethodEvent preedit(editUtf8("x"), {});
    QApplication::sendEvent(w.editor(), &preedit);
    EXPECT_EQ(w.text(), editUtf8("@lib/a.dart"));
    EXPECT_TRUE(AiComposerMentionFormatter::isComposing(w.controller.value()));
    // The composing part is underlined; the token before it stays a pill.
    const StyledTextSpans spans = w.controller.buildTextSpan(w.field, SpanStyle{}, true);
    // An ASSERT, because the two spans are indexed right after it.
    ASSERT_EQ(spans.size(), 2);
    EXPECT_TRUE(spans[0].style.background.has_value());
    EXPECT_TRUE(spans[1].style.underline);

    // The commit is handled like a typed letter: the space goes in before the "x" and composing
    // ends.
    QInputMethodEvent commit;
    commit.setCommitString(editUtf8("x"));
    QApplication::sendEvent(w.editor(), &commit);
    EXPECT_EQ(w.text(), editUtf8("@lib/a.dart x"));
    EXPECT_FALSE(AiComposerMentionFormatter::isComposing(w.controller.value()));
}

TEST(AiComposerMentionEditingTest, AQuoteTypedAfterAFolderTokenEnds)
{
    // The space set after the token and the compaction of "/ \"...\"" once
    // undid each other for ever, freezing the window.
    ComposerWindow w(editUtf8("@src/ say \"hi\""));
    // The caret is right behind "@src/". The quote typed there gets a space in front, so 5 + 2
    // gives 7, and the space that was already there stays after the quote.
    w.setText(editUtf8("@src/ say \"hi\""), 5);
    w.type(editUtf8("\""));
    EXPECT_EQ(w.text(), editUtf8("@src/ \" say \"hi\""));
    EXPECT_EQ(w.selection(), TextSelection::collapsed(7));
    EXPECT_EQ(w.editor()->toPlainText(), w.text());
    EXPECT_EQ(w.editorCaret(), 7);

    // A letter typed next to the same letter leaves the caret after it.
    w.setText(editUtf8("hello"), 3);
    // Typing "l" between "hel" and "lo" gives the same text whichever "l" is taken as the new one,
    // so comparing texts cannot place the caret. It must be 4, one past where it was.
    w.type(editUtf8("l"));
    EXPECT_EQ(w.text(), editUtf8("helllo"));
    EXPECT_EQ(w.selection(), TextSelection::collapsed(4));
}

TEST(AiComposerMentionEditingTest, EveryTypedCharacterEnds)
{
    // Each character typed at each caret of texts mixing tokens, quotes and
    // spaces: the formatter answers, with the previous text or one that
    // holds the typed character.
    const QString texts[] = {
        editUtf8("@src/ say \"hi\""), editUtf8("/lib/ \"a b\" @x.y \""), editUtf8("@ \"a\" / \"b @c/\""),
        editUtf8("@\"a b\"/x.y \"\" @p:q"), editUtf8("a @b/ \" / \" @ \"")};
    const QString typed[] = {editUtf8("\""), editUtf8(" "), editUtf8("@"), editUtf8("/"), editUtf8("x")};
    for (const QString &text : texts) {
        // The bound is inclusive, so the place after the last character is tried too.
        for (int caret = 0; caret <= text.size(); ++caret) {
            for (const QString &ch : typed) {
                // These two values stand for the field before and after a plain insertion, with
                // the caret one further on. The formatter is called directly, so no window is
                // needed, and an edit that never settled would hang the test here.
                const TextEditingValue previous{text, TextSelection::collapsed(caret), TextRange{}};
                const TextEditingValue value{text.left(caret) + ch + text.mid(caret),
                                             TextSelection::collapsed(caret + 1), TextRange{}};
                const TextEditingValue out = AiComposerMentionTextInputFormatter::formatEditUpdate(previous, value);
                EXPECT_TRUE(out.text == text || out.text.contains(ch)) << qPrintable(text) << " at " << caret << " typed " << qPrintable(ch);
                // The formatter may lengthen or shorten the text, so the selection is checked
                // against the returned text and not the one passed in.
                EXPECT_TRUE(out.selection.start() >= 0 && out.selection.end() <= out.text.size())
                    << qPrintable(text) << " at " << caret << " typed " << qPrintable(ch);
            }
        }
    }
}

// Calls the formatter's steps one by one. The last argument of _alignSelection is the caret's
// earlier offset. In the final case both 3 and the earlier 4 lie inside the token, so distance
// decides: 3 is three away from 0 and eight away from 11, and the caret goes to 0.
TEST(AiComposerMentionEditingTest, NormalizeEditRules)
{
    using F = AiComposerMentionFormatter;
    // Closing the quote completes the mention, so the space between "@" and the opening quote is
    // dropped. The text shrinks from 7 to 6 and the caret follows.
    const TextEditingValue previous{editUtf8("@ \"a b"), TextSelection::collapsed(6), TextRange{}};
    const TextEditingValue typed{editUtf8("@ \"a b\""), TextSelection::collapsed(7), TextRange{}};
    EXPECT_EQ(F::normalizeEdit(std::nullopt, typed, previous),
              (TextEditingValue{editUtf8("@\"a b\""), TextSelection::collapsed(6), TextRange{}}));
    // A negative selection is left alone.
    const TextEditingValue none{editUtf8("@lib/a.dart"), TextSelection{}, TextRange{}};
    EXPECT_EQ(F::_alignSelection(none, F::tokensIn(none.text), std::nullopt, 0), none);
    // Inside the exclusion nothing is aligned.
    const TextEditingValue inside{editUtf8("@lib/a.dart"), TextSelection::collapsed(3), TextRange{}};
    // The caret at 3 lies within the excluded range 0 to 5, so it may stay inside the token.
    EXPECT_EQ(F::_alignSelection(inside, F::tokensIn(inside.text), AiComposerTextRange{0, 5}, 3), inside);
    // From inside, the nearer end wins.
    EXPECT_EQ(F::_alignSelection(inside, F::tokensIn(inside.text), std::nullopt, 4).selection,
              TextSelection::collapsed(0));
}

TEST(AiComposerMentionPillsTest, SpansKeepEveryOffset)
{
    using P = AiComposerMentionPills;
    SpanStyle base;
    base.size = 14;
    // The three spans are 7, 1 and 5 characters long and together give the 13 of the input.
    // Nothing may be added or dropped, or offsets in the drawn text would no longer match the
    // controller's.
    const StyledTextSpans two = P::buildSpans(std::nullopt, base, nullptr, editUtf8("@a.dart @lib/"));
    ASSERT_EQ(two.size(), 3);
    EXPECT_EQ(two[0].text, editUtf8("@a.dart"));
    EXPECT_EQ(two[1].text, editUtf8(" "));
    // The gap between two pills keeps the base style untouched.
    EXPECT_EQ(two[1].style, base);
    EXPECT_EQ(two[2].text, editUtf8("@lib/"));
    EXPECT_EQ(two[0].style.background, QColor::fromRgba(0xFF2C3A52));
    EXPECT_EQ(two[0].style.foreground, QColor::fromRgba(0xFFB7CBE8));
    EXPECT_EQ(two[0].style.weight, 600);
    EXPECT_EQ(two[0].style.size, 14.0);
    EXPECT_EQ(two[0].style.height, 1.45);

    // Empty text still yields one span, an empty one, not an empty list.
    const StyledTextSpans empty = P::buildSpans(std::nullopt, base, nullptr, QString());
    ASSERT_EQ(empty.size(), 1);
    EXPECT_EQ(empty[0].text, QString());
    const StyledTextSpans plain = P::buildSpans(std::nullopt, base, nullptr, editUtf8("no tokens here"));
    ASSERT_EQ(plain.size(), 1);
    EXPECT_EQ(plain[0].style, base);
    // The range 2 to 4 covers just part of the token at 2 to 9, but that is enough to leave the
    // whole token plain and merged with the text before it.
    const StyledTextSpans excluded = P::buildSpans(std::nullopt, base, nullptr, editUtf8("x @a.dart"), AiComposerTextRange{2, 4});
    ASSERT_EQ(excluded.size(), 1);
    EXPECT_EQ(excluded[0].text, editUtf8("x @a.dart"));

    // Without a font size: the window-scaled size 12 and height 1.45.
    const StyledTextSpans sized = P::buildSpans(std::nullopt, SpanStyle{}, nullptr, editUtf8("/this-project"));
    ASSERT_EQ(sized.size(), 1);
    EXPECT_DOUBLE_EQ(*sized[0].style.size, CustomTextSize::size12(nullptr));
    // This is the project background from the chip colour table, not the one for files.
    EXPECT_EQ(sized[0].style.background, QColor::fromRgba(0xFF1F3A30));
}

TEST(AiComposerMentionPillsTest, OnlyPreviewableAttachmentsGetATap)
{
    AiComposerMentionTextEditingController controller;
    // The last entry is an image named "lib", the same as the first part of "@lib/x.png". That
    // token must still get no tap, so the name has to match the whole token.
    controller.setPendingAttachments({{"a1", "shot.png", "image/png", 3, "/tmp/shot.png"},
                                      {"a2", "logo.svg", "image/svg+xml", 3, "/tmp/logo.svg"},
                                      {"a3", "doc.pdf", "application/pdf", 3, "/tmp/doc.pdf"},
                                      {"a4", "lib", "image/png", 3, "/tmp/lib"}});
    const auto &lookup = controller.attachmentLookup();
    struct Case {
        QString token;
        bool tap;
    };
    // A tap needs "@", a known attachment name and a previewable type. The SVG fails on its type
    // although it is an image, and "/shot.png" fails on its first character.
    const std::vector<Case> cases{{editUtf8("@shot.png"), true},   {editUtf8("@logo.svg"), false}, {editUtf8("@doc.pdf"), false},
                                  {editUtf8("@other.png"), false}, {editUtf8("@lib/x.png"), false}, {editUtf8("/shot.png"), false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.token.toStdString());
        EXPECT_EQ(AiComposerMentionPills::_pillSpan(lookup, SpanStyle{}, nullptr, c.token).hasTap(), c.tap);
    }
    EXPECT_FALSE(AiComposerMentionPills::_pillSpan(std::nullopt, SpanStyle{}, nullptr, editUtf8("@shot.png")).hasTap());
    // With no attachments there is no lookup at all, the same state as the std::nullopt passed
    // just above.
    controller.setPendingAttachments({});
    EXPECT_FALSE(controller.attachmentLookup().has_value());
}

TEST(AiComposerMentionPillsTest, ChipColoursAndModeTints)
{
    struct Case {
        C category;
        quint32 background;
        quint32 foreground;
    };
    // Files, folders and recent items share one pair of colours, so these cannot be told apart by
    // colour.
    const std::vector<Case> cases{
        {C::pages, 0xFF4A3C2A, 0xFFE8D5B5},         {C::files, 0xFF2C3A52, 0xFFB7CBE8},
        {C::folders, 0xFF2C3A52, 0xFFB7CBE8},       {C::recent, 0xFF2C3A52, 0xFFB7CBE8},
        {C::project, 0xFF1F3A30, 0xFFB8E6C8},       {C::otherProjects, 0xFF443220, 0xFFF0D0A8},
        {C::pinnedProjects, 0xFF3A3520, 0xFFE8DCA0}, {C::commands, 0xFF2E2E38, 0xFFD0D0D8},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AiComposerChipStyle::colorsFor(c.category), (AiComposerChipColors{c.background, c.foreground}));
    // The leading byte is 0x38 for each mode, where the chip colours have 0xFF. Auto and plan
    // share a tint, and so do debug and multitask.
    EXPECT_EQ(AiAgentModePresentation::iconBackground(AiAgentMode::auto_), 0x38F7951Fu);
    EXPECT_EQ(AiAgentModePresentation::iconBackground(AiAgentMode::plan), 0x38F7951Fu);
    EXPECT_EQ(AiAgentModePresentation::iconBackground(AiAgentMode::agent), 0x38F26623u);
    EXPECT_EQ(AiAgentModePresentation::iconBackground(AiAgentMode::debug), 0x38FBB03Au);
    EXPECT_EQ(AiAgentModePresentation::iconBackground(AiAgentMode::multitask), 0x38FBB03Au);
    EXPECT_EQ(AiAgentModePresentation::iconBackground(AiAgentMode::ask), 0x38D5D2D0u);
}

TEST(AiComposerMentionPillsTest, TheFieldDrawsPillsAndTheirTapOpensTheViewer)
{
    QTemporaryDir dir;
    // The picture is a real file on disk, since the test later expects the viewer to show it.
    const QString png = dir.filePath(editUtf8("shot.png"));
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(png));
    // The opener is shared by the whole class, so it is cleared at the end. It starts the viewer
    // through spawn(), and the test therefore has to wait for the route to appear.
    AiComposerMentionPills::setViewerOpener([](QWidget *context, const ChatAttachmentPreviewSource &source) {
        spawn(ChatAttachmentImageViewerWidget::show(context, source), editUtf8("viewer"));
    });

    // Offsets used for the clicks: "@lib/a.dart" covers 4 to 15, "@shot.png" 20 to 29 and
    // "@logo.svg" 30 to 39. So 33 is inside the SVG's pill and 22 inside the PNG's.
    ComposerWindow w(editUtf8("see @lib/a.dart and @shot.png @logo.svg"));
    w.controller.setPendingAttachments({{"a1", "shot.png", "image/png", 3, png},
                                        {"a2", "logo.svg", "image/svg+xml", 3, dir.filePath(editUtf8("logo.svg"))}});
    w.setText(editUtf8("see @lib/a.dart and @shot.png @logo.svg"), 0);
    QApplication::processEvents();

    const QImage shot = w.window.grab().toImage();
    // Saves the picture for a look by eye when the variable names a folder; the checks do not
    // depend on it.
    if (const QByteArray out = qgetenv("ORVANE_TEST_PICTURES"); !out.isEmpty())
        shot.save(QString::fromLocal8Bit(out) + editUtf8("/composer_pills.png"));
    int pillPixels = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            // Only exact matches with the file pill's background count, so blended edges and
            // letters are left out. The limit of 50 shows that pills were painted without fixing
            // their size.
            if (shot.pixel(x, y) == 0xFF2C3A52)
                ++pillPixels;
        }
    }
    EXPECT_GT(pillPixels, 50);

    // The SVG's pill has no tap: a click only moves the caret.
    QTest::mouseClick(w.editor()->viewport(), Qt::LeftButton, {}, w.pointInside(33));
    QApplication::processEvents();
    EXPECT_EQ(OrvaneModalRoutes::instance().topFor(&w.window), nullptr);

    // Hovering is checked before the click: a pill with a tap shows the hand cursor.
    QTest::mouseMove(w.editor()->viewport(), w.pointInside(22));
    EXPECT_EQ(w.editor()->viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(w.editor()->viewport(), Qt::LeftButton, {}, w.pointInside(22));
    // Must be an ASSERT, since the route is dereferenced on the following lines.
    ASSERT_TRUE(pumpUntil([&] { return OrvaneModalRoutes::instance().topFor(&w.window) != nullptr; }, 3000));
    OrvaneModalRoute *route = OrvaneModalRoutes::instance().topFor(&w.window);
    auto *viewer = route->findChild<ChatAttachmentImageViewerWidget *>();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->showsPicture());
    // Closing is waited for as well, so the route is gone before the window is destroyed.
    route->pop();
    EXPECT_TRUE(pumpUntil([&] { return OrvaneModalRoutes::instance().topFor(&w.window) == nullptr; }, 3000));
    AiComposerMentionPills::setViewerOpener({});
}
