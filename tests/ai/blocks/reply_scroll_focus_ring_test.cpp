/*
 * Puts a code block, a diff and a command's output into one window, each with 200 lines, and
 * visits them in turn with the keyboard focus. For each it compares a picture taken without the
 * focus to one taken with it, looks for the accent colour at the left edge and checks that Page
 * Down moves the scroll bar. The line edit at the top holds the focus in between.
 */
#include "app/ai/blocks/ai_code_block_box.h"
#include "app/ai/blocks/ai_command_block_widget.h"
#include "app/ai/blocks/ai_work_log_expansion_store.h"
#include "app/ai/blocks/code_diff_view_widget.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_focus_ring.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace orvane;

// The scroll areas of a reply (code, a diff, a command's output) keep their
// Tab stop, so the keyboard scrolls them; holding the keyboard, each draws a
// ring of its own over the content it scrolls.
TEST(ReplyScrollFocusRingTest, EachScrollAreaOfAReplyDrawsItsRingAndScrollsByKeys)
{
    // The store is one shared instance, so entries left by other code would carry over into this
    // test. The clear at the end is skipped when an ASSERT returns early, which makes this one
    // needed too.
    AiWorkLogExpansionStore::instance().clear();
    // The key joins the message id and the entry key given to the command block below: m1, two
    // colons, cmd:c1. It is set before that widget is built.
    AiWorkLogExpansionStore::instance().setExpanded(QStringLiteral("m1::cmd:c1"), true);
    QStringList lines;
    QList<AiDiffLine> diff;
    // 200 lines are far more than 160 pixels can hold, which gives the areas something to scroll.
    for (int i = 0; i < 200; ++i) {
        lines << QStringLiteral("final value%1 = compute(%1);").arg(i);
        diff.append(AiDiffLine{AiDiffLineType::add, lines.last(), std::nullopt, i + 1});
    }
    AiCommandActivity activity;
    activity.id = QStringLiteral("c1");
    activity.title = QStringLiteral("Install dependencies");
    activity.commands = {QStringLiteral("flutter pub get")};
    activity.outputLines = lines;

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *elsewhere = new QLineEdit(&window);
    layout->addWidget(elsewhere);
    AiCodeBlockBox::Look look;
    look.background = QColor(0x1E, 0x1E, 0x1E);
    look.textColor = Qt::white;
    look.maxHeight = 160;
    auto *code = new AiCodeBlockBox(lines.join(QLatin1Char('\n')), look);
    layout->addWidget(code);
    auto *diffView = new CodeDiffViewWidget(QStringLiteral("lib/main.dart"), diff);
    diffView->setFixedHeight(160);
    layout->addWidget(diffView);
    auto *command = new AiCommandBlockWidget(activity, false, QStringLiteral("m1"), QStringLiteral("cmd:c1"));
    layout->addWidget(command);
    layout->addStretch(1);
    window.resize(520, 900);
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    OrvaneFocusRing::showForKeyboard();

    const struct {
        const char *name;
        QAbstractScrollArea *area;
    } cases[] = {
        {"code block", code->scrollArea()},
        {"diff", diffView->findChild<QScrollArea *>(QStringLiteral("codeDiffScroll"))},
        {"command output", command->outputScroll()},
    };
    // Pending events run first, so that a change of focus has taken effect. The picture is cut out
    // of the whole window rather than grabbed from the area, so a ring drawn by another widget
    // lying over the area is in it as well.
    const auto drawn = [&](const QAbstractScrollArea *area) {
        QCoreApplication::processEvents();
        return window.grab(QRect(area->mapTo(&window, QPoint(0, 0)), area->size())).toImage();
    };
    const QColor accent = QColor::fromRgba(OrvaneColors::accent);
    for (const auto &c : cases) {
        ASSERT_NE(c.area, nullptr) << c.name;
        ASSERT_TRUE(c.area->isVisible()) << c.name;
        EXPECT_TRUE(c.area->focusPolicy() & Qt::TabFocus) << c.name;
        // The previous pass left the focus on its own area. Moving it to the line edit gives a
        // picture without a ring to compare with.
        elsewhere->setFocus(Qt::TabFocusReason);
        const QImage unfocused = drawn(c.area);
        c.area->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), c.area) << c.name;
        const QImage focused = drawn(c.area);
        EXPECT_NE(focused, unfocused) << c.name;
        // The ring runs along the area's edge, in the accent colour (its
        // left side is straight, so its pixels are the colour itself).
        const QColor edge = focused.pixelColor(1, focused.height() / 2);
        // The differences of the three channels are added up, so 8 off in each of red, green and
        // blue still passes.
        EXPECT_LE(std::abs(edge.red() - accent.red()) + std::abs(edge.green() - accent.green())
                      + std::abs(edge.blue() - accent.blue()),
                  24)
            << c.name << " " << edge.name().toStdString();

        QScrollBar *bar = c.area->verticalScrollBar();
        // Without a scroll range Page Down could not move the bar, so the check below would say
        // nothing about the keys.
        ASSERT_GT(bar->maximum(), 0) << c.name;
        bar->setValue(0);
        QTest::keyClick(c.area, Qt::Key_PageDown);
        EXPECT_GT(bar->value(), 0) << c.name << ": the keyboard still scrolls it";
    }
    AiWorkLogExpansionStore::instance().clear();
}
