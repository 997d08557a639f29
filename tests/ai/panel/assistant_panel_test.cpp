/*
 * Runs the assistant panel in a real window and checks what it shows and how it answers the user:
 * the pane in the transcript area, sending and queueing, focus, drafts, errors and scrolling.
 * Tests mostly write the controller's fields directly, build the panel with makePanel and then
 * call notify, which tells the panel and runs the work it put off to the next frame. The fixture
 * collects the snack-bar texts. For scrolling it puts a position with extents of the test's
 * choosing in place of the list's own and moves time by hand, so pixels are read after
 * settleScroll or driveUntil.
 */
#include "app/ai/composer/ai_prompt_queue_store.h"
#include "app/ai/composer_bar/ai_assistant_composer_bar_widget.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_project_files.h"
#include "app/ai/controller/ai_assistant_composer.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/panel/ai_assistant_panel_widget.h"
#include "app/ai/panel/ai_chat_header_widget.h"
#include "app/ai/panel/ai_usage_chip_header_section.h"
#include "app/ai/panel/ai_transcript_scroll_state.h"
#include "app/ai/panel/ai_chat_message_list.h"
#include "app/core/after_frame.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/ui/orvane_scroll_position.h"
#include "app/ui/orvane_shimmer.h"
#include "app/ui/orvane_text_field.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/tab_round.h"

#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kPanelChat = QStringLiteral("C1");
const QString kPanelOtherChat = QStringLiteral("C2");

// The uid is derived from the path, so the same path means the same file. The "html" goes into
// each record, that of src/app.js included.
FileModel panelTestFile(const QString &path)
{
    return FileModel{FileModel::uidForPath(path), AssistantFixture::kProjectId, path, QString(), QStringLiteral("html"),
                     QDateTime::fromMSecsSinceEpoch(0)};
}

// Chats C1 and C2 of project P, known to the assistant; tabs and selection
// are up to each test. The panel sits in a window with a snack-bar host.
class AssistantPanelTest : public AssistantFixture {
public:
    // Leaves the user as owner holding the edit lock, with both chats known but none open, so a
    // test sets just what differs from that. The fields are written directly, without telling any
    // listener: a panel built afterwards reads them, an existing one needs notify().
    AssistantPanelTest()
    {
        useAppStorage();
        // The queue store is one instance shared by the whole process, so prompts left by an
        // earlier test would otherwise turn up in this one.
        AiPromptQueueStore::instance().save(kProjectId, {});
        world.openProjectId = kProjectId;
        world.ide.lockMemberId = kUserId;
        world.ide.lockRole = ProjectRole::owner;
        for (const QString &id : {kPanelChat, kPanelOtherChat})
            store.put(QStringLiteral("Projects/P/Chats/") + id, projectChat(id).toMap(false));
        chat()._projectId = kProjectId;
        chat()._chats = {projectChat(kPanelChat), projectChat(kPanelOtherChat)};
    }

    // The panel works on the fixture's assistant, so the window goes first and the background work
    // is settled after it. Left to the member's own destruction, the window would still be
    // listening while that work ends.
    ~AssistantPanelTest() override
    {
        window.reset();
        settleBackgroundWork();
    }

    AiAssistantChat &chat() { return assistant().chat(); }
    AiAssistantComposer &composer() { return assistant().composer(); }

    // Opens these tabs and selects one; an empty list with an empty id closes them all. An
    // existing panel is not told, so a test can change more state first, or look at the moment
    // between the notification and the next frame.
    void openChats(const QStringList &ids, const QString &selected)
    {
        chat()._openChatTabIds = ids;
        // Their transcripts have loaded once: an empty one is empty, not pending.
        for (const QString &id : ids)
            assistant().transcript()._firstLoadDoneChatIds.insert(id);
        selectChat(assistant(), selected);
    }

    // The panel in a 420 x 700 window with its own snack-bar host, shown.
    AiAssistantPanelWidget &makePanel()
    {
        // The returned reference is for use while window lives; another makePanel call or a reset
        // of window ends that.
        auto *panel = new AiAssistantPanelWidget(assistant());
        window = std::make_unique<OrvaneScaffoldMessenger>(panel);
        window->resize(420, 700);
        window->show();
        // Qt gives the keyboard focus to widgets of the active window, and many tests here ask who
        // has it.
        QApplication::setActiveWindow(window.get());
        // The window is also the context of the connection, so the lambda and its captured pointer
        // are dropped together with it.
        QObject::connect(window.get(), &OrvaneScaffoldMessenger::snackBarShown, window.get(),
                         [this] { snacks << window->current()->content; });
        // Runs what the panel put off to its first frame, such as showing the composer bar.
        AfterFrame::pump();
        return *panel;
    }

    // Tells the panel what changed, as the controller does after its work.
    void notify()
    {
        // Tests that check the state before the frame call notifyListeners() themselves and pump
        // later.
        assistant().notifyListeners();
        AfterFrame::pump();
    }

    // Makes C1's turn count as busy by switching its streaming on. Callers that need the turn idle
    // again switch it off through the returned session.
    std::shared_ptr<TurnSession> busyTurn()
    {
        std::shared_ptr<TurnSession> session = assistant().core().ensureTurnSession(kPanelChat);
        session->setStreaming(true);
        return session;
    }

    // One prompt waiting in C1's queue while its turn is idle.
    void queueOnePrompt()
    {
        // The turn has to be busy while the prompt is queued. Streaming then ends with no one
        // told, which leaves the prompt waiting beside an idle turn.
        std::shared_ptr<TurnSession> session = busyTurn();
        composer()._promptText = QStringLiteral("Queued first");
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(assistant().enqueuePrompt(QStringLiteral("Queued first"), kPanelChat));
        session->setStreaming(false);
        // The composer's text goes too, so a panel built next starts with an empty field.
        composer()._promptText.clear();
    }

    // A laid-out transcript position, as the list attaches it.
    OrvaneScrollPosition *attachPosition(AiAssistantPanelWidget &panel, double maxExtent)
    {
        // The panel's rules read only the controller's one position: the
        // list's own gives way to one whose extents the test sets.
        for (OrvaneScrollPosition *listPosition : panel.scrollController().positions())
            panel.scrollController().detach(listPosition);
        OrvaneScrollPosition *position = panel.scrollController().createScrollPosition(
            std::make_shared<OrvaneScrollPhysics>(), Qt::Vertical, &positionOwner);
        panel.scrollController().attach(position);
        // The extents are set by hand and do not depend on the height of the rows: with a
        // maxExtent of 300 the end of the transcript is at exactly 300 pixels.
        position->applyViewportDimension(400);
        position->applyContentDimensions(0, maxExtent);
        return position;
    }

