/*
 * Drives the assistant panel's header with synthesized mouse and key events and checks what
 * reaches the widgets, the dialogs and the assistant's chat list. A test writes its chats first,
 * opens tabs with openChats() and then calls makeHeader(), which builds the window and sets the
 * panel pointer that strip() follows. Input passes from a widget through the assistant to the chat
 * list, and its effects can arrive later, so steps are separated by settle(), settleWrites() or
 * driveUntil(). The waits for a second click and for a popup transition are passed by advancing
 * the fixture's clock.
 */
#include "app/ai/composer/ai_prompt_queue_store.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/panel/ai_assistant_panel_widget.h"
#include "app/ai/panel/ai_chat_header_widget.h"
#include "app/ai/panel/ai_chat_tab.h"
#include "app/ai/panel/ai_chat_tab_strip.h"
#include "app/ai/panel/ai_chat_tab_strip_host.h"
#include "app/ai/panel/ai_conversation_history_list_widget.h"
#include "app/ai/panel/ai_conversation_history_row_widget.h"
#include "app/core/after_frame.h"
#include "app/ui/ide_panel_header.h"
#include "app/ui/ide_sidebar_toggle.h"
#include "app/ui/orvane_inline_rename_field.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_confirm_dialog.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_modal_routes.h"
#include "app/ui/orvane_paragraph.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/ui/orvane_text_controller.h"
#include "app/ui/orvane_text_field.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/render_if_asked.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kHeaderChat = QStringLiteral("C1");
const QString kHeaderOtherChat = QStringLiteral("C2");

// The panel of project P with chats C1 and C2 known to the assistant, in a
// window with a snack-bar host; tabs are up to each test.
class ChatHeaderTest : public AssistantFixture {
public:
    // The order matters: the open project and both chats are in place before loadForProject(), so
    // the listing it starts already finds C1 and C2.
    ChatHeaderTest()
    {
        useAppStorage();
        // The queue store is one instance for the whole process, so an empty queue is saved here
        // to keep prompts queued by one test out of the next.
        AiPromptQueueStore::instance().save(kProjectId, {});
        world.openProjectId = kProjectId;
        world.ide.lockMemberId = kUserId;
        world.ide.lockRole = ProjectRole::owner;
        for (const QString &id : {kHeaderChat, kHeaderOtherChat})
            putHeaderChat(projectChat(id));
        // The chats come from the project's listing, bound as the project
        // controller binds it.
        assistant().loadForProject();
        settleWrites();
    }

    ~ChatHeaderTest() override
    {
        // The panel was built on assistant(), so the widgets go first, then the background work
        // settles, and only after this body does the base fixture tear down its own members.
        window.reset();
        settleBackgroundWork();
    }

    AiAssistantChat &chat() { return assistant().chat(); }
    // The chat as the assistant's list holds it, or none.
    std::optional<ChatSessionModel> listedHeaderChat(const QString &id)
    {
        // The result is a copy, so a caller has to ask again to see a change, as the rename test
        // does on each poll.
        for (const ChatSessionModel &listed : chat().chats()) {
            if (listed.uid == id)
                return listed;
        }
        return std::nullopt;
    }

    // The chat as the store holds it; the listing brings it in.
    void putHeaderChat(const ChatSessionModel &chat)
    {
        // The path spells out P instead of following the world's open project. The history test
        // relies on this: after it switches to Q, no chat is listed there.
        store.put(QStringLiteral("Projects/P/Chats/") + chat.uid, chat.toMap(false));
    }
    void retitle(const QString &id, const QString &title, bool pinned = false, bool favorite = false)
    {
        // The chat is built anew from projectChat(id), not read back from the store, so a call
        // that leaves out pinned and favorite resets both to false.
        ChatSessionModel chat = projectChat(id);
        chat.title = title;
        chat.isPinned = pinned;
        chat.isFavorite = favorite;
        putHeaderChat(chat);
        settleWrites();
    }

