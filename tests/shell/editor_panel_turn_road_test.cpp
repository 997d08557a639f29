// A newcomer's first turn, on the program's own routes: a project created
// from the dashboard, the editor's assistant panel, a prompt typed into its
// composer and run on a loopback workspace gateway, a second prompt queued
// behind it.

#include "app/account/controller_account.h"
#include "app/ai/composer_bar/ai_assistant_composer_bar_widget.h"
#include "app/ai/composer_bar/ai_prompt_queue_widget.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_chat_tab_strip_entry.h"
#include "app/ai/controller/ai_assistant_prompt_queue.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/panel/ai_assistant_panel_widget.h"
#include "app/ai/panel/ai_chat_message_list.h"
#include "app/ai/panel/ai_message_action_button.h"
#include "app/ai/panel/ai_turn_progress_strip.h"
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/platform/app_settings.h"
#include "app/platform/navigator.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/ui/orvane_text_field.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/demo_gateway/demo_gateway.h"
#include "tests/fixtures/port_fakes.h"
#include "tests/fixtures/scoped_feature_hooks.h"
#include "tests/fixtures/task_runner.h"
#include "tests/shell/signed_in_app_road.h"

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace orvane;
using namespace orvane::test;

namespace {

// Slow enough that the second prompt is typed while the first still runs; it
// changes a file, so that no follow-up leg asks the agent to finish.
const QByteArray kEditorRoadScript = R"(
{"afterMs": 100, "event": "agent", "payload": {"agentId": "agent-demo"}}
{"afterMs": 100, "event": "run", "payload": {}}
{"afterMs": 300, "event": "message", "payload": {"type": "thinking", "text": "Reading the screens"}}
{"afterMs": 200, "event": "message", "payload": {"type": "tool_call", "name": "write", "status": "running", "call_id": "c1", "args": {"path": "login.css", "contents": ".login {}\n"}}}
{"afterMs": 200, "event": "message", "payload": {"type": "tool_call", "name": "write", "status": "completed", "call_id": "c1", "args": {"path": "login.css", "contents": ".login {\n  margin: 48px auto;\n}\n"}}}
{"afterMs": 1100, "event": "message", "payload": {"type": "assistant", "message": {"content": [{"type": "text", "text": "The login form is in place. Its styles are in `login.css`, centred below the header."}]}}}
{"afterMs": 100, "event": "done", "payload": {"status": "finished", "durationMs": 2100, "usage": {"inputTokens": 1200, "outputTokens": 300}}}
)";

// A run that has written its file, for the stops to come after.
const QByteArray kWrittenFileOpening = R"(
{"afterMs": 100, "event": "agent", "payload": {"agentId": "agent-demo"}}
{"afterMs": 100, "event": "run", "payload": {}}
{"afterMs": 200, "event": "message", "payload": {"type": "tool_call", "name": "write", "status": "running", "call_id": "c1", "args": {"path": "login.css", "contents": ".login {}\n"}}}
{"afterMs": 200, "event": "message", "payload": {"type": "tool_call", "name": "write", "status": "completed", "call_id": "c1", "args": {"path": "login.css", "contents": ".login {\n  margin: 48px auto;\n}\n"}}}
)";

// The assistant's replies by id, oldest first, and what they say.
QList<std::pair<QString, QString>> editorRoadReplies(ControllerAiAssistant &assistant)
{
    QList<std::pair<QString, QString>> replies;
    for (const MessageModel &message : assistant.transcript()._messages) {
        if (message.role == MessageRole::assistant)
            replies.append({message.uid, message.content});
    }
    return replies;
}

class EditorPanelTurnRoadTest : public ::testing::Test {
protected:
    ~EditorPanelTurnRoadTest() override
    {
        gateway.reset();
        road.reset();
        AppSettings::clearOverrides();
        registerDefaultPorts();
    }

    // First of the members, so that it is the last to go.
    ScopedFeatureHooks startUp;

