/*
 * Checks the slash menu at three levels: the menu widget alone, the composer bar over a fixed
 * catalogue, and the bar wired to the fixture's assistant controller. Keys go to the bar's inner
 * editor; the bar finds the token at the caret, asks the items source for matches and either
 * applies the highlighted one or leaves the key its ordinary meaning. Callbacks are counted or
 * recorded, and later checks in a test build on those running totals. Neighbouring behaviour is
 * covered too, such as the order of hardware key handlers, pasted files and the hint text.
 */
#include "app/ai/composer/ai_composer_mention_text_editing_controller.h"
#include "app/ai/composer_bar/ai_assistant_composer_bar_widget.h"
#include "app/ai/composer_bar/ai_composer_slash_menu_widget.h"
#include "app/ai/composer_bar/ai_prompt_queue_widget.h"
#include "app/ai/controller/ai_assistant_composer.h"
#include "app/ai/controller/ai_assistant_send.h"
#include "app/platform/app_constant.h"
#include "app/platform/method_channel_registry.h"
#include "app/remote/clipboard_paste_helper.h"
#include "app/ui/hardware_keyboard.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_plain_tooltip.h"
#include "app/ui/orvane_text_field.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/fake_clock.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// An item without insertText adds no text when picked: the token is cut out and nothing takes its
// place.
AiComposerSlashItem slashTestItem(const QString &id, AiComposerSlashCategory category, const QString &label,
                                  std::optional<QString> insertText = std::nullopt)
{
    AiComposerSlashItem item;
    item.id = id;
    item.category = category;
    item.label = label;
    item.insertText = std::move(insertText);
    return item;
}

// Three commands for "/", two files for "@"; an item matches when its label
// starts with the query.
QList<AiComposerSlashItem> slashTestCatalogue(const AiComposerSlashTrigger &trigger)
{
    // Whatever is not "/" gets the files. An empty query matches every label, "c" all three
    // commands, "ch" only check, "app" both files and "zz" none; the tests count on these sets and
    // their order.
    const QList<AiComposerSlashItem> all =
        trigger.trigger == QLatin1String("/")
            ? QList<AiComposerSlashItem>{slashTestItem("c1", AiComposerSlashCategory::commands, "clean", "/clean "),
                                         slashTestItem("c2", AiComposerSlashCategory::commands, "check", "/check "),
                                         slashTestItem("c3", AiComposerSlashCategory::commands, "cover", "/cover ")}
            : QList<AiComposerSlashItem>{slashTestItem("f1", AiComposerSlashCategory::files, "app.dart"),
                                         slashTestItem("f2", AiComposerSlashCategory::files, "apple.md")};
    QList<AiComposerSlashItem> matching;
    for (const AiComposerSlashItem &item : all) {
        if (item.label.startsWith(trigger.query))
            matching << item;
    }
    return matching;
}

// The key tests set the focus by hand, and setFocus() takes effect only in an active window, so
// showing it is not enough.
void showSlashTestWindow(QWidget *window)
{
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    (void)QTest::qWaitForWindowExposed(window);
}

// The bar alone over the fake catalogue, every callback counted.
struct SlashBarWindow {
    QWidget window;
    AiComposerMentionTextEditingController controller;
    AiAssistantComposerBarWidget *bar = nullptr;
    int sends = 0, cancels = 0;
    QList<QStringList> drops;
    QStringList changedTexts;

    SlashBarWindow()
    {
        AiComposerBarCallbacks callbacks;
        // Sending only counts: the text stays in the editor, so a test can go on with the same
        // token afterwards.
        callbacks.send = [this] { ++sends; };
        callbacks.drop = [this](const QStringList &paths) { drops << paths; };
        callbacks.textChanged = [this](const QString &text) { changedTexts << text; };
        callbacks.cancelEdit = [this] { ++cancels; };
        bar = new AiAssistantComposerBarWidget(&controller, nullptr, std::move(callbacks), &window);
        bar->setSlashItemsSource(slashTestCatalogue);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(bar);
        window.resize(520, 520);
        showSlashTestWindow(&window);
        editor()->setFocus();
    }