    // The user drags the list by `delta` (negative: towards the top).
    static void userDrag(OrvaneScrollPosition *position, double delta)
    {
        // The delta is added to the position: -300 from 500 ends at 200. goIdle finishes the
        // gesture, so the view is at rest when the test reads on.
        position->drag();
        position->dragUpdate(delta);
        position->goIdle();
    }

    // The panel's pending frame and layout sync have run.
    void settleScroll()
    {
        // Frame work runs first, then the clock brings the delayed layout sync due, and the second
        // pump runs what that sync put off to a frame.
        AfterFrame::pump();
        clock.advance(AiTranscriptScrollState::layoutSyncMs);
        AfterFrame::pump();
    }

    // What the user's messages in the transcript say, oldest first.
    QStringList userTexts()
    {
        QStringList texts;
        for (const MessageModel &message : assistant().transcript()._messages) {
            if (message.role == MessageRole::user)
                texts << message.content;
        }
        return texts;
    }

    // Sets the field and reports the change by hand, as typing would. Both halves are needed: the
    // first is what the field shows, the second is how the controller learns of it.
    void typeIntoPrompt(AiAssistantPanelWidget &panel, const QString &text)
    {
        panel.promptController().setText(text);
        panel.composerCallbacks().textChanged(text);
    }

    std::unique_ptr<OrvaneScaffoldMessenger> window;
    QObject positionOwner;
    // All texts shown during the test, in order. Tests compare the whole list, so an extra message
    // fails them as well as a missing one.
    QStringList snacks;
};

QString fieldText(AiAssistantPanelWidget &panel) { return panel.promptController().text(); }

} // namespace

// ---- Transcript area --------------------------------------------------------------------------

TEST(AssistantPanelPaneTest, TranscriptPaneFollowsTheTable)
{
    // A row of the table: the state of the chat and the pane it must lead to. The name is printed
    // when the row fails.
    struct PaneCase {
        const char *name;
        AiChatTranscriptPaneInputs in;
        AiChatTranscriptPane expected;
    };
    // Starts from default inputs and sets the two facts that matter in all rows; tweak then adds
    // what is special about one.
    auto inputs = [](bool open, bool empty, auto &&tweak) {
        AiChatTranscriptPaneInputs in;
        in.conversationOpen = open;
        in.transcriptEmpty = empty;
        tweak(in);
        return in;
    };
    auto none = [](AiChatTranscriptPaneInputs &) {};
    // Quiet means an empty transcript with nothing streaming or finishing. An open conversation
    // that is not quiet is ready; a quiet one is loading while its messages, the files or a
    // restore are pending, and empty otherwise. With nothing open, loading chats or files show as
    // loading, but just while quiet, and loading messages alone do not count.
    const QList<PaneCase> cases = {
        {"open with messages", inputs(true, false, none), AiChatTranscriptPane::ready},
        {"open, empty but streaming", inputs(true, true, [](auto &in) { in.streaming = true; }),
         AiChatTranscriptPane::ready},
        {"open, empty but finishing", inputs(true, true, [](auto &in) { in.finishing = true; }),
         AiChatTranscriptPane::ready},
        {"open, quiet, nothing loading", inputs(true, true, none), AiChatTranscriptPane::empty},
        {"open, quiet, messages loading", inputs(true, true, [](auto &in) { in.selectedChatMessagesLoading = true; }),
         AiChatTranscriptPane::loading},
        {"open, quiet, files loading", inputs(true, true, [](auto &in) { in.filesLoading = true; }),
         AiChatTranscriptPane::loading},
        {"open, quiet, restore pending", inputs(true, true, [](auto &in) { in.restorePending = true; }),
         AiChatTranscriptPane::loading},
        {"open draft while chats and files load", inputs(true, true,
                                                         [](auto &in) {
                                                             // A draft shows the empty state with both loads
                                                             // running, while the files alone are enough to make
                                                             // another open chat wait.
                                                             in.selectedChatDraft = true;
                                                             in.chatsLoading = true;
                                                             in.filesLoading = true;
                                                         }),
         AiChatTranscriptPane::empty},
        {"nothing open, not quiet", inputs(false, false, [](auto &in) { in.chatsLoading = true; }),
         AiChatTranscriptPane::noOpenConversation},
        {"nothing open, chats loading", inputs(false, true, [](auto &in) { in.chatsLoading = true; }),
         AiChatTranscriptPane::loading},
        {"nothing open, files loading", inputs(false, true, [](auto &in) { in.filesLoading = true; }),
         AiChatTranscriptPane::loading},
        {"nothing open, messages loading only", inputs(false, true, [](auto &in) { in.selectedChatMessagesLoading = true; }),
         AiChatTranscriptPane::noOpenConversation},
    };
    for (const PaneCase &c : cases)
        EXPECT_EQ(AiChatTranscriptPaneX::paneFor(c.in), c.expected) << c.name;
}

TEST_F(AssistantPanelTest, ChatsLoadingWithoutAConversationShowLoadingConversation)
{
    // Set before the panel is built, so the first build already has to choose the placeholder.
    chat()._chatsLoading = true;
    AiAssistantPanelWidget &panel = makePanel();
    // The key tells whether a conversation is open, not which pane is shown: it is "chat-empty"
    // while loading as well.
    EXPECT_EQ(panel.bodyKey(), QStringLiteral("chat-empty"));
    ASSERT_NE(panel.hydratingPlaceholder(), nullptr);
    EXPECT_EQ(panel.hydratingPlaceholder()->shimmer()->label()->text(), QStringLiteral("Loading conversation…"));
    EXPECT_EQ(panel.emptyChatState(), nullptr);
    EXPECT_FALSE(panel.composerVisible());

    // The flag is a plain field, so the panel learns of the change through notify().
    chat()._chatsLoading = false;
    notify();
    EXPECT_EQ(panel.hydratingPlaceholder(), nullptr);
    ASSERT_NE(panel.emptyChatState(), nullptr);
    EXPECT_EQ(panel.emptyChatState()->title(), QStringLiteral("No open conversations"));
}

