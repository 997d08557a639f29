#include "app/core/after_frame.h"
#include "app/ui/orvane_rich_text_view.h"
#include "app/ui/orvane_selection_area.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/ui/ui_test_helpers.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTextCursor>
#include <QTextDocument>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// Two paragraphs and a row of two texts side by side inside one area, as an
// assistant summary block lays them out.
struct SummaryBlock {
    QWidget *column = new QWidget;
    QLabel *first = new QLabel(QStringLiteral("Summary of the turn"));
    QLabel *second = new QLabel(QStringLiteral("Three files changed. Tests pass."));
    QLabel *status = new QLabel(QStringLiteral("Status:"));
    QLabel *value = new QLabel(QStringLiteral("passing"));
    OrvaneSelectionArea *area;

    SummaryBlock()
    {
        auto *layout = new QVBoxLayout(column);
        layout->setSpacing(12);
        layout->addWidget(first);
        layout->addWidget(second);
        auto *row = new QHBoxLayout;
        row->addWidget(status);
        row->addWidget(value);
        row->addStretch(1);
        layout->addLayout(row);
        area = new OrvaneSelectionArea(column);
    }
};

// A point on a one-line label just after `prefix`.
QPoint after(const QLabel *label, const QString &prefix)
{
    return QPoint(label->fontMetrics().horizontalAdvance(prefix) + 1, label->height() / 2);
}

// Pointer input goes to the window, which finds the widget under it and
// keeps the pressed one as the receiver of the drag, as with a real mouse.
QPoint inWindow(const QWidget *widget, const QPoint &pos) { return widget->mapTo(widget->window(), pos); }

void drag(QWidget *from, const QPoint &start, QWidget *to, const QPoint &end)
{
    QWindow *window = from->window()->windowHandle();
    QTest::mousePress(window, Qt::LeftButton, {}, inWindow(from, start));
    QTest::mouseMove(window, inWindow(to, end));
    QTest::mouseRelease(window, Qt::LeftButton, {}, inWindow(to, end));
}

void click(QWidget *widget, const QPoint &pos, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = {})
{
    QTest::mouseClick(widget->window()->windowHandle(), button, modifiers, inWindow(widget, pos));
}

struct Window {
    QWidget window;
    SummaryBlock block;
    explicit Window(int height = 260, bool wait = true)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(block.area);
        layout->addStretch(1);
        window.resize(420, height);
        if (wait)
            showAndActivate(&window);
        else
            window.show();
    }
};

} // namespace

TEST(SelectionAreaTest, ADragAcrossParagraphsIsOneSelectionAndCopiesJoined)
{
    // Shown, but its first frame not yet over: the area does not select yet.
    Window w(260, false);
    SummaryBlock &b = w.block;
    ASSERT_FALSE(b.area->isReady());
    drag(b.first, after(b.first, QStringLiteral("Summary ")), b.second, after(b.second, QStringLiteral("Three files")));
    EXPECT_FALSE(b.area->hasSelection());
    EXPECT_FALSE(b.first->hasSelectedText());
    (void)QTest::qWaitForWindowActive(&w.window);
    AfterFrame::pump();
    ASSERT_TRUE(b.area->isSelectable());

    drag(b.first, after(b.first, QStringLiteral("Summary ")), b.second, after(b.second, QStringLiteral("Three files")));
    EXPECT_EQ(b.area->selectedText(), QStringLiteral("of the turn\nThree files"));
    // Each paragraph paints its own part of the one selection.
    EXPECT_EQ(b.first->selectedText(), QStringLiteral("of the turn"));
    EXPECT_EQ(b.second->selectedText(), QStringLiteral("Three files"));
    EXPECT_FALSE(b.status->hasSelectedText());
    EXPECT_TRUE(b.area->hasFocus());
    renderIfAsked(&w.window, QStringLiteral("selection_area_two_paragraphs"));

    QGuiApplication::clipboard()->clear();
    QTest::keyClick(b.area, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("of the turn\nThree files"));

    // Upwards works the same way; from the gap under everything the drag
    // reaches the end of the last text, and texts side by side join with a
    // space.
    drag(b.second, after(b.second, QStringLiteral("Three")), b.first, after(b.first, QStringLiteral("Summary ")));
    EXPECT_EQ(b.area->selectedText(), QStringLiteral("of the turn\nThree"));
    drag(b.second, after(b.second, QStringLiteral("Three files changed. ")), b.value,
         QPoint(b.value->width() / 2, w.window.height() - b.value->mapTo(&w.window, QPoint(0, 0)).y() - 2));
    EXPECT_EQ(b.area->selectedText(), QStringLiteral("Tests pass.\nStatus: passing"));

    // A double click takes the word under it.
    QTest::mouseDClick(w.window.windowHandle(), Qt::LeftButton, {},
                       inWindow(b.second, after(b.second, QStringLiteral("Three fi"))));
    EXPECT_EQ(b.area->selectedText(), QStringLiteral("files"));
}