    // A new project on the program's own routes, its first chat open in the
    // editor's panel, every prompt played by the loopback gateway.
    void openChat(const QByteArray &script = kEditorRoadScript)
    {
        // The program's local store, as its start-up opens it: the chat's run
        // checkpoints live there.
        AssistantFixture::useAppStorage();
        road = std::make_unique<SignedInAppRoad>(QSize(1400, 900));
        // The program's own wiring of the areas: the editor lock follows the
        // open project, the panel's runner is the program's.
        startUp.install();
        CreateProjectView *create = road->openCreateViewFromDashboard();
        ASSERT_NE(create, nullptr);
        project = road->createAndOpen(create, QStringLiteral("Leaf Shop"));
        ASSERT_TRUE(project);
        // Signed in as a sign-up leaves the user: not a guest, whom the
        // assistant turns away, and with tokens for the turns.
        UserModel *user = appContainer().read<ControllerAccount>().mutableUser();
        user->provider = QStringLiteral("google");
        user->tokenBalance = 1000000;
        road->store().put(QStringLiteral("Users/u1"), {{QStringLiteral("uid"), QStringLiteral("u1")},
                                                       {QStringLiteral("tokenBalance"), user->tokenBalance}});
        gateway = std::make_unique<demo::DemoGateway>(demo::DemoTurnScript::parse(script), project->uid);
        AppSettings::setOverride(QStringLiteral("workspaceGatewayEndpoint"), gateway->endpoint().toString());

        panel = road->navigator()->currentPage()->findChild<AiAssistantPanelWidget *>();
        ASSERT_NE(panel, nullptr);
        // The workbench's tab strip opens the first chat; the panel follows.
        chatId = runTask(panel->assistant().chat().createChat());
        ASSERT_TRUE(chatId);
        ASSERT_TRUE(pumpUntil([&] { return panel->composerVisible(); }));
        bar = panel->findChild<AiAssistantComposerBarWidget *>();
        ASSERT_NE(bar, nullptr);
        QObject::connect(road->host(), &OrvaneScaffoldMessenger::snackBarShown, road->host(),
                         [this] { snacks << road->host()->current()->content; });
    }

    void typeAndSend(const QString &text)
    {
        QPlainTextEdit *field = bar->textField()->editor();
        field->setFocus();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    QWidget *row(const QString &key) const
    {
        return panel->messageList() ? panel->messageList()->rowWidget(key) : nullptr;
    }

    // Stop pressed, then the turn's end and the chat's calls to the machine
    // run out.
    bool stopAndSettle()
    {
        QTest::mouseClick(bar->stopButton(), Qt::LeftButton);
        ControllerAiAssistant &assistant = panel->assistant();
        const auto quiet = [&] {
            SignedInAppRoad::closeConnectFirebaseDialogs();
            return !assistant.anyTurnBusy() && !row(AiChatMessageList::kStreamingRowKey)
                   && assistant.promptQueues().machineCallsInFlight() == 0;
        };
        return SignedInAppRoad::pumpUntilSettled(quiet, 30000);
    }

    // The live row's phase, when it shows one.
    QString livePhase() const
    {
        QWidget *live = row(AiChatMessageList::kStreamingRowKey);
        auto *strip = live ? live->findChild<AiTurnProgressStrip *>() : nullptr;
        return strip ? strip->label() : QString();
    }

    std::unique_ptr<SignedInAppRoad> road;
    std::optional<ProjectModel> project;
    std::unique_ptr<demo::DemoGateway> gateway;
    AiAssistantPanelWidget *panel = nullptr;
    AiAssistantComposerBarWidget *bar = nullptr;
    std::optional<QString> chatId;
    QStringList snacks;
};

} // namespace