TEST_F(AssistantPanelTest, EmptyStateTextsFollowConversationSurfaceScreenAndMode)
{
    // The state to set up, from open to mode, and the three things the empty state must then show.
    struct EmptyCase {
        const char *name;
        bool open;
        bool design;
        std::optional<QString> selectedPath;
        AiAgentMode mode;
        QString title;
        QString guidance;
        QString icon;
    };
    const QString build = QStringLiteral("What should we build?");
    // With no conversation open the surface alone picks the guidance. On the design surface the
    // screen is looked up among the project's files: the selected path is absolute, the file is
    // "public/index.html", and the two must still match and read as "Home". The agent row selects
    // a screen too, but off the design surface, where the texts follow the mode and ignore it.
    const QList<EmptyCase> cases = {
        {"closed, design", false, true, std::nullopt, AiAgentMode::agent, "No open conversations",
         "Start a conversation with + to design the selected screen.", "dashboard_customize"},
        {"closed, development", false, false, std::nullopt, AiAgentMode::agent, "No open conversations",
         "Start a new conversation with + to begin chatting.", "auto_awesome"},
        {"design, screen known", true, true, QStringLiteral("/work/site/public/index.html"), AiAgentMode::agent,
         "What should we design?", "Design \"Home\" — describe the look, layout, or flow.", "dashboard_customize"},
        {"design, file that is no screen", true, true, QStringLiteral("src/app.js"), AiAgentMode::agent,
         "What should we design?", "Select a screen on the canvas, then describe the look, layout, or flow.",
         "dashboard_customize"},
        {"design, nothing selected", true, true, std::nullopt, AiAgentMode::agent, "What should we design?",
         "Select a screen on the canvas, then describe the look, layout, or flow.", "dashboard_customize"},
        {"auto", true, false, std::nullopt, AiAgentMode::auto_, build,
         "Orvane picks the right mode — build, fix, plan, or answer.", "auto_awesome"},
        {"agent", true, false, QStringLiteral("public/index.html"), AiAgentMode::agent, build,
         "Describe a feature and Orvane will scaffold it in real time.", "auto_awesome"},
        {"plan", true, false, std::nullopt, AiAgentMode::plan, build,
         "Get a step-by-step plan, then click Build when ready.", "auto_awesome"},
        {"debug", true, false, std::nullopt, AiAgentMode::debug, build,
         "Paste an error or describe a bug — hypothesize, reproduce, then fix.", "auto_awesome"},
        {"multitask", true, false, std::nullopt, AiAgentMode::multitask, build,
         "List independent tasks — Orvane fans them out via parallel workers.", "auto_awesome"},
        {"ask", true, false, std::nullopt, AiAgentMode::ask, build,
         "Ask anything about your project — read-only; no files will change.", "auto_awesome"},
    };
    assistant().projectFiles()._files = {panelTestFile(QStringLiteral("public/index.html")), panelTestFile(QStringLiteral("src/app.js"))};
    AiAssistantPanelWidget &panel = makePanel();
    // One panel goes through all rows in order, so a row also checks that nothing of the one
    // before is left over.
    for (const EmptyCase &c : cases) {
        SCOPED_TRACE(c.name);
        openChats(c.open ? QStringList{kPanelChat} : QStringList{}, c.open ? kPanelChat : QString());
        world.ide.designSurface = c.design;
        world.ide.activePath = c.selectedPath;
        assistant().setAgentMode(c.mode);
        notify();
        ASSERT_NE(panel.emptyChatState(), nullptr);
        EXPECT_EQ(panel.bodyKey(), c.open ? QStringLiteral("chat-open") : QStringLiteral("chat-empty"));
        EXPECT_EQ(panel.emptyChatState()->title(), c.title);
        EXPECT_EQ(panel.emptyChatState()->guidance(), c.guidance);
        EXPECT_EQ(panel.emptyChatState()->iconName(), c.icon);
    }
}

// The surface is switched in the IDE, which the assistant knows nothing of:
// the empty state follows the switch itself, both ways.
TEST_F(AssistantPanelTest, TheEmptyStateFollowsASwitchOfSurface)
{
    openChats({kPanelChat}, kPanelChat);
    world.ide.designSurface = true;
    AiAssistantPanelWidget &panel = makePanel();
    ASSERT_NE(panel.emptyChatState(), nullptr);
    ASSERT_EQ(panel.emptyChatState()->title(), QStringLiteral("What should we design?"));
    // Goes through the setter and is followed by no notify(): the panel must hear of the switch
    // from the IDE. The tests that assign the field instead have to notify.
    world.ide.setDesignSurface(false);
    // The empty state is asked for again after the switch, since the panel may have built a new
    // one.
    ASSERT_NE(panel.emptyChatState(), nullptr);
    EXPECT_EQ(panel.emptyChatState()->title(), QStringLiteral("What should we build?"));
    EXPECT_EQ(panel.emptyChatState()->iconName(), QStringLiteral("auto_awesome"));
    world.ide.setDesignSurface(true);
    EXPECT_EQ(panel.emptyChatState()->title(), QStringLiteral("What should we design?"));
}