    QWidget *editor() const { return bar->textField()->editor(); }
    int caret() const { return controller.selection().extentOffset; }
    void type(const QString &text) { QTest::keyClicks(editor(), text); }
    void key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(editor(), key, mods); }
};

} // namespace

// A handler that returns true ends the chain and keeps the press from the focused edit; false lets
// it travel on to the next handler and then to the edit.
TEST(HardwareKeyboardTest, HandlersRunInOrderAndAHandledKeyGoesNoFurther)
{
    QWidget window;
    auto *edit = new QPlainTextEdit(&window);
    showSlashTestWindow(&window);
    edit->setFocus();
    QStringList seen;
    HardwareKeyboard &keyboard = HardwareKeyboard::instance();
    const int first = keyboard.addHandler([&](const QKeyEvent &event, HardwareKeyboard::KeyPhase phase) {
        seen << QStringLiteral("first %1 %2").arg(event.text()).arg(int(phase));
        return event.key() == Qt::Key_X;
    });
    // This handler returns false for everything and notes only the down phase, so its silence on
    // "x" means the first one stopped the key.
    const int second = keyboard.addHandler([&](const QKeyEvent &event, HardwareKeyboard::KeyPhase phase) {
        if (phase == HardwareKeyboard::KeyPhase::down)
            seen << QStringLiteral("second %1").arg(event.text());
        return false;
    });
    QTest::keyClick(edit, Qt::Key_A);
    QTest::keyClick(edit, Qt::Key_X);
    QTest::keyPress(edit, Qt::Key_B, Qt::NoModifier);
    // The last argument marks the press as auto-repeat: handlers see phase 1, and the edit types a
    // second "b".
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"), true);
    QApplication::sendEvent(edit, &repeat);
    QTest::keyRelease(edit, Qt::Key_B, Qt::NoModifier);
    // The keyboard is a shared instance and both lambdas capture seen by reference, so they must
    // come off before this test's locals end. The "c" typed afterwards reaches the edit and leaves
    // no entry.
    keyboard.removeHandler(first);
    keyboard.removeHandler(second);
    QTest::keyClick(edit, Qt::Key_C);

    // Down 0, repeat 1, up 2; "x" was handled by the first and never typed.
    EXPECT_EQ(seen, (QStringList{"first a 0", "second a", "first a 2", "first x 0", "first x 2",
                                 "first b 0", "second b", "first b 1", "first b 2"}));
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("abbc"));
}