TEST(SelectionAreaTest, OneSelectionAtATime)
{
    Window w(420);
    SummaryBlock &b = w.block;
    auto *other = new SummaryBlock;
    auto *field = new QLineEdit;
    w.window.layout()->addWidget(other->area);
    w.window.layout()->addWidget(field);
    processEvents();
    AfterFrame::pump();

    drag(b.first, QPoint(1, b.first->height() / 2), b.first, after(b.first, QStringLiteral("Summary")));
    EXPECT_EQ(b.area->selectedText(), QStringLiteral("Summary"));
    // A new press starts a new selection: the first paragraph lets go.
    drag(b.second, after(b.second, QStringLiteral("Three")), b.second, after(b.second, QStringLiteral("Three files")));
    EXPECT_EQ(b.area->selectedText(), QStringLiteral(" files"));
    EXPECT_FALSE(b.first->hasSelectedText());
    // Shift moves the free end and keeps where the drag began.
    click(b.first, after(b.first, QStringLiteral("Summary of ")), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(b.area->selectedText(), QStringLiteral("the turn\nThree"));

    // Selecting in another area ends this one.
    drag(other->first, QPoint(1, other->first->height() / 2), other->first, after(other->first, QStringLiteral("Summary")));
    EXPECT_EQ(other->area->selectedText(), QStringLiteral("Summary"));
    EXPECT_FALSE(b.area->hasSelection());
    EXPECT_FALSE(b.first->hasSelectedText());
    EXPECT_FALSE(b.second->hasSelectedText());
    // And so does a field taking the keyboard.
    click(field, QPoint(5, 5));
    EXPECT_FALSE(other->area->hasSelection());
    delete other;
}

TEST(SelectionAreaTest, ControlASelectsEverythingInsideAndTheMenuCopies)
{
    Window w(420);
    SummaryBlock &b = w.block;
    auto *outside = new QLabel(QStringLiteral("Outside the area"), &w.window);
    outside->move(10, 380);
    outside->show();
    AfterFrame::pump();

    click(b.first, after(b.first, QStringLiteral("Sum")));
    ASSERT_TRUE(b.area->hasFocus());
    EXPECT_FALSE(b.area->hasSelection()); // a click is an empty selection
    QTest::keyClick(b.area, Qt::Key_A, Qt::ControlModifier);
    const QString all = QStringLiteral("Summary of the turn\nThree files changed. Tests pass.\nStatus: passing");
    EXPECT_EQ(b.area->selectedText(), all);
    EXPECT_EQ(b.value->selectedText(), QStringLiteral("passing"));
    EXPECT_FALSE(outside->hasSelectedText());

    std::unique_ptr<QMenu> menu(b.area->createContextMenu());
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Copy"));
    EXPECT_TRUE(menu->actions()[0]->isEnabled());
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Select all"));
    QGuiApplication::clipboard()->clear();
    menu->actions()[0]->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), all);

    // Right-clicking a text opens the menu and keeps the selection.
    click(b.second, after(b.second, QStringLiteral("Three")), Qt::RightButton);
    processEvents();
    auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->actions()[0]->text(), QStringLiteral("Copy"));
    popup->close();
    processEvents();
    EXPECT_EQ(b.area->selectedText(), all);

    b.area->clearSelection();
    std::unique_ptr<QMenu> empty(b.area->createContextMenu());
    EXPECT_FALSE(empty->actions()[0]->isEnabled());
    EXPECT_FALSE(b.first->hasSelectedText());
}