TEST_F(AssistantPanelTest, ScreenTitlesFromFileNamesShowAsPlainText)
{
    assistant().projectFiles()._files = {panelTestFile(QStringLiteral("public/<b>promo.html"))};
    world.ide.designSurface = true;
    world.ide.activePath = QStringLiteral("public/<b>promo.html");
    openChats({kPanelChat}, kPanelChat);
    AiAssistantPanelWidget &panel = makePanel();
    ASSERT_NE(panel.emptyChatState(), nullptr);
    // The title is the file name without its extension, with the tag left in as typed.
    EXPECT_EQ(panel.emptyChatState()->guidance(),
              QStringLiteral("Design \"<b>promo\" — describe the look, layout, or flow."));
    // A QLabel left at its default guesses the format from the text and would show "<b>promo" as a
    // bold "promo", with the tag gone. Every label of the panel has to be set to plain text for
    // names from the project to show as they are.
    for (QLabel *label : panel.findChildren<QLabel *>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString() << " in " << label->parentWidget()->metaObject()->className() << " " << label->objectName().toStdString();
}

TEST_F(AssistantPanelTest, OpeningTheFirstConversationShowsTheComposerOneFrameLater)
{
    AiAssistantPanelWidget &panel = makePanel();
    ASSERT_FALSE(panel.composerVisible());
    // Kept for comparison: opening a conversation must swap in another body.
    QWidget *emptyBody = panel.body();
    EXPECT_EQ(panel.bodyKey(), QStringLiteral("chat-empty"));

    openChats({kPanelChat}, kPanelChat);
    // Not notify(), whose pump would skip the moment checked here, with the new body in place and
    // the composer bar still hidden.
    assistant().notifyListeners();
    EXPECT_EQ(panel.bodyKey(), QStringLiteral("chat-open"));
    EXPECT_NE(panel.body(), emptyBody);
    EXPECT_FALSE(panel.composerBar()->isVisible());
    AfterFrame::pump();
    EXPECT_TRUE(panel.composerBar()->isVisible());

    // Closing the last tab hides the bar in the same frame.
    openChats({}, QString());
    assistant().notifyListeners();
    EXPECT_EQ(panel.bodyKey(), QStringLiteral("chat-empty"));
    EXPECT_FALSE(panel.composerBar()->isVisible());
}

// Tab walks the panel as it reads: the header row by row, each from the
// left (the tabs before the buttons beside them, the usage chip below),
// then the composer; the walk comes round, and Shift+Tab walks the same
// round backwards, from any of the composer's controls too.
TEST_F(AssistantPanelTest, TabWalksThePanelAsItReadsBothWays)
{
    AiAssistantPanelWidget &panel = makePanel();
    // Two tabs, so the header has several stops in one row whose order can be checked.
    openChats({kPanelChat, kPanelOtherChat}, kPanelChat);
    notify();
    AfterFrame::pump();
    window->activateWindow();
    // Without an active window the focus would not move and the walk would find nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    OrvaneFocusRing::showForKeyboard();
    QWidget *field = panel.composerBar()->textField()->editor();
    const auto walk = [&](bool next) { return walkTabRound(field, next); };
    const QList<QWidget *> walked = walk(true);
    QWidget *header = panel.header();
    // Climbs to the header's direct child that holds the stop and takes its top as the row. The
    // stop must lie inside the header, or the climb runs off the top of the widget tree; the loop
    // below checks that before calling.
    const auto rowOf = [&](const QWidget *stop) {
        while (stop->parentWidget() != header)
            stop = stop->parentWidget();
        return stop->y();
    };
    std::optional<std::pair<int, int>> last;
    int headerStops = 0;
    bool usage = false;
    for (QWidget *stop : walked) {
        if (!header->isAncestorOf(stop))
            continue;
        ++headerStops;
        usage = usage || panel.header()->usageSection()->isAncestorOf(stop);
        // Pairs compare by their first part and then by the second: a higher row comes first, and
        // within a row the one further left. A stop at (0, 200) comes before one at (40, 10).
        const std::pair<int, int> at{rowOf(stop), stop->mapTo(header, QPoint(0, 0)).x()};
        if (last) {
            EXPECT_LT(*last, at) << "out of reading order: " << stop->metaObject()->className();
        }
        last = at;
    }
    // Guards the loop above, which would pass without checking anything if the walk met no stop in
    // the header.
    EXPECT_GE(headerStops, 4);
    EXPECT_TRUE(usage) << "the usage chip is a stop";

    QList<QWidget *> back = walk(false);
    ASSERT_FALSE(back.isEmpty());
    // Both walks start at the field, so it stays in front and the rest is turned round: forwards
    // field, a, b, c and backwards field, c, b, a become the same list.
    std::reverse(back.begin() + 1, back.end());
    EXPECT_EQ(back, walked) << "Shift+Tab walks the same round backwards";

    // Typing keeps no hold on Tab: right after the last key it leaves the
    // field both ways and types no tab, also after an "@" word that names
    // no file.
    ASSERT_GE(walked.size(), 2);
    for (const QString &typed : {QStringLiteral("Build a login page"), QStringLiteral("see @nothing-here")}) {
        for (const bool next : {true, false}) {
            panel.composerBar()->textField()->editor()->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(field, typed);
            // Qt reports Shift+Tab as its own key, Key_Backtab, with the Shift modifier still set.
            QTest::keyClick(field, next ? Qt::Key_Tab : Qt::Key_Backtab, next ? Qt::NoModifier : Qt::ShiftModifier);
            EXPECT_NE(QApplication::focusWidget(), field) << typed.toStdString() << (next ? " Tab" : " Shift+Tab");
            EXPECT_FALSE(panel.composerBar()->textField()->controller()->text().contains(QLatin1Char('\t')));
            // Empties the field, so the next round types its text alone.
            panel.composerBar()->textField()->controller()->clear();
            AfterFrame::pump();
        }
    }
}

TEST_F(AssistantPanelTest, MessagesOrABusyTurnShowTheTranscriptList)
{
    openChats({kPanelChat}, kPanelChat);
    AiAssistantPanelWidget &panel = makePanel();
    ASSERT_NE(panel.emptyChatState(), nullptr);
    EXPECT_EQ(panel.messageList(), nullptr);

    // A busy turn is enough to bring the list, even with no message to put in it.
    busyTurn();
    notify();
    ASSERT_NE(panel.messageList(), nullptr);
    EXPECT_EQ(panel.messageList()->messageCount(), 0);

    assistant().transcript()._messages = {chatMessage("m1", MessageRole::user, "Hello", kPanelChat),
                                          chatMessage("a1", MessageRole::assistant, "Hi", kPanelChat)};
    // Remembered to show that new messages go into the existing list; a rebuilt one would lose its
    // scroll position and the focus.
    AiChatMessageList *list = panel.messageList();
    notify();
    EXPECT_EQ(panel.messageList(), list);
    EXPECT_EQ(list->messageCount(), 2);
}

// The transcript fills the room between the header and the composer bar,
// also when the bar changes height in a panel whose own size stays: queued
// prompts come and go, and a reopened chat shows its bar a frame late.
TEST_F(AssistantPanelTest, TheTranscriptFillsTheRoomTheComposerBarLeaves)
{
    openChats({kPanelChat}, kPanelChat);
    assistant().transcript()._messages = {chatMessage("m1", MessageRole::user, "Hello", kPanelChat),
                                          chatMessage("a1", MessageRole::assistant, "Hi", kPanelChat)};
    AiAssistantPanelWidget &panel = makePanel();
    ASSERT_NE(panel.messageList(), nullptr);
    // Compared after each step, so a change in the list's height can come from the composer bar
    // alone and not from a resized panel.
    const QSize panelSize = panel.size();
    // The lower edge in the panel's coordinates, one pixel past the list's last row. It equals the
    // top of the bar when the two meet with neither a gap nor an overlap.
    const auto listBottom = [&] {
        AiChatMessageList *list = panel.messageList();
        return list->mapTo(&panel, QPoint(0, list->height())).y();
    };
    const auto expectListMeetsTheBar = [&](const char *when) {
        SCOPED_TRACE(when);
        ASSERT_TRUE(panel.composerBar()->isVisible());
        EXPECT_EQ(panel.size(), panelSize);
        EXPECT_EQ(listBottom(), panel.composerBar()->y());
        EXPECT_EQ(panel.messageList()->width(), panel.width());
    };
    expectListMeetsTheBar("opened");

    // The height before the prompt is queued. If the bar did not change its height, the check that
    // follows would prove nothing, hence the ASSERT.
    const int barHeight = panel.composerBar()->height();
    queueOnePrompt();
    notify();
    ASSERT_NE(panel.composerBar()->height(), barHeight);
    expectListMeetsTheBar("a prompt queued");

    assistant().clearPromptQueue();
    notify();
    expectListMeetsTheBar("the queue cleared");

    // Away to no conversation and back: the bar comes a frame after the list.
    openChats({}, QString());
    // This pumps the frame in which the bar goes, so the reopening below really has to bring it
    // back.
    notify();
    openChats({kPanelChat}, kPanelChat);
    notify();
    expectListMeetsTheBar("reopened");
}

// ---- Send and queue ---------------------------------------------------------------------------

TEST_F(AssistantPanelTest, QueuedPromptsAndAnIdleTurnRefuseANewMessageAndKeepTheField)
{
    openChats({kPanelChat}, kPanelChat);
    // Queued before the panel exists: it starts out with a waiting prompt and an idle turn.
    queueOnePrompt();
    AiAssistantPanelWidget &panel = makePanel();

    // Nothing to send: the press does nothing at all.
    panel.composerCallbacks().send();
    AfterFrame::pump();
    EXPECT_TRUE(snacks.isEmpty());

    typeIntoPrompt(panel, QStringLiteral("A second idea"));
    // Sending now would overtake the waiting prompt, so the press is refused: the text stays in
    // the field, the queue still holds one prompt and no send begins.
    panel.composerCallbacks().send();
    AfterFrame::pump();
    EXPECT_EQ(snacks, QStringList{QStringLiteral("Wait for queued messages to send first.")});
    EXPECT_EQ(fieldText(panel), QStringLiteral("A second idea"));
    EXPECT_EQ(assistant().queuedPromptCountForChat(kPanelChat), 1);
    EXPECT_FALSE(panel.isSending(kPanelChat));
}

TEST_F(AssistantPanelTest, ABusyTurnQueuesTheFieldAndClearsIt)
{
    openChats({kPanelChat}, kPanelChat);
    busyTurn();
    AiAssistantPanelWidget &panel = makePanel();
    // The spaces at both ends show that the queue gets the trimmed text.
    typeIntoPrompt(panel, QStringLiteral("  Then a blue header  "));
    panel.composerCallbacks().send();
    AfterFrame::pump();
    EXPECT_TRUE(snacks.isEmpty());
    // The field and the controller's copy are both cleared; text left in either could be sent a
    // second time.
    EXPECT_EQ(fieldText(panel), QString());
    EXPECT_EQ(composer().promptText(), QString());
    ASSERT_EQ(assistant().promptQueue().size(), 1);
    EXPECT_EQ(assistant().promptQueue().front().text, QStringLiteral("Then a blue header"));
}

// Return sends and takes the focus from the field for real: the keys typed
// next do not go on into it, and Meta+I gives it back without typing an "i".
TEST_F(AssistantPanelTest, ReturnSendsAndTheFocusLeavesTheFieldUntilMetaI)
{
    openChats({kPanelChat}, kPanelChat);
    busyTurn();
    AiAssistantPanelWidget &panel = makePanel();
    // The keys below go to the window, which passes them on to the focused widget only while it is
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QWidget *field = panel.composerBar()->promptField();
    field->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(field->hasFocus());
    typeIntoPrompt(panel, QStringLiteral("Then a blue header"));

    // Sent to the window and not to the field: a key sent straight to a widget reaches it without
    // the focus and would hide the very thing tested here.
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    AfterFrame::pump();
    ASSERT_EQ(assistant().promptQueue().size(), 1);
    EXPECT_FALSE(field->hasFocus());
    QTest::keyClick(window->windowHandle(), Qt::Key_X);
    EXPECT_EQ(fieldText(panel), QString());

    QTest::keyClick(window->windowHandle(), Qt::Key_I, Qt::MetaModifier);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(fieldText(panel), QString());
    QTest::keyClick(window->windowHandle(), Qt::Key_X);
    EXPECT_EQ(fieldText(panel), QStringLiteral("x"));
}

// A control holding the focus in the transcript goes with its row (a turn
// ending, an answered card): the focus stays in the panel, where Meta+I and
// the keys still work.
TEST_F(AssistantPanelTest, AFocusedControlThatGoesWithItsRowLeavesTheFocusInTheTranscript)
{
    // Both cases end with the focused control deleted, once as part of its row and once by itself,
    // and expect the same outcome.
    struct Case {
        const char *name;
        bool rowDropped; // else the control alone is deleted
    };
    for (const Case &c : {Case{"its row is rebuilt", true}, Case{"it is deleted", false}}) {
        SCOPED_TRACE(c.name);
        openChats({kPanelChat}, kPanelChat);
        assistant().transcript()._messages = {chatMessage("m1", MessageRole::user, "Hello", kPanelChat),
                                              chatMessage("a1", MessageRole::assistant, "Hi", kPanelChat)};
        AiAssistantPanelWidget &panel = makePanel();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        AiChatMessageList *list = panel.messageList();
        ASSERT_NE(list, nullptr);
        QWidget *row = list->rowWidget(QStringLiteral("a1"));
        ASSERT_NE(row, nullptr);
        // The pointer turns null when the widget is deleted, whoever deletes it, which is how the
        // test sees that the control is really gone.
        QPointer<QWidget> control = new QWidget(row);
        control->setFocusPolicy(Qt::StrongFocus);
        control->show();
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus());

        if (c.rowDropped) {
            // The reply comes back under a new id: its old row goes.
            assistant().transcript()._messages = {chatMessage("m1", MessageRole::user, "Hello", kPanelChat),
                                                  chatMessage("a2", MessageRole::assistant, "Hi", kPanelChat)};
            // The messages were replaced by hand, so the revision that marks a changed transcript
            // is raised by hand as well.
            ++assistant().transcript()._transcriptRevision;
            notify();
            // A widget given to deleteLater is destroyed when its DeferredDelete event is
            // delivered. Sending these events now makes that happen before the focus is checked.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_TRUE(control.isNull());
        } else {
            delete control.data();
        }
        AfterFrame::pump();
        // The focus falls back to the list itself and not to nothing, so the panel still receives
        // the keys.
        EXPECT_EQ(QApplication::focusWidget(), list);

        QTest::keyClick(window->windowHandle(), Qt::Key_I, Qt::MetaModifier);
        EXPECT_TRUE(panel.composerBar()->promptField()->hasFocus());
        // The next case builds a window of its own; this one must be gone first, with its pending
        // frame work run.
        window.reset();
        AfterFrame::pump();
    }
}