TEST(ComposerSlashBarTest, ArrowsClampAndEnterOrTabApplyTheHighlightedItem)
{
    SlashBarWindow w;
    w.type(QStringLiteral("/"));
    ASSERT_TRUE(w.bar->activeTrigger());
    EXPECT_TRUE(w.bar->isSlashMenuActive());
    EXPECT_TRUE(w.bar->slashMenu()->isVisible());
    // While there is something to pick, Enter belongs to the menu, so the field gives up
    // submitting on it.
    EXPECT_FALSE(w.bar->textField()->submitsOnEnter());

    // The highlight stops at both ends instead of wrapping: Up keeps 0, and five times Down over
    // three rows ends at 2.
    w.key(Qt::Key_Up);
    EXPECT_EQ(w.bar->highlightedIndex(), 0);
    for (int i = 0; i < 5; ++i)
        w.key(Qt::Key_Down);
    EXPECT_EQ(w.bar->highlightedIndex(), 2);
    QApplication::processEvents();
    EXPECT_EQ(w.bar->slashMenu()->highlightedIndex(), 2);
    w.key(Qt::Key_Up);
    EXPECT_EQ(w.bar->highlightedIndex(), 1);

    // Ctrl+Enter and Meta+Enter neither pick nor send.
    w.key(Qt::Key_Return, Qt::ControlModifier);
    w.key(Qt::Key_Return, Qt::MetaModifier);
    EXPECT_EQ(w.sends, 0);
    // Index 1 is "check", so a pick would have left its insert text here.
    EXPECT_FALSE(w.controller.text().contains(QStringLiteral("/check")));

    w.controller.setText(QStringLiteral("run /c"));
    // Offset 6 is the end of "run /c": the token starts at 4 and its query "c" matches all three
    // commands.
    w.controller.setSelection(TextSelection::collapsed(6));
    ASSERT_TRUE(w.bar->activeTrigger());
    // One Down reaches "check" at index 1 only because the highlight, which stood at 1 before,
    // went back to 0 for the new token.
    w.key(Qt::Key_Down);
    w.key(Qt::Key_Return);
    // A command leaves the caret after its insert text.
    EXPECT_EQ(w.controller.text(), QStringLiteral("run /check "));
    // The four characters of "run " and the seven of "/check " add up to 11.
    EXPECT_EQ(w.caret(), 11);
    EXPECT_EQ(w.changedTexts.last(), QStringLiteral("run /check "));
    EXPECT_FALSE(w.bar->activeTrigger());
    EXPECT_FALSE(w.bar->slashMenu()->isVisible());
    EXPECT_EQ(w.sends, 0);

    // Any other item leaves the caret where its trigger stood.
    w.controller.setText(QStringLiteral("see @ap and"));
    w.controller.setSelection(TextSelection::collapsed(7));
    ASSERT_TRUE(w.bar->activeTrigger());
    // Tab picks app.dart, the first match for "ap". It has no insert text, so offsets 4 to 7 are
    // cut out, the blanks on both sides stay and the caret lands on 4.
    w.key(Qt::Key_Tab);
    EXPECT_EQ(w.controller.text(), QStringLiteral("see  and"));
    EXPECT_EQ(w.caret(), 4);
    EXPECT_EQ(w.sends, 0);
    EXPECT_TRUE(w.bar->textField()->submitsOnEnter());
}

// Two states are kept apart here: activeTrigger() says that a token stands at the caret,
// isSlashMenuActive() that there is also something to pick. With only the first, the menu is
// visible but leaves Enter and Escape alone.
TEST(ComposerSlashBarTest, ATriggerMatchingNothingLeavesEnterAndEscapeTheirMeaning)
{
    SlashBarWindow w;
    w.type(QStringLiteral("/zz"));
    ASSERT_TRUE(w.bar->activeTrigger());
    EXPECT_FALSE(w.bar->isSlashMenuActive());
    EXPECT_TRUE(w.bar->slashMenu()->isVisible());
    EXPECT_EQ(w.bar->slashMenu()->emptyText(), QStringLiteral("No matches"));

    w.key(Qt::Key_Return);
    EXPECT_EQ(w.sends, 1);
    w.key(Qt::Key_Escape);
    // Escape has nothing to cancel until the state says that a message is being edited; the same
    // key then counts once.
    EXPECT_EQ(w.cancels, 0);
    AiComposerBarState editing;
    editing.editing = true;
    w.bar->setState(editing);
    w.key(Qt::Key_Escape);
    EXPECT_EQ(w.cancels, 1);
    EXPECT_TRUE(w.bar->activeTrigger());

    // A blank ends the token and closes the menu.
    w.type(QStringLiteral(" "));
    EXPECT_FALSE(w.bar->activeTrigger());
    EXPECT_FALSE(w.bar->slashMenu()->isVisible());
}