    // Opens the chats as the user opens them, one after the other, and
    // lets their (empty) stored transcripts load.
    void openChats(const QStringList &ids, const std::optional<QString> &selected)
    {
        // selectChat() both opens a tab and selects it. Without `selected` the last id therefore
        // stays selected, and an empty list with no selection opens nothing.
        for (const QString &id : ids)
            assistant().selectChat(id);
        if (selected)
            assistant().selectChat(*selected);
        settleWrites();
    }

    AiChatHeaderWidget &makeHeader()
    {
        // The fixture deletes only the window, and the panel is handed to it. A second call builds
        // the new window before the assignment destroys the old one, so a header reference from an
        // earlier call must not be used afterwards.
        panel = new AiAssistantPanelWidget(assistant());
        window = std::make_unique<OrvaneScaffoldMessenger>(panel);
        window->resize(420, 700);
        window->show();
        // Qt gives keyboard focus only within the active window, and the rename fields need it.
        QApplication::setActiveWindow(window.get());
        settle();
        return *panel->header();
    }

    void settle()
    {
        // An after-frame callback can post new events, and those can ask for another callback.
        // Repeating the pair lets such a chain run three links deep before a test looks at the
        // widgets.
        for (int i = 0; i < 3; ++i) {
            processEvents();
            AfterFrame::pump();
        }
    }
    void notify()
    {
        // Needed after a test writes a field such as _chatsLoading directly, since a plain
        // assignment tells no listener.
        assistant().notifyListeners();
        settle();
    }

    AiChatTabStrip &strip() { return *panel->header()->tabStripHost()->strip(); }
    void press(IdePanelHeaderIconButton *button)
    {
        // QTest delivers the click straight to the widget it is given, without looking for a child
        // under the point, so the ink well itself has to be the target.
        QTest::mouseClick(button->inkWell(), Qt::LeftButton);
        settle();
    }

    AiAssistantPanelWidget *panel = nullptr;
    std::unique_ptr<OrvaneScaffoldMessenger> window;
};

TEST_F(ChatHeaderTest, TheHideToggleSitsOnThePanelsSide)
{
    for (const bool onLeft : {true, false}) {
        SCOPED_TRACE(onLeft);
        // The side is set before the header is built, so each round checks a header constructed
        // for that side: the toggle comes first in the row on the left and last on the right.
        world.ide.panelOnLeft = onLeft;
        // Both rounds share one recorder; without clearing it the second round would find two
        // toggle calls where exactly one is expected.
        world.ide.calls.clear();
        AiChatHeaderWidget &header = makeHeader();
        const QList<QWidget *> controls = header.rowControls();
        ASSERT_FALSE(controls.isEmpty());
        EXPECT_EQ(onLeft ? controls.first() : controls.last(), header.sideToggle());
        EXPECT_EQ(header.sideToggle()->button()->tooltipText(), QStringLiteral("Hide AI assistant"));
        press(header.sideToggle()->button());
        EXPECT_EQ(world.ide.calls, QStringList{QStringLiteral("toggleAiPanelCollapsed")});
    }
}

TEST_F(ChatHeaderTest, NewConversationWaitsForTheChatsAndTheRowRebuildsOnlyForItsValues)
{
    openChats({kHeaderChat}, kHeaderChat);
    // Set by hand before the header exists, so that its very first build already shows the loading
    // state.
    chat()._chatsLoading = true;
    AiChatHeaderWidget &header = makeHeader();
    EXPECT_EQ(header.newChatButton()->tooltipText(), QStringLiteral("Loading conversations"));
    EXPECT_FALSE(header.newChatButton()->isPressEnabled());
    // The baseline for the rebuild count: a notification that changes nothing must leave it alone,
    // and the end of loading must add exactly one, however many rounds settle() pumps.
    const int builds = header.rowBuilds();
    notify();
    EXPECT_EQ(header.rowBuilds(), builds);

    chat()._chatsLoading = false;
    notify();
    EXPECT_EQ(header.rowBuilds(), builds + 1);
    EXPECT_EQ(header.newChatButton()->tooltipText(), QStringLiteral("New conversation"));
    EXPECT_EQ(header.historyButton()->tooltipText(), QStringLiteral("Conversation history"));
    press(header.newChatButton());
    ASSERT_TRUE(driveUntil([&] { return chat().openChatTabIds().size() == 2; }, 1000));
    settle();
    EXPECT_EQ(strip().visibleEntries().size(), 2);
    // The new conversation brought the strip to two tabs, yet the count is still one above the
    // baseline: opening a tab updates the strip and not the row around it.
    EXPECT_EQ(header.rowBuilds(), builds + 1);
}