// The transcript is a Tab stop with a ring and reads with the keys.
TEST_F(AssistantPanelTest, TheFocusedTranscriptScrollsWithTheReadingKeys)
{
    openChats({kPanelChat}, kPanelChat);
    assistant().transcript()._messages = {chatMessage("m1", MessageRole::user, "Hello", kPanelChat)};
    AiAssistantPanelWidget &panel = makePanel();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    AiChatMessageList *list = panel.messageList();
    ASSERT_NE(list, nullptr);
    OrvaneFocusRing::showForKeyboard();
    const QList<QWidget *> walked = walkTabRound(panel.composerBar()->textField()->editor(), true);
    EXPECT_TRUE(walked.contains(list)) << "Tab reaches the transcript";
    // The ring is found by its object name, so renaming it in the scroll area breaks this test.
    QWidget *ring = list->findChild<QWidget *>(QStringLiteral("scrollAreaFocusRing"));
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->isVisible());

    // Attached after the walk, so that the reading keys act on a known range of 0 to 2,000
    // whatever the one short message measures.
    OrvaneScrollPosition *position = attachPosition(panel, 2000);
    settleScroll();
    ASSERT_EQ(*position->pixels(), 2000);
    list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(list->hasFocus());
    EXPECT_TRUE(OrvaneFocusRing::isShownOn(list));

    struct Step {
        // A key press, its modifiers and where it must leave the view.
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        double pixels; // where the view stands after the key; NaN: see below
    };
    // Marks a step whose distance depends on the height of the view. NaN equals nothing, itself
    // included, so the loop has to ask for it with std::isnan.
    const double kPage = std::numeric_limits<double>::quiet_NaN();
    // Each step starts where the last one ended, so their order matters. A line is 40 pixels; the
    // second Up at 0 and the Down at 2,000 stay within the range, Ctrl with Home or End does the
    // same as the key alone, and Shift+Down does not move the view.
    const Step steps[] = {
        {Qt::Key_Home, Qt::NoModifier, 0},        {Qt::Key_Down, Qt::NoModifier, 40},
        {Qt::Key_Up, Qt::NoModifier, 0},          {Qt::Key_Up, Qt::NoModifier, 0},
        {Qt::Key_PageDown, Qt::NoModifier, kPage}, {Qt::Key_End, Qt::ControlModifier, 2000},
        {Qt::Key_Down, Qt::NoModifier, 2000},     {Qt::Key_PageUp, Qt::NoModifier, kPage},
        {Qt::Key_Home, Qt::ControlModifier, 0},   {Qt::Key_Down, Qt::ShiftModifier, 0},
        {Qt::Key_End, Qt::NoModifier, 2000},
    };
    for (const Step &step : steps) {
        const double before = *position->pixels();
        QTest::keyClick(list, step.key, step.modifiers);
        const double after = *position->pixels();
        // Names the key in the message of a failing step, since all steps share the same checks.
        SCOPED_TRACE(QKeySequence(step.key | step.modifiers).toString().toStdString());
        if (std::isnan(step.pixels)) {
            // A page: more than a line, less than the view, so the reader keeps a line.
            EXPECT_GT(std::abs(after - before), 40);
            EXPECT_LT(std::abs(after - before), list->viewport()->height());
        } else {
            EXPECT_EQ(after, step.pixels);
        }
    }
    // The steps before had left the end; going back to it by key counts as wishing to follow it,
    // the same as scrolling there.
    EXPECT_TRUE(panel.stickToBottom()) << "End follows the end again";
}