TEST(ComposerSlashBarTest, EscapeKeepsTheMenuClosedUntilTheCaretMoves)
{
    SlashBarWindow w;
    w.type(QStringLiteral("/c"));
    ASSERT_TRUE(w.bar->isSlashMenuActive());
    w.key(Qt::Key_Escape);
    EXPECT_FALSE(w.bar->activeTrigger());
    // The dismissal is remembered by where the token starts, here 0. Closing the menu used up the
    // Escape, so no cancel is counted.
    EXPECT_EQ(w.bar->dismissedTriggerStart(), 0);
    EXPECT_EQ(w.cancels, 0);
    EXPECT_TRUE(w.bar->textField()->submitsOnEnter());

    // The controller notifies without a caret move: still closed.
    w.controller.setPendingAttachments({});
    // The caret already stands at 2, the end of "/c". If a mere notification reopened the menu,
    // Escape could not keep it closed.
    w.controller.setSelection(TextSelection::collapsed(2));
    EXPECT_FALSE(w.bar->activeTrigger());
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.sends, 1);

    // One more character of the same token opens it again.
    w.type(QStringLiteral("h"));
    // The caret has moved to 3, so the dismissal is forgotten and "/ch" is a live token with one
    // match.
    ASSERT_TRUE(w.bar->activeTrigger());
    EXPECT_EQ(w.bar->activeTrigger()->query, QStringLiteral("ch"));
    EXPECT_FALSE(w.bar->dismissedTriggerStart());
    EXPECT_TRUE(w.bar->isSlashMenuActive());
}

TEST(ComposerSlashBarTest, ClickingARowAppliesItAndSendStillSends)
{
    SlashBarWindow w;
    w.type(QStringLiteral("/"));
    QApplication::processEvents();
    QTest::mouseClick(w.bar->sendButton(), Qt::LeftButton);
    EXPECT_EQ(w.sends, 1);
    // Rows count from 0, so 2 is "cover". The click on the send button before it neither picked an
    // item nor removed the token.
    w.bar->slashMenu()->tapRow(2);
    EXPECT_EQ(w.controller.text(), QStringLiteral("/cover "));
    EXPECT_FALSE(w.bar->activeTrigger());
}