TEST_F(ChatHeaderTest, WithoutOpenTabsTheButtonsStillWorkAndANewTabRenamesOnADoubleClick)
{
    openChats({}, std::nullopt);
    AiChatHeaderWidget &header = makeHeader();
    ASSERT_NE(strip().emptyLabel(), nullptr);
    EXPECT_TRUE(strip().emptyLabel()->isVisible());
    EXPECT_EQ(strip().emptyLabel()->text(), QStringLiteral("No open conversations"));

    press(header.newChatButton());
    ASSERT_TRUE(driveUntil([&] { return chat().openChatTabIds().size() == 1; }, 1000));
    settle();
    const QString id = chat().openChatTabIds().first();
    AiChatTab *tab = strip().tabFor(id);
    ASSERT_NE(tab, nullptr);
    QTest::mouseDClick(tab, Qt::LeftButton, Qt::NoModifier, tab->rect().center());
    settle();
    // Looked up again by id, so the checks do not depend on the widget that was there before the
    // double click was handled.
    tab = strip().tabFor(id);
    ASSERT_TRUE(tab && tab->isRenaming());
    QPlainTextEdit *editor = tab->renameField()->field()->editor();
    // The editor is not cleared first, because the rename opens with the whole title selected and
    // the first key typed replaces it.
    QTest::keyClicks(editor, QStringLiteral("Login screen"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(driveUntil([&] {
        // The new title travels through the assistant before the list shows it, so the list is
        // polled and not read once right after Return.
        const std::optional<ChatSessionModel> renamed = listedHeaderChat(id);
        return renamed && renamed->title == QStringLiteral("Login screen");
    }, 1000));
    settle();
    ASSERT_NE(strip().tabFor(id), nullptr);
    EXPECT_EQ(strip().tabFor(id)->shownTitle(), QStringLiteral("Login screen"));
}

TEST_F(ChatHeaderTest, TheHistoryPopupListsTheChatsAndSaysWhenThereAreNone)
{
    openChats({kHeaderChat}, kHeaderChat);
    AiChatHeaderWidget &header = makeHeader();
    press(header.historyButton());
    ASSERT_NE(header.historyList(), nullptr);
    QList<AiConversationHistoryRowWidget *> rows = header.historyList()->rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows.first()->inputs().selected || rows.last()->inputs().selected);

    // A click selects after the popup closed.
    AiConversationHistoryRowWidget *other =
        rows.first()->inputs().chat.uid == kHeaderOtherChat ? rows.first() : rows.last();
    QTest::mouseClick(other, Qt::LeftButton, Qt::NoModifier, QPoint(20, other->height() / 2));
    settle();
    // The second click of a double click may still come.
    EXPECT_NE(chat().selectedChatId(), kHeaderOtherChat);
    // A single click is held back for this long in case it turns into a double click. C1 therefore
    // stays selected until the clock has passed the wait, and only then is C2 chosen.
    clock.advance(AiConversationHistoryRowWidget::doubleClickWaitMs);
    settle();
    EXPECT_TRUE(header.historyRoute() == nullptr || header.historyRoute()->isClosed());
    EXPECT_EQ(chat().selectedChatId(), kHeaderOtherChat);

    // Project Q has no chats: while its listing is on its way, and after.
    world.openProjectId = QStringLiteral("Q");
    assistant().loadForProject();
    struct Case {
        bool loading;
        QString text;
        bool shimmering;
    };
    for (const Case &c : {Case{true, QStringLiteral("Loading conversations"), true},
                         Case{false, QStringLiteral("No conversations yet"), false}}) {
        SCOPED_TRACE(c.text.toStdString());
        // The loading case must come first: nothing has processed events since loadForProject(),
        // so the listing for Q is still under way. In the second case notify() runs the event loop
        // and lets it end.
        if (!c.loading)
            notify();
        ASSERT_EQ(chat().isChatsLoading(), c.loading);
        ASSERT_TRUE(chat().chats().isEmpty());
        ASSERT_TRUE(chat().openChatTabIds().isEmpty());
        // Each case builds its own list, so the text is the one chosen at construction and not the
        // result of an update.
        AiConversationHistoryListWidget list(assistant(), panel, [] {});
        ASSERT_NE(list.emptyLabel(), nullptr);
        EXPECT_EQ(list.emptyLabel()->text(), c.text);
        EXPECT_EQ(list.isEmptyTextShimmering(), c.shimmering);
    }
}

TEST_F(ChatHeaderTest, AHistoryRowRenamesOnlyToANewTitle)
{
    openChats({kHeaderChat}, kHeaderChat);
    makeHeader();
    // The first text trims to the stored title and the second to nothing, so neither renames. The
    // third trims to "Plan" and does; it comes last because the earlier rounds expect the title
    // "Conversation C2" to be still in place.
    const QStringList typed = {QStringLiteral("  Conversation C2 "), QStringLiteral("   "), QStringLiteral(" Plan ")};
    for (const QString &text : typed) {
        SCOPED_TRACE(text.toStdString());
        AiConversationHistoryListWidget list(assistant(), panel, [] {});
        list.resize(300, 200);
        list.show();
        settle();
        AiConversationHistoryRowWidget *row = nullptr;
        for (AiConversationHistoryRowWidget *r : list.rows()) {
            if (r->inputs().chat.uid == kHeaderOtherChat)
                row = r;
        }
        ASSERT_NE(row, nullptr);
        // The icons are found by position: index 2 starts the rename and index 3, used by the
        // delete test, removes the chat. Reordering them in the row breaks these tests.
        QTest::mouseClick(row->actionIcons().at(2)->inkWell(), Qt::LeftButton);
        settle();
        ASSERT_TRUE(row->isRenaming());
        EXPECT_TRUE(row->actionIcons().at(0)->isHidden());
        QPlainTextEdit *editor = row->renameField()->field()->editor();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        settle();
        settleWrites();
        const bool renames = text.trimmed() == QStringLiteral("Plan");
        EXPECT_EQ(listedHeaderChat(kHeaderOtherChat)->title,
                  renames ? QStringLiteral("Plan") : QStringLiteral("Conversation C2"));
    }
}

TEST_F(ChatHeaderTest, DeletingFromTheHistoryAsksFirstAndACancelKeepsThePopup)
{
    // Done before the popup opens, because the dialog's message quotes the title: "Plan" here must
    // match the text expected below.
    retitle(kHeaderOtherChat, QStringLiteral("Plan"));
    openChats({kHeaderChat}, kHeaderChat);
    AiChatHeaderWidget &header = makeHeader();
    press(header.historyButton());
    ASSERT_NE(header.historyList(), nullptr);
    AiConversationHistoryRowWidget *plan = nullptr;
    for (AiConversationHistoryRowWidget *r : header.historyList()->rows()) {
        if (r->inputs().chat.uid == kHeaderOtherChat)
            plan = r;
    }
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->actionIcons().at(3)->tooltipText(), QStringLiteral("Delete conversation"));

    // Cancel has to run first: it leaves both the chat and the popup in place, which the
    // confirming round then needs to find its row again.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        AiConversationHistoryRowWidget *row = nullptr;
        for (AiConversationHistoryRowWidget *r : header.historyList()->rows()) {
            if (r->inputs().chat.uid == kHeaderOtherChat)
                row = r;
        }
        ASSERT_NE(row, nullptr);
        QTest::mouseClick(row->actionIcons().at(3)->inkWell(), Qt::LeftButton);
        settle();
        // The history popup is still open underneath, so the topmost route of the window is the
        // dialog's.
        OrvaneModalRoute *route = OrvaneModalRoutes::instance().topFor(window.get());
        ASSERT_NE(route, nullptr);
        auto *dialog = route->findChild<OrvaneConfirmDialog *>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Delete conversation?"));
        EXPECT_EQ(dialog->message()->text(), QStringLiteral("Delete \"Plan\" and all of its messages?"));
        EXPECT_EQ(dialog->confirmButton()->text(), QStringLiteral("Delete"));
        QTest::mouseClick(confirm ? dialog->confirmButton() : dialog->cancelButton(), Qt::LeftButton);
        settle();
        // A popup takes this long on the clock to finish its transition; the state of the history
        // route is checked only once that has passed.
        clock.advance(OrvaneModalRoute::popupTransitionMs);
        settle();
        if (!confirm) {
            ASSERT_NE(header.historyRoute(), nullptr);
            EXPECT_FALSE(header.historyRoute()->isClosed());
            EXPECT_TRUE(listedHeaderChat(kHeaderOtherChat).has_value());
        }
    }
    settleWrites();
    EXPECT_TRUE(header.historyRoute() == nullptr || header.historyRoute()->isClosed());
    EXPECT_FALSE(listedHeaderChat(kHeaderOtherChat).has_value());
}