TEST_F(AssistantPanelTest, AFailedQueueShowsWhyAndPutsTheTextBack)
{
    openChats({kPanelChat}, kPanelChat);
    busyTurn();
    // A chip that contributes no text: content for the press, nothing to queue.
    AiComposerContextChip chip;
    chip.id = QStringLiteral("chip-1");
    chip.category = AiComposerSlashCategory::pages;
    composer()._composerContextChips = {chip};
    // The view of the chips is kept apart from the list just written. Dropping it makes the next
    // read see the new chip, which the ASSERT below confirms.
    composer()._composerContextChipsView.reset();
    ASSERT_FALSE(assistant().composerContextChips().isEmpty());
    AiAssistantPanelWidget &panel = makePanel();
    // The chip gets the press past the check for nothing to send, and the spaces then leave no
    // text to queue, so the failure comes from the queue itself.
    typeIntoPrompt(panel, QStringLiteral("   "));

    panel.composerCallbacks().send();
    AfterFrame::pump();
    EXPECT_EQ(snacks, QStringList{QStringLiteral("Could not queue an empty message.")});
    EXPECT_EQ(fieldText(panel), QString());
    EXPECT_EQ(composer().promptText(), QString());
    EXPECT_TRUE(assistant().promptQueue().isEmpty());
}

TEST_F(AssistantPanelTest, AFailedSendPutsTheTextBackAndStillScrollsToTheEnd)
{
    openChats({kPanelChat}, kPanelChat);
    assistant().transcript()._messages = {chatMessage("m1", MessageRole::user, "Hello", kPanelChat)};
    // The view role is what makes the send fail, with the message expected below.
    world.ide.lockRole = ProjectRole::view;
    AiAssistantPanelWidget &panel = makePanel();
    OrvaneScrollPosition *position = attachPosition(panel, 600);
    settleScroll();
    ASSERT_EQ(*position->pixels(), 600);
    // Leaves the view at 600 - 500 = 100, away from the end, so the return to 600 can only come
    // from the send.
    userDrag(position, -500);
    ASSERT_FALSE(panel.stickToBottom());

    typeIntoPrompt(panel, QStringLiteral("Add a login screen"));
    panel.composerCallbacks().send();
    // The send ends and the view arrives in steps of their own, so the test waits for both and not
    // for the first one.
    ASSERT_TRUE(driveUntil([&] { return !panel.isSending(kPanelChat) && *position->pixels() == 600; }, 50));
    EXPECT_EQ(snacks, QStringList{QStringLiteral(
                          "You are in view-only mode. Request edit access from the banner above.")});
    EXPECT_EQ(fieldText(panel), QStringLiteral("Add a login screen"));
    // The controller's copy is restored with the field; if they differed, the next press would not
    // send what the user sees.
    EXPECT_EQ(composer().promptText(), QStringLiteral("Add a login screen"));
    EXPECT_TRUE(panel.stickToBottom());
}