TEST(ComposerSlashMenuTest, HeightsFollowRowsAndSections)
{
    QList<AiComposerSlashItem> one{slashTestItem("a", AiComposerSlashCategory::files, "a")};
    // Padding of 6 above and below, one header of 28 and one row of 42 make 82.
    EXPECT_EQ(AiComposerSlashMenuWidget::contentHeight(one), 82);

    // Ten rows in three sections, handed over interleaved: grouped by first
    // appearance, order kept inside each group.
    QList<AiComposerSlashItem> ten;
    // i % 3 deals the rows out: recent gets 0, 3, 6 and 9, files 1, 4 and 7, commands 2, 5 and 8.
    const AiComposerSlashCategory kinds[] = {AiComposerSlashCategory::recent, AiComposerSlashCategory::files,
                                             AiComposerSlashCategory::commands};
    for (int i = 0; i < 10; ++i)
        ten << slashTestItem(QString::number(i), kinds[i % 3], QStringLiteral("row %1").arg(i));
    const QList<AiComposerSlashItem> rows = AiComposerSlashMenuWidget::rowOrder(ten);
    QStringList ids;
    for (const AiComposerSlashItem &item : rows)
        ids << item.id;
    EXPECT_EQ(ids, (QStringList{"0", "3", "6", "9", "1", "4", "7", "2", "5", "8"}));
    // Padding, three headers and ten rows: 12 + 84 + 420 = 516.
    EXPECT_EQ(AiComposerSlashMenuWidget::contentHeight(rows), 516);

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    AiComposerSlashMenuWidget::Callbacks none;
    auto *menu = new AiComposerSlashMenuWidget(none, &window);
    layout->addWidget(menu);
    showSlashTestWindow(&window);
    AiComposerSlashTrigger at{QStringLiteral("@"), 0, 1, QString()};
    menu->setInputs(at, 0, one);
    // The content needs only 82, but the list is at least 120 high. The 516 of the ten rows is cut
    // to 320 further down, and the rest has to be scrolled.
    EXPECT_EQ(menu->listHeight(), 120);
    EXPECT_FALSE(menu->scrollBarAlwaysShown());
    menu->setInputs(at, 0, ten);
    EXPECT_EQ(menu->listHeight(), 320);
    EXPECT_TRUE(menu->scrollBarAlwaysShown());
    EXPECT_EQ(menu->scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // Where a section begins, the row offset grows by 70, a row and a header, instead of 42: in
    // the offsets below, 160 is followed by 230.
    EXPECT_EQ(menu->sectionTitles(), (QStringList{"Recent", "Files", "Commands"}));
    // Row tops: padding 6, each header 28, each row 42.
    EXPECT_EQ(menu->rowOffsets().mid(0, 5), (QList<int>{34, 76, 118, 160, 230}));

    menu->setInputs(at, 0, {});
    EXPECT_EQ(menu->emptyText(), QStringLiteral("No matches"));
}

TEST(ComposerSlashMenuTest, TheHighlightScrollsIntoViewOverAnEasedTwelfthOfASecond)
{
    // The scroll is stepped through with advance(), so the midway check does not depend on how
    // fast the machine runs.
    FakeClock clock;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *menu = new AiComposerSlashMenuWidget({}, &window);
    layout->addWidget(menu);
    showSlashTestWindow(&window);
    QList<AiComposerSlashItem> rows;
    for (int i = 0; i < 20; ++i)
        rows << slashTestItem(QString::number(i), AiComposerSlashCategory::files, QStringLiteral("f%1").arg(i));
    const AiComposerSlashTrigger at{QStringLiteral("@"), 0, 1, QString()};
    menu->setInputs(at, 0, rows);
    AssistantFixture::pumpFrames(2);
    QScrollBar *bar = menu->scrollArea()->verticalScrollBar();
    // Twenty rows in one section take 12 + 28 + 840 = 880, which leaves 560 to scroll beyond the
    // 320 in view.
    ASSERT_EQ(bar->maximum(), AiComposerSlashMenuWidget::contentHeight(rows) - 320);
    EXPECT_EQ(bar->value(), 0);

    // Row 6 (top 286) is placed 35 % of the way down the 320 of the view.
    menu->setInputs(at, 6, rows);
    AssistantFixture::pumpFrames(2);
    // Row 6 starts at 6 + 28 + 6 * 42 = 286. The 97 is 35 % of 278, the view's 320 less the row's
    // own 42, as a whole number; 35 % of the full 320 would be 112.
    EXPECT_EQ(menu->scrollTarget(), 286 - 97);
    // At 50 the bar is strictly between start and target, so the move is a glide and not a jump;
    // by 150 it rests on 189.
    clock.advance(50);
    EXPECT_GT(bar->value(), 0);
    EXPECT_LT(bar->value(), 189);
    clock.advance(100);
    EXPECT_EQ(bar->value(), 189);
    // The last row as far as the list goes.
    menu->setInputs(at, 19, rows);
    // Row 19 starts at 832, and 832 - 97 = 735 lies past the maximum of 560, so the bar stops at
    // the maximum.
    AssistantFixture::pumpFrames(2);
    clock.advance(200);
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST(ComposerSlashMenuTest, AHighlightOutsideTheListIsReportedBackOnce)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    QList<int> reported;
    QList<int> itemReports;
    AiComposerSlashMenuWidget::Callbacks callbacks;
    callbacks.onSelectedIndexChanged = [&](int index) { reported << index; };
    callbacks.onItemsChanged = [&](const QList<AiComposerSlashItem> &items) { itemReports << int(items.size()); };
    auto *menu = new AiComposerSlashMenuWidget(callbacks, &window);
    layout->addWidget(menu);
    showSlashTestWindow(&window);

    QList<AiComposerSlashItem> five;
    for (int i = 0; i < 5; ++i)
        five << slashTestItem(QString::number(i), AiComposerSlashCategory::files, QStringLiteral("f%1").arg(i));
    const AiComposerSlashTrigger at{QStringLiteral("@"), 0, 1, QString()};
    // Index 7 is past the last of five rows and becomes 4. The second call repeats the 7 before
    // any frame is pumped and must not lead to a second report.
    menu->setInputs(at, 7, five);
    menu->setInputs(at, 7, five);
    AssistantFixture::pumpFrames(2);
    EXPECT_EQ(menu->highlightedIndex(), 4);
    EXPECT_EQ(reported, QList<int>{4});
    // The same ids again are no change to report.
    EXPECT_EQ(itemReports, QList<int>{5});

    // An index below the list is moved to the first row and reported in the same way, after the 4
    // from before.
    menu->setInputs(AiComposerSlashTrigger{QStringLiteral("@"), 0, 2, QStringLiteral("f")}, -1, five);
    AssistantFixture::pumpFrames(2);
    EXPECT_EQ(menu->highlightedIndex(), 0);
    EXPECT_EQ(reported, (QList<int>{4, 0}));
}

TEST(ComposerSlashBarTest, PastedFilesTakeTheDropRoadAndInsertNoText)
{
    SlashBarWindow w;
    // The test holds only while the helper's channel has no handler, so it ends here if one is
    // registered.
    ASSERT_FALSE(MethodChannelRegistry::instance().hasHandler(ClipboardPasteHelper::channelName));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("notes.txt"));
    {
        // The inner block closes the file before its path goes on the clipboard. It can stay
        // empty, as only the path is compared.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    }
    // The clipboard offers the file as a URL and its path as text, so the empty field at the end
    // shows that the files won over the text. setMimeData() takes ownership of data.
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(file)});
    data->setText(file);
    QGuiApplication::clipboard()->setMimeData(data);
    w.key(Qt::Key_V, Qt::ControlModifier);
    QTRY_COMPARE(w.drops.size(), 1);
    EXPECT_EQ(w.drops[0], QStringList{file});
    EXPECT_EQ(w.controller.text(), QString());

    // Only text on the clipboard: the field pastes it.
    QGuiApplication::clipboard()->setText(QStringLiteral("plain words"));
    w.key(Qt::Key_V, Qt::ControlModifier);
    QTRY_COMPARE(w.controller.text(), QStringLiteral("plain words"));
    EXPECT_EQ(w.drops.size(), 1);

    // A drop of only blank paths just clears the drag state.
    w.bar->setDragOver(true);
    // Neither an empty path nor one of two blanks reaches the drop callback, so the count stays at
    // 1, yet the drag has to end all the same.
    w.bar->handleDroppedPaths({QString(), QStringLiteral("  ")});
    EXPECT_FALSE(w.bar->isDragOver());
    EXPECT_EQ(w.drops.size(), 1);
}