TEST_F(EditorPanelTurnRoadTest, APromptTypedIntoTheEditorsPanelRunsAndTheMachineSendsTheQueuedNextOnce)
{
    ASSERT_NO_FATAL_FAILURE(openChat());
    ControllerAiAssistant &assistant = panel->assistant();
    QPlainTextEdit *field = bar->textField()->editor();
    const QString liveKey = AiChatMessageList::kStreamingRowKey;
    QStringList phases;
    const auto notePhase = [&] {
        const QString phase = livePhase();
        if (!phase.isEmpty() && (phases.isEmpty() || phases.last() != phase))
            phases << phase;
        return row(liveKey) != nullptr;
    };

    typeAndSend(QStringLiteral("Add a login screen"));
    ASSERT_TRUE(pumpUntil([&] { return notePhase() && phases.contains(QStringLiteral("Thinking")); }, 20000))
        << phases.join(QStringLiteral(" | ")).toStdString() << " " << snacks.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(field->toPlainText(), QString());

    // The second prompt waits in the chat's queue, handed to the machine,
    // which starts it once the turn is over.
    typeAndSend(QStringLiteral("Then a logout button"));
    ASSERT_TRUE(pumpUntil([&] { return assistant.chat().queuedPromptCountForChat(*chatId) == 1; }));
    EXPECT_EQ(field->toPlainText(), QString());
    EXPECT_TRUE(row(liveKey));
    ASSERT_TRUE(pumpUntil([&] {
        return gateway->publishedPromptTexts(*chatId) == QStringList{QStringLiteral("Then a logout button")};
    }));

    // The sealed reply takes the live row's place.
    QString replyId;
    ASSERT_TRUE(pumpUntil(
        [&] {
            notePhase();
            SignedInAppRoad::closeConnectFirebaseDialogs();
            const auto replies = editorRoadReplies(assistant);
            replyId = replies.isEmpty() ? QString() : replies.first().first;
            return !replyId.isEmpty() && row(replyId) && !row(liveKey) && !assistant.anyTurnBusy();
        },
        30000));
    EXPECT_TRUE(editorRoadReplies(assistant).first().second.contains(QStringLiteral("The login form is in place.")));
    // It stands where the live row stood; on a fast machine the queued turn
    // may have run already, and its rows come after it.
    const auto keys = panel->messageList()->builtRowKeys();
    ASSERT_TRUE(keys.contains(replyId));
    const auto replies = editorRoadReplies(assistant);
    for (qsizetype i = 1; i < replies.size(); ++i) {
        if (keys.contains(replies[i].first)) {
            EXPECT_GT(keys.indexOf(replies[i].first), keys.indexOf(replyId));
        }
    }
    if (replies.size() == 1) {
        EXPECT_EQ(keys.last(), replyId);
    }
    EXPECT_TRUE(snacks.isEmpty()) << snacks.join(QLatin1Char('|')).toStdString();

    // The machine started the queued prompt once the turn was over: it
    // leaves the queue, shows as the user's message and gets its own reply.
    const auto userTexts = [&] {
        QStringList texts;
        for (const MessageModel &message : assistant.transcript()._messages) {
            if (message.role == MessageRole::user)
                texts << message.content;
        }
        return texts;
    };
    ASSERT_TRUE(pumpUntil(
        [&] {
            return editorRoadReplies(assistant).size() == 2 && !row(liveKey) && !assistant.anyTurnBusy() &&
                   row(editorRoadReplies(assistant).last().first);
        },
        30000))
        << userTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(assistant.chat().queuedPromptCountForChat(*chatId), 0);
    EXPECT_EQ(userTexts(), (QStringList{QStringLiteral("Add a login screen"), QStringLiteral("Then a logout button")}));
    EXPECT_TRUE(editorRoadReplies(assistant).last().second.contains(QStringLiteral("The login form is in place.")));
    const QList<demo::DemoGateway::StartedRun> afterQueue = gateway->startedRuns();
    ASSERT_EQ(afterQueue.size(), 2);
    EXPECT_FALSE(afterQueue.at(0).fromQueue);
    EXPECT_TRUE(afterQueue.at(1).fromQueue);
    EXPECT_EQ(afterQueue.at(1).prompt, QStringLiteral("Then a logout button"));
    EXPECT_EQ(afterQueue.at(1).chatId, *chatId);
    EXPECT_EQ(bar->state().queuedPromptCount, 0);
    EXPECT_FALSE(bar->state().queuePending);

    // The next prompt is one run and one reply.
    const int readsBefore = gateway->promptQueueReads();
    typeAndSend(QStringLiteral("Now a settings page"));
    ASSERT_TRUE(pumpUntil(
        [&] { return editorRoadReplies(assistant).size() == 3 && !row(liveKey) && !assistant.anyTurnBusy(); }, 30000));
    EXPECT_EQ(gateway->startedRuns().size(), 3);
    EXPECT_EQ(gateway->startedRuns().last().prompt.contains(QStringLiteral("Now a settings page")), true);
    EXPECT_EQ(userTexts().size(), 3);
    EXPECT_TRUE(snacks.isEmpty()) << snacks.join(QLatin1Char('|')).toStdString();
    // The turn's last step, after its changes are saved, asks the machine
    // for a run to follow; the program goes only after that.
    EXPECT_TRUE(pumpUntil([&] { return gateway->promptQueueReads() > readsBefore; }, 20000));
    // The chat's questions to the machine end before the program does.
    EXPECT_TRUE(pumpUntil([&] { return assistant.promptQueues().machineCallsInFlight() == 0; }, 10000));
}