TEST_F(AssistantPanelTest, AnotherPressWhileASendIsAwaitedDoesNothing)
{
    // Without a gateway the turn ends by itself, with no agent needed.
    unsetGateway();
    openChats({kPanelChat}, kPanelChat);
    AiAssistantPanelWidget &panel = makePanel();
    typeIntoPrompt(panel, QStringLiteral("First prompt"));
    panel.composerCallbacks().send();
    // The callback returns while the send is still awaited, which is the span the second press
    // falls into.
    ASSERT_TRUE(panel.isSending(kPanelChat));
    // Queueing must be ruled out here: otherwise the second press could be taken for a queued
    // prompt and not for an ignored one.
    ASSERT_FALSE(assistant().canQueueInSelectedChat());
    typeIntoPrompt(panel, QStringLiteral("Second prompt"));
    panel.composerCallbacks().send();
    EXPECT_EQ(fieldText(panel), QStringLiteral("Second prompt"));
    ASSERT_TRUE(driveUntil([&] { return !panel.isSending(kPanelChat) && !assistant().anyTurnBusy(); }, 2000));
    // One user message in the transcript shows that the second press was not carried out late
    // either.
    EXPECT_EQ(userTexts(), QStringList{QStringLiteral("First prompt")});
}

TEST_F(AssistantPanelTest, ATurnThatCannotReachTheAgentSaysWhyAndKeepsThePrompt)
{
    unsetGateway();
    openChats({kPanelChat}, kPanelChat);
    AiAssistantPanelWidget &panel = makePanel();
    typeIntoPrompt(panel, QStringLiteral("Add a login screen"));
    panel.composerCallbacks().send();
    ASSERT_TRUE(driveUntil([&] { return !panel.isSending(kPanelChat) && !assistant().anyTurnBusy(); }, 2000));
    AfterFrame::pump();

    EXPECT_EQ(snacks, QStringList{QStringLiteral(
                          "No workspace gateway is configured. Set workspaceGatewayEndpoint to run the AI agent.")});
    // The prompt stays in the transcript as the user's message although the turn failed, so it
    // does not have to be typed again.
    EXPECT_EQ(userTexts(), QStringList{QStringLiteral("Add a login screen")});
}

TEST_F(AssistantPanelTest, OptimizingABlankFieldAsksForADraft)
{
    openChats({kPanelChat}, kPanelChat);
    AiAssistantPanelWidget &panel = makePanel();
    bool asked = false;
    // Takes the place of the confirmation dialog: it notes that it was asked and answers no. The
    // blank field must be noticed before it comes to that.
    panel.setOptimizationConfirm([&asked](QWidget *, QString) -> QCoro::Task<bool> {
        asked = true;
        co_return false;
    });
    typeIntoPrompt(panel, QStringLiteral("  "));
    panel.composerCallbacks().optimize();
    AfterFrame::pump();
    EXPECT_EQ(snacks, QStringList{QStringLiteral("Enter a draft message to optimize.")});
    EXPECT_FALSE(asked);
}

// ---- Focus, drafts and errors -----------------------------------------------------------------

TEST_F(AssistantPanelTest, MetaIFocusesThePromptWhileAConversationIsOpen)
{
    openChats({kPanelChat}, kPanelChat);
    AiAssistantPanelWidget &panel = makePanel();
    QWidget *field = panel.composerBar()->promptField();
    // Makes sure that the field can take the focus, so a failure below is about the shortcut.
    field->setFocusPolicy(Qt::StrongFocus);
    panel.setFocus();
    ASSERT_FALSE(field->hasFocus());

    // The shortcut wants exactly Meta: Ctrl instead of it, or Shift on top of it, leaves the focus
    // where it is.
    QTest::keyClick(&panel, Qt::Key_I, Qt::ControlModifier);
    EXPECT_FALSE(field->hasFocus());
    QTest::keyClick(&panel, Qt::Key_I, Qt::MetaModifier | Qt::ShiftModifier);
    EXPECT_FALSE(field->hasFocus());
    QTest::keyClick(&panel, Qt::Key_I, Qt::MetaModifier);
    EXPECT_TRUE(field->hasFocus());

    // Without a conversation the key does nothing.
    openChats({}, QString());
    notify();
    // The field had the focus from the press before. Moving it to the panel first makes the last
    // check one about this press.
    panel.setFocus();
    QTest::keyClick(&panel, Qt::Key_I, Qt::MetaModifier);
    EXPECT_FALSE(field->hasFocus());
}

TEST_F(AssistantPanelTest, ControllerPromptTextReachesTheFieldCompacted)
{
    openChats({kPanelChat}, kPanelChat);
    AiAssistantPanelWidget &panel = makePanel();
    assistant().setPromptText(QStringLiteral("Make it blue"));
    notify();
    EXPECT_EQ(fieldText(panel), QStringLiteral("Make it blue"));
    // The caret stands behind the text, 12 units for "Make it blue", so the user can go on typing.
    EXPECT_EQ(panel.promptController().selection(), TextSelection::collapsed(12));

    // What the user typed goes to the controller without echoing back.
    typeIntoPrompt(panel, QStringLiteral("Make it red"));
    EXPECT_EQ(composer().promptText(), QStringLiteral("Make it red"));
    // This notification must not write the text from before back over what was typed.
    notify();
    EXPECT_EQ(fieldText(panel), QStringLiteral("Make it red"));
}

TEST_F(AssistantPanelTest, SwitchingChatsStashesTheFieldAsThePreviousChatsDraft)
{
    openChats({kPanelChat, kPanelOtherChat}, kPanelChat);
    AiAssistantPanelWidget &panel = makePanel();
    typeIntoPrompt(panel, QStringLiteral("Draft for one"));
    // The controller's own selectChat, since putting the draft away is part of the switch tested
    // here. openChats, by contrast, just sets up a state.
    assistant().selectChat(kPanelOtherChat);
    notify();
    // The field must show whatever the controller now holds for the other chat, and not the text
    // of the chat just left.
    EXPECT_EQ(fieldText(panel), composer().promptText());
    EXPECT_NE(fieldText(panel), QStringLiteral("Draft for one"));

    assistant().selectChat(kPanelChat);
    // The draft may take a few frames to come back, so it is waited for.
    ASSERT_TRUE(driveUntil([&] { return fieldText(panel) == QStringLiteral("Draft for one"); }, 100));
}