class ComposerSlashAssistantTest : public AssistantFixture {};

TEST_F(ComposerSlashAssistantTest, APickGoesThroughTheAssistantAndBecomesAChip)
{
    ControllerAiAssistant &controller = makeController();
    QWidget window;
    AiComposerMentionTextEditingController text;
    AiComposerBarCallbacks callbacks;
    // Typed text reaches the controller through this callback, which is why its prompt can be
    // compared with the editor's text after the pick.
    callbacks.textChanged = [&controller](const QString &value) { controller.setPromptText(value, false); };
    auto *bar = new AiAssistantComposerBarWidget(&text, new AiPromptQueueWidget(controller), std::move(callbacks),
                                                 &window);
    bar->setSlashItemsSource(slashTestCatalogue);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(bar);
    showSlashTestWindow(&window);
    bar->textField()->editor()->setFocus();

    QTest::keyClicks(bar->textField()->editor(), QStringLiteral("look @app"));
    ASSERT_TRUE(bar->isSlashMenuActive());
    // "app" matches both files and Enter takes the first, f1. "@app" leaves the text, and the item
    // lives on as a chip labelled with the trigger and its name.
    QTest::keyClick(bar->textField()->editor(), Qt::Key_Return);
    EXPECT_EQ(controller.composer().promptText(), QStringLiteral("look "));
    EXPECT_EQ(text.text(), QStringLiteral("look "));
    const QList<AiComposerContextChip> chips = controller.composerContextChips();
    ASSERT_EQ(chips.size(), 1);
    EXPECT_EQ(chips[0].slashItemId, QStringLiteral("f1"));
    EXPECT_EQ(chips[0].label, QStringLiteral("@app.dart"));
}