// The user stops the reply the machine started from the queue while it
// streams: the turn ends as stopped, and nothing calls it a failure.
TEST_F(EditorPanelTurnRoadTest, StoppingTheQueuedRepliesStreamIsNoFailure)
{
    // Each run waits a while after its write, time enough to press Stop.
    ASSERT_NO_FATAL_FAILURE(openChat(kWrittenFileOpening + R"(
{"afterMs": 3000, "event": "message", "payload": {"type": "assistant", "message": {"content": [{"type": "text", "text": "The login form is in place."}]}}}
{"afterMs": 100, "event": "done", "payload": {"status": "finished", "durationMs": 3600, "usage": {"inputTokens": 1200, "outputTokens": 300}}}
)"));
    ControllerAiAssistant &assistant = panel->assistant();
    typeAndSend(QStringLiteral("Add a login screen"));
    ASSERT_TRUE(pumpUntil([&] { return row(AiChatMessageList::kStreamingRowKey) != nullptr; }, 20000));
    typeAndSend(QStringLiteral("Then a logout button"));
    ASSERT_TRUE(pumpUntil([&] {
        return gateway->publishedPromptTexts(*chatId) == QStringList{QStringLiteral("Then a logout button")};
    }));

    // The queued run streams into a live row of its own once the first
    // reply is sealed: past its catching up, before its finish.
    const auto streaming = [&] {
        const QString phase = livePhase();
        return phase.startsWith(QStringLiteral("Running")) || phase.startsWith(QStringLiteral("Done"))
               || phase == QStringLiteral("Working…");
    };
    QStringList seenStates;
    ASSERT_TRUE(pumpUntil(
        [&] {
            SignedInAppRoad::closeConnectFirebaseDialogs();
            const QString state = QStringLiteral("%1 runs, %2 replies, phase %3, stop %4, live %5")
                                      .arg(gateway->startedRuns().size())
                                      .arg(editorRoadReplies(assistant).size())
                                      .arg(livePhase())
                                      .arg(bar->stopButton()->isVisible())
                                      .arg(row(AiChatMessageList::kStreamingRowKey) != nullptr);
            if (seenStates.isEmpty() || seenStates.last() != state)
                seenStates << state;
            return gateway->startedRuns().size() == 2 && editorRoadReplies(assistant).size() == 1
                   && streaming() && bar->stopButton()->isVisible();
        },
        30000))
        << seenStates.join(QLatin1Char('\n')).toStdString();
    // A sentence the turn's end puts up comes by the frame.
    ASSERT_TRUE(stopAndSettle());

    EXPECT_EQ(assistant.composerError(), std::nullopt);
    EXPECT_TRUE(snacks.isEmpty()) << snacks.join(QLatin1Char('|')).toStdString();
    QStringList failures;
    for (const QLabel *label : panel->findChildren<QLabel *>()) {
        if (label->isVisibleTo(panel) && label->text().contains(QStringLiteral("Tap Retry")))
            failures << label->text();
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('|')).toStdString();
}

// The user stops a turn that has written its file and run a command: what
// it did stays as its reply, and neither the chat's tab nor the reply's
// actions call the stop a failure.
TEST_F(EditorPanelTurnRoadTest, StoppingATurnAfterItsWorkMarksNeitherTabNorReplyFailed)
{
    // The run thinks on after its write and its command until the stop.
    ASSERT_NO_FATAL_FAILURE(openChat(kWrittenFileOpening + R"(
{"afterMs": 200, "event": "message", "payload": {"type": "tool_call", "name": "Shell", "status": "running", "call_id": "c2", "args": {"command": "ls -la"}}}
{"afterMs": 200, "event": "message", "payload": {"type": "tool_call", "name": "Shell", "status": "completed", "call_id": "c2", "args": {"command": "ls -la"}, "result": {"exitCode": 0, "stdout": "index.html\nlogin.css\n", "value": {"executionTime": 120}}}}
{"afterMs": 200, "event": "message", "payload": {"type": "thinking", "text": "Checking the page"}}
{"afterMs": 600000, "event": "done", "payload": {"status": "finished", "durationMs": 1000, "usage": {"inputTokens": 10, "outputTokens": 10}}}
)"));
    ControllerAiAssistant &assistant = panel->assistant();
    typeAndSend(QStringLiteral("Add a login screen"));
    // The thought comes after the write and the command: the turn has done both.
    ASSERT_TRUE(pumpUntil(
        [&] {
            SignedInAppRoad::closeConnectFirebaseDialogs();
            return livePhase() == QStringLiteral("Thinking") && bar->stopButton()->isVisible();
        },
        20000));
    ASSERT_TRUE(stopAndSettle());

    const auto replies = editorRoadReplies(assistant);
    ASSERT_EQ(replies.size(), 1);
    QString promptId;
    for (const MessageModel &message : assistant.transcript()._messages) {
        if (message.role == MessageRole::user)
            promptId = message.uid;
    }
    ASSERT_FALSE(promptId.isEmpty());
    EXPECT_FALSE(assistant.delivery().userMessageDeliveryUi(promptId).failed);
    EXPECT_FALSE(assistant.delivery().isAssistantResponseFailed(promptId));
    for (const AiChatTabStripEntry &entry : assistant.chat().chatTabStripEntries()) {
        if (entry.id == *chatId) {
            EXPECT_FALSE(entry.showFailed);
        }
    }
    QWidget *reply = row(replies.first().first);
    ASSERT_NE(reply, nullptr);
    QStringList actions;
    for (const AiMessageActionButton *button : reply->findChildren<AiMessageActionButton *>())
        actions << button->label();
    EXPECT_FALSE(actions.contains(QStringLiteral("Retry"))) << actions.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(assistant.composerError(), std::nullopt);
    EXPECT_TRUE(snacks.isEmpty()) << snacks.join(QLatin1Char('|')).toStdString();
}

// While a prompt waits behind a running turn, every stop Tab makes in the
// panel shows where the keyboard is: what the window draws around it changes
// when it takes the focus.
TEST_F(EditorPanelTurnRoadTest, EveryStopOfThePanelDrawsItsRingWhileAPromptWaits)
{
    // The turn stays at its first thought until the test is over.
    ASSERT_NO_FATAL_FAILURE(openChat(R"(
{"afterMs": 100, "event": "agent", "payload": {"agentId": "agent-demo"}}
{"afterMs": 100, "event": "run", "payload": {}}
{"afterMs": 100, "event": "message", "payload": {"type": "thinking", "text": "Reading the screens"}}
{"afterMs": 600000, "event": "done", "payload": {"status": "finished", "durationMs": 1000, "usage": {"inputTokens": 10, "outputTokens": 10}}}
)"));
    ControllerAiAssistant &assistant = panel->assistant();
    typeAndSend(QStringLiteral("Add a login screen"));
    ASSERT_TRUE(pumpUntil([&] { return livePhase() == QStringLiteral("Thinking"); }, 20000));
    typeAndSend(QStringLiteral("Then a logout button"));
    ASSERT_TRUE(pumpUntil([&] { return assistant.chat().queuedPromptCountForChat(*chatId) == 1; }));
    auto *queue = panel->findChild<AiPromptQueueWidget *>();
    ASSERT_TRUE(pumpUntil([&] { return queue && queue->isVisible(); }));

    QWidget *window = panel->window();
    window->activateWindow();
    OrvaneFocusRing::showForKeyboard();
    const auto look = [&](const QWidget *stop) {
        QCoreApplication::processEvents();
        const QRect box(stop->mapTo(window, QPoint(0, 0)), stop->size());
        return window->grab(box.adjusted(-3, -3, 3, 3)).toImage();
    };
    const QList<QWidget *> stops = OrvaneFocusRing::tabStopsIn(panel);
    ASSERT_GE(stops.size(), 4);
    ASSERT_TRUE(std::any_of(stops.cbegin(), stops.cend(), [&](const QWidget *stop) { return queue->isAncestorOf(stop); }));
    // The streaming panel rebuilds parts of itself while the test walks it:
    // a stop that went or hid in the meantime is no stop any more.
    QList<QPointer<QWidget>> held;
    for (QWidget *stop : stops)
        held.append(stop);
    QStringList ringless;
    int checked = 0;
    bool queueChecked = false;
    for (qsizetype i = 0; i < held.size(); ++i) {
        QWidget *stop = held.at(i);
        QWidget *other = held.at((i + 1) % held.size());
        // A stop the panel's layout has not brought on screen yet (a busy
        // machine lays it out later) shows nothing either way.
        if (!stop || !other || !stop->isVisible() || !other->isVisible() || stop->visibleRegion().isEmpty())
            continue;
        other->setFocus(Qt::TabFocusReason);
        const QImage unfocused = look(stop);
        stop->setFocus(Qt::TabFocusReason);
        if (QApplication::focusWidget() != stop)
            continue;
        ++checked;
        queueChecked = queueChecked || queue->isAncestorOf(stop);
        // The panel goes on streaming around the stop: wait for its ring to
        // show rather than judge by one look on a busy machine.
        const QPointer<QWidget> guard(stop);
        const bool ringShown = pumpUntil([&] { return !guard || look(guard) != unfocused; }, 3000);
        if (!guard)
            continue;
        if (!ringShown)
            ringless << QString::fromLatin1(stop->metaObject()->className()) + QLatin1String(" in ")
                            + QString::fromLatin1(stop->parentWidget()->metaObject()->className());
    }
    EXPECT_GE(checked, 4);
    EXPECT_TRUE(queueChecked);
    EXPECT_TRUE(ringless.isEmpty()) << ringless.join(QStringLiteral(", ")).toStdString();
}