TEST_F(AssistantPanelTest, ComposerErrorsShowOnceAfterTheFrameAndAreCleared)
{
    openChats({kPanelChat}, kPanelChat);
    AiAssistantPanelWidget &panel = makePanel();
    (void)panel;
    assistant()
        .core()
        .ensureTurnSession(kPanelChat)
        ->showComposerError(QStringLiteral("Not enough AI tokens to start this turn."));
    // No pump here: the next line checks that nothing is shown while the notification is still
    // running its course.
    assistant().notifyListeners();
    EXPECT_TRUE(snacks.isEmpty());
    AfterFrame::pump();
    EXPECT_EQ(snacks, QStringList{QStringLiteral("Not enough AI tokens to start this turn.")});
    // Clearing the error is what makes it show once; left in place, a later notification would
    // find it again.
    EXPECT_EQ(assistant().composerError(), std::nullopt);

    // A note about the app's own checks is not a composer notice, but it is cleared all the same.
    assistant()
        .core()
        .ensureTurnSession(kPanelChat)
        ->showComposerError(QStringLiteral("Play will still show errors until the build passes."));
    assistant().notifyListeners();
    AfterFrame::pump();
    // Still the one text from before: the second error was dropped without a snack bar.
    EXPECT_EQ(snacks.size(), 1);
    EXPECT_EQ(assistant().composerError(), std::nullopt);
}

// ---- Scrolling --------------------------------------------------------------------------------

TEST_F(AssistantPanelTest, TheTranscriptKeepsItsEndInViewUntilTheUserScrollsUp)
{
    openChats({kPanelChat}, kPanelChat);
    assistant().transcript()._messages = {chatMessage("m1", MessageRole::user, "Hello", kPanelChat)};
    AiAssistantPanelWidget &panel = makePanel();
    OrvaneScrollPosition *position = attachPosition(panel, 300);
    settleScroll();
    // A view that has not been scrolled starts at the end, here 300, with content above it and
    // none below. The fades say the same: active at the top, not at the bottom.
    EXPECT_EQ(*position->pixels(), 300);
    EXPECT_TRUE(panel.nearBottom());
    EXPECT_TRUE(panel.topFade()->isActive());
    EXPECT_FALSE(panel.bottomFade()->isActive());
    EXPECT_FALSE(panel.scrollToBottomButton()->isShown());

    // Rows grow: the view follows once the layout sync comes.
    position->applyContentDimensions(0, 500);
    // The growth alone moves nothing. The view follows when the delay of the layout sync has
    // passed, so it is not moved for each row that grows.
    EXPECT_EQ(*position->pixels(), 300);
    clock.advance(AiTranscriptScrollState::layoutSyncMs);
    EXPECT_EQ(*position->pixels(), 500);

    // The user scrolls up: growth no longer moves the view.
    userDrag(position, -300);
    // The drag went from 500 to 200, far enough from the end for both the following and the
    // nearness to stop.
    EXPECT_FALSE(panel.stickToBottom());
    EXPECT_FALSE(panel.nearBottom());
    EXPECT_TRUE(panel.bottomFade()->isActive());
    EXPECT_TRUE(panel.scrollToBottomButton()->isShown());
    position->applyContentDimensions(0, 800);
    settleScroll();
    // The end has moved to 800 and the reader is still at 200, even after a full sync.
    EXPECT_EQ(*position->pixels(), 200);

    // Within 64 px of the end the button goes; at the end the view sticks again.
    position->jumpTo(740);
    // At 740 the end is 800 - 740 = 60 pixels away, within the 64. Near is not enough to follow
    // again, though; that takes the jump to 800 below.
    EXPECT_TRUE(panel.nearBottom());
    EXPECT_FALSE(panel.scrollToBottomButton()->isShown());
    EXPECT_FALSE(panel.stickToBottom());
    position->jumpTo(800);
    EXPECT_TRUE(panel.stickToBottom());
    position->applyContentDimensions(0, 900);
    settleScroll();
    EXPECT_EQ(*position->pixels(), 900);
}

TEST_F(AssistantPanelTest, TheScrollButtonBringsTheViewBackToTheEnd)
{
    openChats({kPanelChat}, kPanelChat);
    assistant().transcript()._messages = {chatMessage("m1", MessageRole::user, "Hello", kPanelChat)};
    AiAssistantPanelWidget &panel = makePanel();
    OrvaneScrollPosition *position = attachPosition(panel, 1000);
    settleScroll();
    userDrag(position, -1000);
    ASSERT_TRUE(panel.scrollToBottomButton()->isShown());
    // The button fades in. The click waits for the transition to reach 1, when it is fully there.
    ASSERT_TRUE(driveUntil([&] { return panel.scrollToBottomButton()->transition() == 1.0; }, 50));

    const QPoint centre = panel.scrollToBottomButton()->inkWell()->rect().center();
    QTest::mouseClick(panel.scrollToBottomButton()->inkWell(), Qt::LeftButton, {}, centre);
    // The view travels to the end over several frames and is not there when the click returns.
    ASSERT_TRUE(driveUntil([&] { return *position->pixels() == 1000; }, 50));
    EXPECT_TRUE(panel.stickToBottom());
    EXPECT_FALSE(panel.scrollToBottomButton()->isShown());
}

TEST_F(AssistantPanelTest, TheScrollButtonStaysHiddenWithoutAnythingToScrollTo)
{
    openChats({kPanelChat}, kPanelChat);
    AiAssistantPanelWidget &panel = makePanel();
    // An empty, idle chat: the empty state, no button whatever the position says.
    OrvaneScrollPosition *position = attachPosition(panel, 1000);
    // Position 0 of 1,000 is far from the end, which would call for the button if the transcript
    // were shown.
    position->jumpTo(0);
    EXPECT_FALSE(panel.nearBottom());
    EXPECT_FALSE(panel.scrollToBottomButton()->isShown());
    // A busy turn on the empty transcript shows it.
    busyTurn();
    // This replaces the empty state by the list, so the position attached before no longer counts
    // and a new one is needed.
    notify();
    // The live row's list came with a position of its own; the user reads back.
    OrvaneScrollPosition *live = attachPosition(panel, 1000);
    settleScroll();
    // After settling at the end, 1,000, the drag brings the view to 0, the same distance at which
    // the button stayed hidden above. The busy turn makes the difference.
    userDrag(live, -1000);
    notify();
    EXPECT_TRUE(panel.scrollToBottomButton()->isShown());
}