// The cases set competing flags together, which fixes an order: dragging beats editing, editing
// beats canQueue, canQueue beats queuePending, and the mode decides when none of them is set.
TEST(ComposerSlashBarTest, TheHintFollowsTheStateThenTheMode)
{
    const QString more = QStringLiteral("\n(@ or / for context)");
    const auto mode = [](AiAgentMode agentMode) {
        AiComposerBarState state;
        state.agentMode = agentMode;
        return state;
    };
    AiComposerBarState editing = mode(AiAgentMode::plan);
    editing.editing = true;
    editing.canQueue = true;
    // With queuePending but not canQueue, the hint leaves out the line about @ and /; the other
    // cases in the table carry it.
    AiComposerBarState sending;
    sending.queuePending = true;
    AiComposerBarState queueing = mode(AiAgentMode::ask);
    queueing.canQueue = true;
    queueing.queuePending = true;
    const std::pair<AiComposerBarState, QString> cases[] = {
        {editing, QStringLiteral("Edit message…") + more},
        {sending, QStringLiteral("Queued messages are sending…")},
        {queueing, QStringLiteral("Add a follow-up…") + more},
        {mode(AiAgentMode::auto_), QStringLiteral("Ask Orvane AI anything…") + more},
        {mode(AiAgentMode::agent), QStringLiteral("Ask Orvane AI to build or change something…") + more},
        {mode(AiAgentMode::plan), QStringLiteral("Describe a feature to plan — Build when ready…") + more},
        {mode(AiAgentMode::debug), QStringLiteral("Describe the bug or paste an error…") + more},
        {mode(AiAgentMode::multitask), QStringLiteral("List independent tasks to run in parallel…") + more},
        {mode(AiAgentMode::ask), QStringLiteral("Ask a question (read-only)…") + more},
    };
    for (const auto &[state, hint] : cases)
        EXPECT_EQ(AiAssistantComposerBarWidget::hintFor(state, false), hint);
    // A drag over the box says what a drop does, whatever the state.
    EXPECT_EQ(AiAssistantComposerBarWidget::hintFor(editing, true),
              QStringLiteral("Drop files or folders to add context…"));
}

TEST_F(ComposerSlashAssistantTest, TheVideoFrameToggleShowsOnlyWhileItsSwitchIsOn)
{
    ControllerAiAssistant &controller = makeController();
    // The switch is global, so a destructor turns it off again, even when a failing ASSERT returns
    // early. It goes back to off rather than to its former value, hence the check that it starts
    // off.
    struct ScopedSwitch {
        ScopedSwitch() { AppConstant::setVideoKeyframeVisionEnabledForTest(true); }
        ~ScopedSwitch() { AppConstant::setVideoKeyframeVisionEnabledForTest(false); }
    };
    ASSERT_FALSE(AppConstant::videoKeyframeVisionEnabled());
    QWidget window;
    AiComposerMentionTextEditingController text;
    auto *off = new AiAssistantComposerBarWidget(&text, new AiPromptQueueWidget(controller), {}, &window);
    // isVisibleTo() asks whether the toggle would show if the bar did; isVisible() would be false
    // either way, as the window is never shown here.
    EXPECT_FALSE(off->videoFramesToggle()->isVisibleTo(off));

    ScopedSwitch on;
    AiComposerMentionTextEditingController text2;
    auto *bar = new AiAssistantComposerBarWidget(&text2, new AiPromptQueueWidget(controller), {}, &window);
    ASSERT_TRUE(bar->videoFramesToggle()->isVisibleTo(bar));
    // The starting value is read, not assumed, so the checks hold whichever way the option stands.
    const bool before = controller.videoKeyframeVisionOptIn();
    EXPECT_EQ(bar->videoFramesToggle()->toolTip(),
              orvanePlainToolTip(before ? QStringLiteral("Sample video frames for AI vision (on)")
                                        : QStringLiteral("Sample video frames for AI vision (off)")));
    bar->videoFramesToggle()->click();
    pumpFrames(2);
    EXPECT_EQ(controller.videoKeyframeVisionOptIn(), !before);
    EXPECT_EQ(bar->videoFramesToggle()->toolTip(),
              orvanePlainToolTip(!before ? QStringLiteral("Sample video frames for AI vision (on)")
                                         : QStringLiteral("Sample video frames for AI vision (off)")));
}