TEST(SelectionAreaTest, DisabledAreaSelectsNothing)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *text = new QLabel(QStringLiteral("Roadmap item"));
    auto *area = new OrvaneSelectionArea(text, false);
    layout->addWidget(area);
    window.resize(300, 80);
    showAndActivate(&window);
    AfterFrame::pump();
    EXPECT_TRUE(area->isReady());
    EXPECT_FALSE(area->isSelectable());
    EXPECT_EQ(text->textInteractionFlags(), Qt::NoTextInteraction);
    drag(text, QPoint(1, text->height() / 2), text, after(text, QStringLiteral("Roadmap")));
    QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(area->hasSelection());
}

namespace {

// A rich text view between two labels; `link` is the target of "guide".
struct MixedBlock {
    QWidget window;
    QLabel *before = new QLabel(QStringLiteral("Before the view"));
    OrvaneRichTextView *view = new OrvaneRichTextView;
    QLabel *linked = new QLabel;
    OrvaneSelectionArea *area;

    MixedBlock()
    {
        QTextCursor cursor(view->document());
        cursor.insertText(QStringLiteral("Read the "));
        QTextCharFormat link;
        link.setAnchor(true);
        link.setAnchorHref(QStringLiteral("https://example.com/guide"));
        cursor.insertText(QStringLiteral("guide"), link);
        cursor.insertText(QStringLiteral(" now"), QTextCharFormat());
        linked->setTextFormat(Qt::RichText);
        linked->setText(QStringLiteral("<a href=\"https://example.com/label\">label link</a>"));
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        layout->addWidget(before);
        layout->addWidget(view);
        layout->addWidget(linked);
        area = new OrvaneSelectionArea(column);
        auto *outer = new QVBoxLayout(&window);
        outer->addWidget(area);
        outer->addStretch(1);
        window.resize(420, 260);
        showAndActivate(&window);
        AfterFrame::pump();
    }

    // The middle of the first character run whose text starts with `prefix`
    // ends, in the view.
    QPoint inView(const QString &prefix) const
    {
        return QPoint(view->fontMetrics().horizontalAdvance(prefix) + 1, view->height() / 2);
    }
};

} // namespace

// Rich text views take part in the one selection, and a click on a link
// (press and release without a drag) activates it, in a view as in a label;
// a drag from a link selects and activates nothing.
TEST(SelectionAreaTest, RichTextViewsJoinTheSelectionAndTheirLinksActivateOnClick)
{
    MixedBlock b;
    ASSERT_TRUE(b.area->isSelectable());
    ASSERT_EQ(b.area->paragraphs().size(), 3);
    drag(b.before, after(b.before, QStringLiteral("Before ")), b.view, b.inView(QStringLiteral("Read the")));
    EXPECT_EQ(b.area->selectedText(), QStringLiteral("the view\nRead the"));
    EXPECT_EQ(b.view->selectedText(), QStringLiteral("Read the"));

    QSignalSpy viewLinks(b.view, &OrvaneRichTextView::linkActivated);
    QSignalSpy labelLinks(b.linked, &QLabel::linkActivated);
    const QPoint onGuide = b.inView(QStringLiteral("Read the gu"));
    ASSERT_EQ(b.view->linkAt(onGuide), QStringLiteral("https://example.com/guide"));
    click(b.view, onGuide);
    ASSERT_EQ(viewLinks.size(), 1);
    EXPECT_EQ(viewLinks.front().front().toString(), QStringLiteral("https://example.com/guide"));
    click(b.linked, after(b.linked, QStringLiteral("lab")));
    ASSERT_EQ(labelLinks.size(), 1);
    EXPECT_EQ(labelLinks.front().front().toString(), QStringLiteral("https://example.com/label"));
    // Off the link, a click only places the caret.
    click(b.view, b.inView(QStringLiteral("Re")));
    EXPECT_EQ(viewLinks.size(), 1);

    drag(b.view, onGuide, b.view, b.inView(QStringLiteral("Read the guide no")));
    EXPECT_EQ(viewLinks.size(), 1);
    EXPECT_EQ(b.area->selectedText(), QStringLiteral("ide no"));
    EXPECT_EQ(b.view->selectedText(), QStringLiteral("ide no"));
}
