/*
 * Checks the two popups that open over the editor, the list of code templates and the context
 * menu, first through a live view and then for drawing and pointer handling. Typed keys or a
 * changed offset in one of the view's notifiers open a popup; the tests then read its visible
 * rows, its place and its colours. Choosing a row must change the text or the selection and close
 * the popup. A second fixture builds the list without an editor, so that its scrolling and its row
 * states can be seen alone. Animation and typing delays follow the harness clock.
 */
#include "scrivet/view/scrivet_context_menu.h"
#include "scrivet/view/scrivet_suggestion_popup.h"
#include "tests/fixtures/task_runner.h"
#include "tests/scrivet/scrivet_view_harness.h"

#include <QClipboard>
#include <QGuiApplication>

namespace orvane::test {
namespace {

// Every "Name" in a body is a placeholder, as the IDE builds its templates.
CustomCodeSnippet popupSnippet(const QString &label, const QString &body)
{
    CustomCodeSnippet snippet{label, body, {}};
    // The search goes on one character after each hit and ends when indexOf gives -1. For the body
    // of "stless" the offsets are 6 and 29, counted in the body as written, before any indentation
    // is added.
    for (qsizetype at = body.indexOf(QStringLiteral("Name")); at >= 0;
         at = body.indexOf(QStringLiteral("Name"), at + 1))
        snippet.placeholderOffsets.insert(at);
    return snippet;
}

class ScrivetPopupsTest : public ScrivetViewHarness {
protected:
    void SetUp() override
    {
        ScrivetViewHarness::SetUp();
        // The templates are put in config here and the view is made later, by open, so each view a
        // test makes starts with them. Their order matters: it is the order shown when nothing has
        // been typed.
        config.customCodeSnippets = {
            popupSnippet(QStringLiteral("stl"), QStringLiteral("class Name extends Plain {\n  build() {}\n}")),
            popupSnippet(QStringLiteral("stless"), QStringLiteral("class Name extends Plain {\n  Name();\n}")),
            popupSnippet(QStringLiteral("stf"), QStringLiteral("class Name extends Live {}")),
            popupSnippet(QStringLiteral("stful"),
                         QStringLiteral("class Name extends Live {\n  NameState make() => NameState();\n}")),
            popupSnippet(QStringLiteral("stanim"), QStringLiteral("class Name extends Moving {}")),
        };
    }
    void open(const QString &text = QString(), qint64 caret = 0)
    {
        makeView(text, caret);
        focusView();
    }
    QStringList shownRows() const
    {
        // A hidden popup gives an empty list, whatever rows it still holds, so one comparison
        // covers both closing and content.
        ScrivetSuggestionPopup *popup = view->suggestionPopup();
        return popup->isVisible() ? popup->rowLabels() : QStringList();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(view->codeField(), k, mods); }
    void typeKeys(const QString &text) { QTest::keyClicks(view->codeField(), text); }
    static QStringList allFive()
    {
        // The order expected once a prefix has been typed: shorter labels first, and labels of
        // equal length by alphabet. It differs on purpose from the order in SetUp.
        return {QStringLiteral("stf"), QStringLiteral("stl"), QStringLiteral("stful"), QStringLiteral("stanim"),
                QStringLiteral("stless")};
    }
};

TEST_F(ScrivetPopupsTest, TypingAPrefixListsTheMatchingTemplates)
{
    struct Case {
        const char *typed;
        QStringList rows;
    };
    // One letter is not enough to open the list. A space ends the word and closes it, and a letter
    // that matches no label closes it as well.
    const Case cases[] = {
        {"s", {}},
        {"st", allFive()},
        {"stl", {QStringLiteral("stl"), QStringLiteral("stless")}},
        {"stl ", {}},
        {"stlx", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        open();
        typeKeys(QString::fromUtf8(c.typed));
        EXPECT_EQ(shownRows(), c.rows);
        // Each case needs a fresh editor, or the text typed before would become part of the next
        // prefix.
        window.reset();
    }
}

TEST_F(ScrivetPopupsTest, PastingOpensNothingAndTheTriggerKeyListsTheRest)
{
    open();
    QGuiApplication::clipboard()->setText(QStringLiteral("st"));
    key(Qt::Key_V, Qt::ControlModifier);
    // The paste may take effect only after the event loop has run, so the test waits for the text.
    // Checking the rows earlier could pass before anything was inserted.
    ASSERT_TRUE(pumpUntil([this] { return controller->text() == QStringLiteral("st"); }));
    EXPECT_EQ(shownRows(), QStringList());
    key(Qt::Key_Space, Qt::ControlModifier);
    // The same "st" that opened nothing when pasted is used as the prefix once the list is asked
    // for.
    EXPECT_EQ(shownRows(), allFive());
    key(Qt::Key_Escape);
    EXPECT_EQ(shownRows(), QStringList());
    window.reset();

    // With nothing typed the request lists every template in its order.
    open();
    key(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(shownRows(), (QStringList{QStringLiteral("stl"), QStringLiteral("stless"), QStringLiteral("stf"),
                                        QStringLiteral("stful"), QStringLiteral("stanim")}));
}

TEST_F(ScrivetPopupsTest, DownAndUpWrapAndKeepTheRowInView)
{
    open();
    typeKeys(QStringLiteral("st"));
    ASSERT_EQ(shownRows().size(), 5);
    EXPECT_EQ(view->suggestionPopup()->highlightedRow(), 0);
    key(Qt::Key_Up);
    // Up from the first of five rows goes to index 4, and Down from there returns to 0. The view's
    // index and the row shown by the popup are checked side by side, as they are kept separately.
    EXPECT_EQ(view->selectedSuggestionIndex(), 4);
    EXPECT_EQ(view->suggestionPopup()->highlightedRow(), 4);
    key(Qt::Key_Down);
    EXPECT_EQ(view->selectedSuggestionIndex(), 0);
    key(Qt::Key_Down);
    EXPECT_EQ(view->suggestionPopup()->highlightedRow(), 1);
}

// The list shrinks under a highlighted row: nothing shows highlighted, yet
// Enter inserts a row of the list, never the label as text.
TEST_F(ScrivetPopupsTest, EnterAfterTheListShrankBelowTheRowInsertsASnippet)
{
    open();
    typeKeys(QStringLiteral("st"));
    for (int i = 0; i < 4; ++i)
        key(Qt::Key_Down);
    // Index 4 is what makes the next step a test: typing "l" leaves two rows, so the index now
    // points past the end.
    ASSERT_EQ(view->selectedSuggestionIndex(), 4);
    typeKeys(QStringLiteral("l"));
    ASSERT_EQ(shownRows(), (QStringList{QStringLiteral("stl"), QStringLiteral("stless")}));
    EXPECT_EQ(view->suggestionPopup()->highlightedRow(), std::nullopt);
    key(Qt::Key_Return);
    // Index 4 does not exist in a list of two, and the template inserted is that of the last row,
    // "stless".
    EXPECT_EQ(controller->text(), QStringLiteral("class Name extends Plain {\n  Name();\n}"));
    EXPECT_EQ(shownRows(), QStringList());
    // Accepting a row also sets the index back, so the next list starts at its first row.
    EXPECT_EQ(view->selectedSuggestionIndex(), 0);
}

TEST_F(ScrivetPopupsTest, AnIndentedLineIndentsTheBodyAndShiftsThePlaceholders)
{
    // The four spaces before the caret are the indentation which the lines after the first must
    // take over.
    open(QStringLiteral("    "), 4);
    typeKeys(QStringLiteral("stles"));
    ASSERT_EQ(shownRows(), QStringList{QStringLiteral("stless")});
    key(Qt::Key_Tab);
    const QString expected = QStringLiteral("    class Name extends Plain {\n      Name();\n    }");
    EXPECT_EQ(controller->text(), expected);
    // The main caret goes to the first placeholder, offset 10: the four spaces plus 6 in the body.
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(expected.indexOf(QStringLiteral("Name"))));
    ASSERT_EQ(controller->multiCursors().size(), 1);
    EXPECT_EQ(controller->multiCursors().front().line, 1);
    // The second placeholder has two spaces before it in the body and gains four from the line,
    // which makes character 6. Had its offset not been shifted along with the text, the cursor
    // would land too early.
    EXPECT_EQ(controller->multiCursors().front().character, 6);
}

TEST_F(ScrivetPopupsTest, ThreeNamePlaceholdersAreEditedTogether)
{
    open();
    typeKeys(QStringLiteral("stfu"));
    ASSERT_EQ(shownRows(), QStringList{QStringLiteral("stful")});
    key(Qt::Key_Return);
    // The body has three placeholders: the main caret takes one and the added cursors the other
    // two.
    EXPECT_EQ(controller->multiCursors().size(), 2);
    typeKeys(QStringLiteral("X"));
    // Gives the typing buffer time to flush before the text is read.
    clock.advance(200);
    EXPECT_EQ(controller->text(),
              QStringLiteral("class XName extends Live {\n  XNameState make() => XNameState();\n}"));
}

TEST_F(ScrivetPopupsTest, TheListIsAThirdOfAWideWindowAtMost400)
{
    struct Case {
        int window;
        double width;
    };
    // A window of 1000 gives 300 and one of 2000 is held at 400. The narrower 600 gets 378, a
    // larger share of its width, so that labels keep enough room.
    for (const Case c : {Case{1000, 300}, Case{600, 378}, Case{2000, 400}}) {
        SCOPED_TRACE(c.window);
        EXPECT_DOUBLE_EQ(Scrivet::suggestionListWidth(c.window), c.width);
        open();
        // The window gets its size before the list opens. The width function is checked alone
        // first, so a failure shows whether the rule or its use is at fault.
        window->resize(c.window, kHeight);
        typeKeys(QStringLiteral("st"));
        EXPECT_EQ(view->suggestionPopup()->width(), int(c.width));
        window.reset();
    }
}

TEST_F(ScrivetPopupsTest, TheListOpensAboveACaretNearTheBottom)
{
    open();
    typeKeys(QStringLiteral("st"));
    const double fontSize = 14;
    // The offset is set by hand, which moves the list without the need for a caret at that height.
    view->suggestionOffsetNotifier().setValue(QPointF(100, 40));
    // Below the caret the list starts one font size and a gap of 10 further down: 40 + 14 + 10 =
    // 64.
    EXPECT_EQ(view->suggestionPopup()->geometry().top(), int(40 + fontSize + 10));
    view->suggestionOffsetNotifier().setValue(QPointF(100, 700));
    // Above it, the bottom edge stays 10 over the offset. Five rows of 24 are 120 high, so the top
    // is 700 - 10 - 120 = 570.
    EXPECT_EQ(view->suggestionPopup()->geometry().top(), 700 - 10 - 5 * 24);
    EXPECT_EQ(view->suggestionPopup()->geometry().left(), 100);
}

TEST_F(ScrivetPopupsTest, ContextMenuRowsFollowTheSelectionAndReadOnly)
{
    struct Case {
        const char *name;
        EditorSelection selection;
        bool readOnly;
        QStringList rows;
    };
    // Cut and Copy need a selection, Cut and Paste need a text that may be changed, and Select All
    // is there in each case.
    const Case cases[] = {
        {"collapsed", EditorSelection::collapsed(2), false, {QStringLiteral("Paste"), QStringLiteral("Select All")}},
        {"selected",
         EditorSelection(0, 3),
         false,
         {QStringLiteral("Cut"), QStringLiteral("Copy"), QStringLiteral("Paste"), QStringLiteral("Select All")}},
        {"read-only selected", EditorSelection(0, 3), true, {QStringLiteral("Copy"), QStringLiteral("Select All")}},
        {"read-only collapsed", EditorSelection::collapsed(2), true, {QStringLiteral("Select All")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(QStringLiteral("hello world"));
        controller->setSelection(c.selection);
        // The flag is set on the controller before the menu opens, since the rows are chosen from
        // the state at that time. It is set back before the window goes.
        controller->readOnly = c.readOnly;
        view->contextMenuOffsetNotifier().setValue(QPointF(50, 60));
        ScrivetContextMenu *menu = view->contextMenu();
        ASSERT_TRUE(menu->isVisible());
        EXPECT_EQ(menu->rowLabels(), c.rows);
        EXPECT_EQ(menu->pos(), QPoint(50, 60));
        controller->readOnly = false;
        window.reset();
    }
}

TEST_F(ScrivetPopupsTest, AMenuRowRunsItsActionAndClosesWithoutReachingTheText)
{
    open(QStringLiteral("hello world"), 2);
    view->contextMenuOffsetNotifier().setValue(QPointF(50, 60));
    ScrivetContextMenu *menu = view->contextMenu();
    ASSERT_EQ(menu->rowLabels().last(), QStringLiteral("Select All"));
    // With a collapsed caret the menu has two rows, so one and a half row heights is the middle of
    // the second, "Select All". The check above guards that assumption.
    const int rowHeight = menu->height() / int(menu->rowLabels().size());
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, QPoint(10, rowHeight * 3 / 2));
    // All 11 characters stay selected. Had the click gone through to the text below, it would have
    // placed a caret and cleared the selection.
    EXPECT_EQ(controller->selection(), EditorSelection(0, 11));
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(view->contextMenuOffsetNotifier().value(), QPointF(-1, -1));
}

TEST_F(ScrivetPopupsTest, TheMenuCardStandsOutFromTheEditorItOpensOn)
{
    struct Case {
        const char *name;
        QColor editor;
        bool lifted;
    };
    const Case cases[] = {
        {"dark theme", QColor(0x1A, 0x1A, 0x26), true},
        {"light theme", QColor(Qt::white), false},
    };
    open(QStringLiteral("hello world"), 2);
    view->contextMenuOffsetNotifier().setValue(QPointF(50, 60));
    ScrivetContextMenu *menu = view->contextMenu();
    const SuggestionStyle style = view->suggestionStyle();
    // The lift on a dark editor comes with elevation, so a flat style would leave nothing to test.
    ASSERT_GT(style.elevation, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument is the colour of the editor behind the menu, so both themes can be
        // tried on one open menu.
        menu->setRows({{QStringLiteral("Select All"), QString(), {}}}, style, c.editor);
        // Between the label and the shortcut, below the corner's curve.
        const QColor painted = menu->grab().toImage().pixelColor(menu->width() / 2, 2);
        EXPECT_EQ(painted.rgb(), menu->surfaceColor().rgb());
        if (c.lifted) {
            // On white the surface keeps the editor's own colour, as it cannot get any lighter; on
            // a dark editor it has to be visibly lighter.
            EXPECT_GT(painted.lightnessF(), c.editor.lightnessF() + 0.05);
        } else {
            EXPECT_EQ(painted.rgb(), c.editor.rgb());
        }
    }
}

// A standalone list with distinct, opaque colours so each pointer state
// can be read back from the picture.
class ScrivetSuggestionRowsTest : public ScrivetViewHarness {
protected:
    void SetUp() override
    {
        ScrivetViewHarness::SetUp();
        style.backgroundColor = QColor(255, 255, 255);
        style.selectedBackgroundColor = QColor(0, 0, 200);
        style.hoverColor = QColor(0, 200, 0);
        style.splashColor = QColor(200, 0, 0);
        style.focusColor = QColor(200, 200, 0);
        style.labelTextStyle.fontFamily = QStringLiteral("DejaVu Sans");
        host = std::make_unique<QWidget>();
        host->resize(400, 500);
        // The host widget is the popup's parent and deletes it, so the plain pointer must not be
        // deleted by a test. The popup also works with the fixture's scroll controller, which has
        // to outlive it.
        popup = new ScrivetSuggestionPopup(&scroll, host.get());
        popup->setOnRowClicked([this](int row) { clicked << row; });
    }
    void TearDown() override
    {
        // The host goes first and takes the popup with it, while the scroll controller and the
        // harness still exist.
        host.reset();
        ScrivetViewHarness::TearDown();
    }
    void showRows(int count, std::optional<int> highlighted = std::nullopt)
    {
        QStringList labels;
        for (int i = 0; i < count; ++i)
            labels << QStringLiteral("row%1").arg(i);
        // Rows are 24 high and the popup grows with them up to its limit: 5 rows make 120, while
        // 50 would need 1200 and are cut off, which gives the list something to scroll.
        popup->setGeometry(0, 0, 300, int(std::min<double>(ScrivetSuggestionPopup::kMaxExtent, count * 24.0)));
        popup->setRows(labels, highlighted, style, QColor(0, 0, 0));
        host->show();
        popup->show();
    }
    // A pixel inside the row's padding, left of the icon, in view space.
    QColor rowFill(int row) const
    {
        // The popup is drawn anew on each call, so the colour is that of the present state. The
        // sample is taken at half the row's height, less the scroll position: row 3 of an
        // unscrolled list is read at y = 84.
        const QImage picture = popup->grab().toImage();
        return picture.pixelColor(4, int(row * 24 + 12 - scroll.ruruvPixels()));
    }
    SuggestionStyle style;
    ScrivetScrollController scroll;
    std::unique_ptr<QWidget> host;
    ScrivetSuggestionPopup *popup = nullptr;
    // Rows reported by the click callback, in order; it stays empty when a press was not taken as
    // a click.
    QList<int> clicked;
};

TEST_F(ScrivetSuggestionRowsTest, RowsShowHoverAndSplashUnderTheHighlight)
{
    showRows(5, 1);
    EXPECT_EQ(rowFill(0), style.backgroundColor);
    EXPECT_EQ(rowFill(1), style.selectedBackgroundColor);

    QTest::mouseMove(popup, QPoint(40, 2 * 24 + 12));
    EXPECT_EQ(popup->hoveredRow(), 2);
    EXPECT_EQ(rowFill(2), style.hoverColor);
    QTest::mouseMove(popup, QPoint(40, 1 * 24 + 12));
    EXPECT_EQ(rowFill(1), style.selectedBackgroundColor) << "the highlight stays on top of the hover";
    // Hover belongs to one row at a time: moving on to row 1 must clear row 2.
    EXPECT_EQ(rowFill(2), style.backgroundColor);

    QTest::mousePress(popup, Qt::LeftButton, Qt::NoModifier, QPoint(40, 3 * 24 + 12));
    // The row is reported on the press, as no release has been sent yet.
    EXPECT_EQ(clicked, QList<int>{3});
    EXPECT_EQ(rowFill(3), style.splashColor);
    QTest::mouseRelease(popup, Qt::LeftButton, Qt::NoModifier, QPoint(40, 3 * 24 + 12));
    EXPECT_EQ(popup->pressedRow(), -1);
    // The pointer still rests on the row, so the check asks that the splash be gone and not for
    // one given colour.
    EXPECT_NE(rowFill(3), style.splashColor);

    // Sent by hand, because the simulated pointer does not leave the widget by itself.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(popup, &leave);
    EXPECT_EQ(popup->hoveredRow(), -1);
    // Without focus of its own, the list can be clicked while the keyboard stays with the editor.
    EXPECT_EQ(popup->focusPolicy(), Qt::NoFocus);
}

TEST_F(ScrivetSuggestionRowsTest, DraggingTheThumbScrollsTheListAndPicksNoRow)
{
    showRows(50);
    const double max = scroll.ruruvMaxScrollExtent();
    // The content is 50 × 24 = 1200 high and 400 of it is visible, which leaves 800 to scroll.
    ASSERT_EQ(max, 50 * 24.0 - 400);
    const QRectF thumb = popup->thumbRect();
    ASSERT_FALSE(thumb.isEmpty());
    const QPoint grab = thumb.center().toPoint();
    // The thumb can travel the height of the list less its own height, and that distance stands
    // for the whole scroll range. With a thumb 100 high, 50 px of dragging would scroll 50 × 800 /
    // 300, about 133.
    const double travel = 400 - thumb.height();

    QTest::mousePress(popup, Qt::LeftButton, Qt::NoModifier, grab);
    EXPECT_TRUE(popup->thumbDragging());
    QTest::mouseMove(popup, grab + QPoint(0, 50));
    EXPECT_NEAR(scroll.ruruvPixels(), 50 * max / travel, 1e-6);
    EXPECT_NEAR(popup->thumbRect().top(), thumb.top() + 50, 1e-6) << "the thumb follows the pointer";
    // Far past either end, the position must stop at the limit instead of running on with the
    // pointer.
    QTest::mouseMove(popup, grab + QPoint(0, 1000));
    EXPECT_EQ(scroll.ruruvPixels(), max) << "clamped at the end";
    QTest::mouseMove(popup, grab + QPoint(0, -1000));
    EXPECT_EQ(scroll.ruruvPixels(), 0.0) << "clamped at the start";
    QTest::mouseRelease(popup, Qt::LeftButton, Qt::NoModifier, grab + QPoint(0, -1000));
    EXPECT_FALSE(popup->thumbDragging());
    EXPECT_TRUE(clicked.isEmpty()) << "a thumb drag is not a row click";

    // Once released, moving only hovers.
    QTest::mouseMove(popup, QPoint(40, 12));
    EXPECT_EQ(scroll.ruruvPixels(), 0.0);
    // The pointer's move after the release must be read as hovering over row 0 and not as more
    // dragging.
    EXPECT_EQ(popup->hoveredRow(), 0);
}

TEST_F(ScrivetPopupsTest, TheMenuSurfaceAnimatesAShapeChangeOver200Ms)
{
    open(QStringLiteral("hello world"), 2);
    view->contextMenuOffsetNotifier().setValue(QPointF(50, 60));
    ScrivetContextMenu *menu = view->contextMenu();
    const SuggestionStyle before = view->suggestionStyle();
    // There is no earlier shape to start from, so the first one is not animated.
    EXPECT_EQ(menu->paintedCornerRadius(), before.cornerRadius) << "the first shape shows at once";
    EXPECT_EQ(menu->paintedElevation(), before.elevation);

    SuggestionStyle after = before;
    after.cornerRadius = before.cornerRadius + 20;
    after.elevation = before.elevation + 16;
    std::vector<ScrivetContextMenu::Row> rows{{QStringLiteral("Select All"), QString(), {}}};
    menu->setRows(rows, after, QColor(Qt::white));
    // At the moment of the change the old shape is still painted; only the clock moves it on.
    EXPECT_EQ(menu->paintedCornerRadius(), before.cornerRadius);
    clock.advance(96);
    // The run is linear: 96 of 200 ms is 0.48 of the way, so the radius has grown by 9.6 of 20 and
    // the elevation by 7.68 of 16.
    EXPECT_NEAR(menu->paintedCornerRadius(), before.cornerRadius + 20 * 96.0 / 200.0, 1e-6);
    EXPECT_NEAR(menu->paintedElevation(), before.elevation + 16 * 96.0 / 200.0, 1e-6);
    // The same shape again does not restart the run.
    menu->setRows(rows, after, QColor(Qt::white));
    // 96 + 112 = 208 ms, just past the end of the first run. Had the repeated call started it
    // afresh, it would now be at 112 of 200 and the exact comparisons would fail.
    clock.advance(112);
    EXPECT_EQ(menu->paintedCornerRadius(), after.cornerRadius);
    EXPECT_EQ(menu->paintedElevation(), after.elevation);

    // At the end the corner is cut by the new radius.
    const QImage picture = menu->grab().toImage();
    // The point next to the corner lies outside the rounded edge and must not have the surface's
    // white, while a point halfway down the left side must.
    EXPECT_NE(picture.pixelColor(1, 1), QColor(Qt::white));
    EXPECT_EQ(picture.pixelColor(8, menu->height() / 2), QColor(Qt::white));
}

} // namespace
} // namespace orvane::test