TEST_F(ChatHeaderTest, AHistoryRowsTitleTakesItsFreeWidthAndEveryIconHasAGlyph)
{
    // Six repeats of 40 characters give 240, far more than a row can show. The last repeat ends in
    // a blank, which the exact comparison with the row's title below also covers.
    const QString longTitle = QStringLiteral("Demo landing page with a pricing table, ").repeated(6);
    retitle(kHeaderChat, QStringLiteral("Demo landing page"));
    // Only this chat is pinned and a favorite, so the glyph check further down meets a row in each
    // state.
    retitle(kHeaderOtherChat, longTitle, true, true);
    openChats({kHeaderChat}, kHeaderChat);
    AiChatHeaderWidget &header = makeHeader();
    press(header.historyButton());
    ASSERT_NE(header.historyList(), nullptr);
    const QList<AiConversationHistoryRowWidget *> rows = header.historyList()->rows();
    ASSERT_EQ(rows.size(), 2);
    test::renderIfAsked(header.historyList(), QStringLiteral("history_titles"));
    for (AiConversationHistoryRowWidget *row : rows) {
        const QString title = row->inputs().chat.title;
        SCOPED_TRACE(title.toStdString());
        QLabel *label = row->titleLabel();
        const int shownWidth = label->fontMetrics().horizontalAdvance(label->text());
        EXPECT_LE(shownWidth, label->contentsRect().width());
        if (title == longTitle) {
            EXPECT_TRUE(label->text().endsWith(QStringLiteral("…")));
            // Cut at the label's edge, not long before it.
            const int word = label->fontMetrics().horizontalAdvance(QStringLiteral("Demo "));
            // The unused space must be smaller than the word "Demo ". With a label 200 wide and a
            // word of 35, the shown text has to measure from 166 to 200.
            EXPECT_GT(shownWidth, label->contentsRect().width() - word);
        } else {
            EXPECT_EQ(row->shownTitle(), title);
        }
        // A blank icon draws nothing and says nothing: each name has its glyph.
        for (IdePanelHeaderIconButton *icon : row->actionIcons())
            EXPECT_TRUE(OrvaneIcons::has(icon->options().icon)) << icon->options().icon.toStdString();
    }

    // A narrower row cuts the title anew, a wider one gives it back.
    AiConversationHistoryRowWidget::Inputs inputs;
    // The row stands alone with copied inputs and no callbacks, so its width can be set freely
    // without a list laying it out.
    inputs.chat = listedHeaderChat(kHeaderChat).value();
    AiConversationHistoryRowWidget row(inputs, {});
    row.resize(420, 32);
    row.show();
    processEvents();
    EXPECT_EQ(row.shownTitle(), QStringLiteral("Demo landing page"));
    // Beyond the slot for the actions only 60 pixels remain, too few for "Demo landing page".
    row.resize(AiConversationHistoryRowWidget::actionSlotWidth + 60, 32);
    processEvents();
    EXPECT_TRUE(row.shownTitle().endsWith(QStringLiteral("…")));
    row.resize(420, 32);
    processEvents();
    // The full title can return only if the row cuts from its input each time; cutting the already
    // shortened text would leave the ellipsis in place.
    EXPECT_EQ(row.shownTitle(), QStringLiteral("Demo landing page"));
}

} // namespace
