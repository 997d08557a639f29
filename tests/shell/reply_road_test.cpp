// The demo's replies as a newcomer meets them in the editor's assistant
// panel: streamed from the loopback gateway, then finished, and an agent's
// change to an open file reviewed from the reply's file card.

#include "app/account/controller_account.h"
#include "app/ai/blocks/ai_block_header_widget.h"
#include "app/ai/blocks/ai_collapsible_activity_log_widget.h"
#include "app/ai/blocks/ai_file_diff_block_widget.h"
#include "app/ai/blocks/ai_work_log_expansion_store.h"
#include "app/ai/blocks/code_diff_count_badge.h"
#include "app/ai/composer_bar/ai_assistant_composer_bar_widget.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_prompt_queue.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/markup/ai_message_display_cache.h"
#include "app/ai/panel/ai_assistant_message_actions.h"
#include "app/ai/panel/ai_assistant_panel_widget.h"
#include "app/ai/panel/ai_chat_message_list.h"
#include "app/ai/panel/ai_interrupted_turn_recovery_inline_row.h"
#include "app/ai/panel/ai_message_action_button.h"
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/core/ordered_json.h"
#include "app/ide/diff/editor_diff_review_action_chip.h"
#include "app/ide/diff/editor_diff_review_widget.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/workbench/project_editor_shell_widget.h"
#include "app/platform/app_settings.h"
#include "app/project/controller_project_git.h"
#include "app/project/create_project_view.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/navigator.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_rich_text_view.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/ui/orvane_text_field.h"
#include "app/workspace/cloud_workspace_file_cache.h"
#include "app/workspace/embedded_workspace_transport.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/demo_gateway/demo_gateway.h"
#include "tests/fixtures/keyboard_typing.h"
#include "tests/fixtures/port_fakes.h"
#include "tests/fixtures/scoped_feature_hooks.h"
#include "tests/fixtures/task_runner.h"
#include "tests/shell/signed_in_app_road.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

// A demo script as shipped, its pauses cut short: the turn plays in a
// second or two instead of twenty.
QByteArray quickDemoScript(const QString &name, int pauseMs = 40)
{
    QFile file(QStringLiteral(ORVANE_SOURCE_DIR "/scripts/demo/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray quick;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        Json event = Json::parse(line.toStdString());
        event["afterMs"] = pauseMs;
        if (event.contains("streamEveryMs"))
            event["streamEveryMs"] = 8;
        quick += QByteArray::fromStdString(event.dump()) + '\n';
    }
    return quick;
}

// The assistant's text of a script: what the agent wrote for the user.
QString scriptReplyText(const QByteArray &script)
{
    QString text;
    for (const QByteArray &line : script.split('\n')) {
        if (line.isEmpty())
            continue;
        const Json event = Json::parse(line.toStdString());
        const Json &payload = event["payload"];
        if (payload.value("type", std::string()) != "assistant")
            continue;
        for (const Json &part : payload["message"]["content"])
            text += QString::fromStdString(part.value("text", std::string()));
    }
    return text;
}

// What a row shows as text: its labels and its rich text views.
QStringList shownTexts(QWidget *row)
{
    QStringList texts;
    if (!row)
        return texts;
    for (QLabel *label : row->findChildren<QLabel *>()) {
        if (label->isVisibleTo(row) && !label->text().trimmed().isEmpty())
            texts << label->text();
    }
    for (OrvaneRichTextView *view : row->findChildren<OrvaneRichTextView *>()) {
        if (view->isVisibleTo(row) && !view->plainText().trimmed().isEmpty())
            texts << view->plainText();
    }
    return texts;
}

QString oneLine(const QString &text) { return text.simplified(); }

// A line of the agent's markdown as a reader sees it drawn: without the marks
// of a heading, a quote, a list item or bold.
QString drawnLine(const QString &markdown)
{
    static const QRegularExpression blockMark(QStringLiteral("^(#{1,6}|>|[-*])\\s+"));
    QString line = oneLine(markdown);
    line.remove(blockMark);
    line.remove(QStringLiteral("**"));
    return line;
}

QString readWorkspaceFile(const QString &projectId, const QString &path)
{
    QFile file(EmbeddedWorkspaceTransport::projectFolder(projectId) + QLatin1Char('/') + path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The file the main.dart demo turn rewrites: the script's write adds six
// lines to it and removes three.
constexpr char kMainDartPath[] = "lib/main.dart";
constexpr char kMainDartBefore[] = "void main() {\n  final greeting = 'Hello';\n  print(greeting);\n  print('done');\n}\n";

class ReplyRoadTest : public ::testing::Test {
protected:
    // The demo's replies repeat their message ids from test to test, and the
    // process remembers which work logs the user opened by id.
    ReplyRoadTest() { AiWorkLogExpansionStore::instance().clear(); }
    ~ReplyRoadTest() override
    {
        AiWorkLogExpansionStore::instance().clear();
        // The turn's after-work (the version saved, the queue's question to
        // the machine) ends before the program does.
        if (panel) {
            const auto quiet = [&] {
                const ControllerProjectGit &git = appContainer().read<ControllerProjectGit>();
                SignedInAppRoad::closeConnectFirebaseDialogs();
                return !git.isBusy() && !git.isRefreshing() && !panel->assistant().anyTurnBusy()
                       && panel->assistant().promptQueues().machineCallsInFlight() == 0;
            };
            EXPECT_TRUE(SignedInAppRoad::pumpUntilSettled(quiet, 10000));
        }
        gateway.reset();
        road.reset();
        AppSettings::clearOverrides();
        registerDefaultPorts();
    }

    // The program's own routes up to an open project of `typeId` with an
    // empty chat, its gateway playing `script` for every prompt.
    void openProject(const QByteArray &script, const std::function<void(const QString &)> &seed = {},
                     const QString &typeId = QStringLiteral("flutter_app"))
    {
        startUp.install();
        CreateProjectView *create = road->openCreateViewFromDashboard();
        ASSERT_NE(create, nullptr);
        create->selectType(typeId);
        project = road->createAndOpen(create, QStringLiteral("Leaf Shop"));
        ASSERT_TRUE(project);
        if (seed)
            seed(EmbeddedWorkspaceTransport::projectFolder(project->uid));
        ASSERT_NO_FATAL_FAILURE(startChat(script));
    }

    // A funded user and an empty chat in the open project, whose gateway
    // plays `script` for every prompt.
    void startChat(const QByteArray &script)
    {
        UserModel *user = appContainer().read<ControllerAccount>().mutableUser();
        user->provider = QStringLiteral("google");
        user->tokenBalance = 1000000;
        road->store().put(QStringLiteral("Users/u1"), {{QStringLiteral("uid"), QStringLiteral("u1")},
                                                      {QStringLiteral("tokenBalance"), user->tokenBalance}});
        gateway.reset();
        gateway = std::make_unique<demo::DemoGateway>(demo::DemoTurnScript::parse(script), project->uid);
        AppSettings::setOverride(QStringLiteral("workspaceGatewayEndpoint"), gateway->endpoint().toString());
        panel = road->navigator()->currentPage()->findChild<AiAssistantPanelWidget *>();
        ASSERT_NE(panel, nullptr);
        // Opened again, the project may show the chat it had.
        if (!panel->composerVisible()) {
            ASSERT_TRUE(runTask(panel->assistant().chat().createChat()));
        }
        ASSERT_TRUE(pumpUntil([&] { return panel->composerVisible(); }));
    }

    // Opens a project holding the file the main.dart demo turn rewrites,
    // with that file open in the editor unless told otherwise. The file is
    // written into the workspace behind the program's back, so the project
    // is of a type whose new workspace has no such file of its own (a
    // Flutter app starts with its template's, which the editor would
    // already hold).
    void openMainDartProject(bool openInEditor = true)
    {
        const QByteArray script = quickDemoScript(QStringLiteral("main_dart_turn.jsonl"), 60);
        ASSERT_FALSE(script.isEmpty());
        ASSERT_NO_FATAL_FAILURE(openProject(
            script,
            [](const QString &folder) {
                ASSERT_FALSE(QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(kMainDartPath)));
                QDir().mkpath(folder + QStringLiteral("/lib"));
                QFile file(folder + QLatin1Char('/') + QLatin1String(kMainDartPath));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(kMainDartBefore);
            },
            QStringLiteral("web_basic")));
        if (!openInEditor) {
            // As the user finds it after a restart: the file is in the
            // workspace, and the editor never held it.
            ASSERT_TRUE(road->restart());
            startUp.install();
            ASSERT_TRUE(road->openFromDashboard(*project));
            // Open once the editor has read the workspace and the assistant
            // the project's chats.
            ASSERT_TRUE(pumpUntil(
                [&] {
                    AfterFrame::pump();
                    auto *shell = road->navigator()->currentPage()->findChild<ProjectEditorShellWidget *>();
                    auto *chats = road->navigator()->currentPage()->findChild<AiAssistantPanelWidget *>();
                    return shell && shell->bootstrappedProjectId() == std::optional<QString>(project->uid) && chats
                           && CloudWorkspaceFileCache::content(QString::fromLatin1(kMainDartPath))
                           && !chats->assistant().chat().isChatsLoading();
                },
                30000));
            ASSERT_NO_FATAL_FAILURE(startChat(script));
            ASSERT_FALSE(appContainer().read<ControllerIdeSession>().openFilePaths().contains(
                QString::fromLatin1(kMainDartPath)));
            return;
        }
        ControllerIdeSession &session = appContainer().read<ControllerIdeSession>();
        session.openFile(QString::fromLatin1(kMainDartPath));
        ASSERT_TRUE(pumpUntil([&] { return session.openFilePaths().contains(QString::fromLatin1(kMainDartPath)); }));
    }

    QWidget *row(const QString &key) const
    {
        return panel->messageList() ? panel->messageList()->rowWidget(key) : nullptr;
    }

    // The assistant's messages by id, oldest first, with what they say.
    QList<std::pair<QString, QString>> replies() const
    {
        QList<std::pair<QString, QString>> found;
        for (const MessageModel &message : panel->assistant().transcript()._messages) {
            if (message.role == MessageRole::assistant)
                found.append({message.uid, message.content});
        }
        return found;
    }

    // Types the prompt, sends it and waits for its sealed reply, calling
    // `whileStreaming` with the live row on every turn of the loop. The
    // reply's row id, or empty when it did not come.
    // `afterReturn` runs once Return was pressed, before the wait.
    QString sendAndFinish(const QString &prompt, const std::function<void(QWidget *)> &whileStreaming = {},
                          const std::function<void()> &afterReturn = {})
    {
        const QList<std::pair<QString, QString>> before = replies();
        QPlainTextEdit *field = panel->findChild<AiAssistantComposerBarWidget *>()->textField()->editor();
        field->setFocus();
        QTest::keyClicks(field, prompt);
        QTest::keyClick(field, Qt::Key_Return);
        if (afterReturn)
            afterReturn();
        QString id;
        const bool done = pumpUntil(
            [&] {
                if (QWidget *live = row(AiChatMessageList::kStreamingRowKey); live && whileStreaming)
                    whileStreaming(live);
                SignedInAppRoad::closeConnectFirebaseDialogs();
                const QList<std::pair<QString, QString>> now = replies();
                id = !now.isEmpty() && !before.contains(now.last()) ? now.last().first : QString();
                return !id.isEmpty() && row(id) && !row(AiChatMessageList::kStreamingRowKey)
                       && !panel->assistant().anyTurnBusy();
            },
            30000);
        return done ? id : QString();
    }

    // The file cards of a finished reply whose work log is open, once they
    // are on screen. The log's rows are built as they come into view: the
    // log's top is brought to the list's top, where the user reads it.
    QList<AiFileDiffBlockWidget *> shownCards(const QString &replyId)
    {
        QList<AiFileDiffBlockWidget *> cards;
        pumpUntil([&] {
            AfterFrame::pump();
            if (auto *opened = row(replyId)->findChild<AiCollapsibleActivityLogWidget *>()) {
                QScrollBar *bar = panel->messageList()->verticalScrollBar();
                bar->setValue(bar->value() + opened->mapTo(panel->messageList()->viewport(), QPoint(0, 0)).y());
            }
            cards = row(replyId)->findChildren<AiFileDiffBlockWidget *>();
            return !cards.isEmpty() && std::all_of(cards.cbegin(), cards.cend(), [](QWidget *card) { return card->isVisible(); });
        }, 5000);
        return cards;
    }

    // Opens the finished reply's work log, which a finished reply keeps closed.
    void openWorkLog(QWidget *reply)
    {
        auto *log = reply->findChild<AiCollapsibleActivityLogWidget *>();
        ASSERT_NE(log, nullptr);
        EXPECT_TRUE(log->isCollapsed());
        QTest::mouseClick(log->header(), Qt::LeftButton);
        ASSERT_FALSE(log->isCollapsed());
    }

    // Before the road: what it found is from before the program came up, and
    // it goes after the road does.
    ScopedFeatureHooks startUp;
    std::unique_ptr<SignedInAppRoad> road = std::make_unique<SignedInAppRoad>(QSize(1400, 900));
    std::optional<ProjectModel> project;
    std::unique_ptr<demo::DemoGateway> gateway;
    AiAssistantPanelWidget *panel = nullptr;
};

} // namespace

TEST_F(ReplyRoadTest, TheFinishedReplyKeepsEveryLineSeenWhileStreaming)
{
    const QByteArray script = quickDemoScript(QStringLiteral("login_screen_turn.jsonl"));
    ASSERT_FALSE(script.isEmpty());
    ASSERT_NO_FATAL_FAILURE(openProject(script));

    // Whole lines of the agent's text that the live reply showed; a line
    // still being revealed counts once it is complete.
    // Prose only: the diagram and the report are drawn as cards of their own.
    QStringList agentLines;
    bool fenced = false;
    for (const QString &line : scriptReplyText(script).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("```")))
            fenced = !fenced;
        else if (!fenced && drawnLine(line).size() > 3)
            agentLines << drawnLine(line);
    }
    QStringList seen;
    const QString replyId = sendAndFinish(QStringLiteral("Add a login screen"), [&](QWidget *live) {
        for (const QString &text : shownTexts(live)) {
            for (const QString &line : text.split(QLatin1Char('\n'))) {
                if (agentLines.contains(oneLine(line)) && !seen.contains(oneLine(line)))
                    seen << oneLine(line);
            }
        }
    });
    ASSERT_FALSE(replyId.isEmpty());
    ASSERT_FALSE(seen.isEmpty());
    // The stream's last lines and its end can reach the list between two
    // frames of the test; the last line must be there once finished all the same.
    const QString lastLine = QStringLiteral("The form posts to nothing yet.");
    if (!seen.contains(lastLine))
        seen << lastLine;

    // Finished, the log folds; open, it holds everything the stream showed.
    ASSERT_NO_FATAL_FAILURE(openWorkLog(row(replyId)));
    QStringList finishedLines;
    pumpUntil([&] {
        finishedLines.clear();
        for (const QString &text : shownTexts(row(replyId))) {
            for (const QString &line : text.split(QLatin1Char('\n')))
                finishedLines << oneLine(line);
        }
        // A long reply is drawn a step a frame: wait for the last of them,
        // which on a loaded machine comes seconds later.
        return std::all_of(seen.cbegin(), seen.cend(), [&](const QString &line) { return finishedLines.contains(line); });
    }, 30000);
    for (const QString &line : seen)
        EXPECT_TRUE(finishedLines.contains(line)) << line.toStdString();
}

// The login demo turn writes a file between its commands; each time it is
// played, the opened work log shows that change as a card, as its header
// counts it. Played a second time the file is already there as the turn
// writes it, so the finished edit changes nothing, while the live card
// counted its half-written text against the file. The pauses leave the
// program time to read the file before the edit ends, as it has in use.
TEST_F(ReplyRoadTest, EveryFileChangeTheWorkLogCountsHasItsCard)
{
    const QByteArray script = quickDemoScript(QStringLiteral("login_screen_turn.jsonl"), 250);
    ASSERT_FALSE(script.isEmpty());
    ASSERT_NO_FATAL_FAILURE(openProject(script, {}, QStringLiteral("web_basic")));
    for (const QString &prompt : {QStringLiteral("Add a login screen"), QStringLiteral("And a footer")}) {
        const QString replyId = sendAndFinish(prompt);
        ASSERT_FALSE(replyId.isEmpty()) << prompt.toStdString();
        auto *log = row(replyId)->findChild<AiCollapsibleActivityLogWidget *>();
        ASSERT_NE(log, nullptr);
        EXPECT_TRUE(log->headerText().contains(QStringLiteral("1 file change"))) << log->headerText().toStdString();
        ASSERT_NO_FATAL_FAILURE(openWorkLog(row(replyId)));
        const QList<AiFileDiffBlockWidget *> cards = shownCards(replyId);
        ASSERT_EQ(cards.size(), 1) << prompt.toStdString();
        EXPECT_TRUE(cards.first()->isVisible()) << prompt.toStdString();
        EXPECT_GT(cards.first()->height(), 0) << prompt.toStdString();
    }
}

// Played a second time, the login demo turn writes login.css with the text
// the first turn left there: its card counts the nothing it changed, not the
// whole file as added, while the first turn's card counts the file it
// created. A click on the second card shows the file's text as the turns
// left it.
TEST_F(ReplyRoadTest, ACardCountsOnlyWhatItsOwnTurnChanged)
{
    const QString path = QStringLiteral("login.css");
    const QByteArray script = quickDemoScript(QStringLiteral("login_screen_turn.jsonl"), 250);
    ASSERT_FALSE(script.isEmpty());
    ASSERT_NO_FATAL_FAILURE(openProject(script, {}, QStringLiteral("web_basic")));
    struct Turn {
        QString prompt;
        bool changesFile;
    };
    AiFileDiffBlockWidget *card = nullptr;
    for (const Turn &turn : {Turn{QStringLiteral("Add a login screen"), true}, Turn{QStringLiteral("And a footer"), false}}) {
        const QString replyId = sendAndFinish(turn.prompt);
        ASSERT_FALSE(replyId.isEmpty()) << turn.prompt.toStdString();
        const qint64 lines = readWorkspaceFile(project->uid, path).count(QLatin1Char('\n'));
        ASSERT_GT(lines, 0);
        ASSERT_NO_FATAL_FAILURE(openWorkLog(row(replyId)));
        const QList<AiFileDiffBlockWidget *> cards = shownCards(replyId);
        ASSERT_EQ(cards.size(), 1) << turn.prompt.toStdString();
        card = cards.first();
        // The card may repair itself from the workspace after it is shown.
        const qint64 added = turn.changesFile ? lines : 0;
        pumpUntil([&] {
            AfterFrame::pump();
            return card->effectiveActivity().additions == added && card->effectiveActivity().deletions == 0;
        });
        EXPECT_EQ(card->effectiveActivity().additions, added) << turn.prompt.toStdString();
        EXPECT_EQ(card->effectiveActivity().deletions, 0) << turn.prompt.toStdString();
        // What the header says of the change: its count badges, and "New
        // file" for a created file without counts.
        static const QRegularExpression said(QStringLiteral("^([+-]\\d+|New file)$"));
        QStringList badges = shownTexts(card);
        badges.removeIf([](const QString &text) { return !said.match(text.trimmed()).hasMatch(); });
        EXPECT_EQ(badges, turn.changesFile ? QStringList{QStringLiteral("+") + QString::number(lines)} : QStringList{})
            << turn.prompt.toStdString();
    }
    ControllerIdeSession &session = appContainer().read<ControllerIdeSession>();
    QTest::mouseClick(card->header(), Qt::LeftButton);
    EXPECT_TRUE(pumpUntil([&] { return session.activeFilePath() == std::optional<QString>(path); }));
}

// The prose after the reply's last block is its summary once the reply is
// finished: the opened work log does not show it a second time as its last
// commentary, whatever the stream's last frame had drawn of it.
TEST_F(ReplyRoadTest, AFinishedReplysClosingProseShowsOnceWithItsLogOpen)
{
    const QByteArray script = quickDemoScript(QStringLiteral("login_screen_turn.jsonl"), 250);
    ASSERT_FALSE(script.isEmpty());
    ASSERT_NO_FATAL_FAILURE(openProject(script, {}, QStringLiteral("web_basic")));
    const QString closing = QStringLiteral("Say the word and I will connect the form to sign-in next.");
    ASSERT_TRUE(scriptReplyText(script).trimmed().endsWith(closing));
    const QString replyId = sendAndFinish(QStringLiteral("Add a login screen"));
    ASSERT_FALSE(replyId.isEmpty());
    ASSERT_NO_FATAL_FAILURE(openWorkLog(row(replyId)));
    qsizetype shown = 0;
    const auto count = [&] {
        AfterFrame::pump();
        shown = 0;
        for (const QString &text : shownTexts(row(replyId)))
            shown += oneLine(text).count(closing);
        return shown;
    };
    ASSERT_TRUE(pumpUntil([&] { return count() >= 1; }));
    // The log's rows are drawn a few a frame, its last row last: a second
    // copy would show within these frames.
    pumpUntil([&] { return count() >= 2; }, 3000);
    EXPECT_EQ(shown, 1);
}

// Which chip of the review the user clicks, and whether the agent's text
// stays on disk; the file may be open in the editor before the turn or
// never have been opened at all.
struct ReviewChoice {
    const char *name;
    bool accept;
    bool openBefore;
};

class AgentChangeReviewTest : public ReplyRoadTest, public ::testing::WithParamInterface<ReviewChoice> {};

TEST_P(AgentChangeReviewTest, AnAgentsChangeIsReviewedFromItsCard)
{
    const QString path = QString::fromLatin1(kMainDartPath);
    ASSERT_NO_FATAL_FAILURE(openMainDartProject(GetParam().openBefore));
    const QString before = QString::fromLatin1(kMainDartBefore);
    ControllerIdeSession &session = appContainer().read<ControllerIdeSession>();

    using Counts = std::pair<qint64, qint64>;
    const Counts agentChange{6, 3};
    const auto countsOf = [](const AiFileDiffBlockWidget *card) {
        return Counts{card->effectiveActivity().additions, card->effectiveActivity().deletions};
    };
    QList<Counts> live;
    const QString replyId = sendAndFinish(QStringLiteral("Greet through a helper"), [&](QWidget *liveRow) {
        for (auto *card : liveRow->findChildren<AiFileDiffBlockWidget *>()) {
            const Counts counts = countsOf(card);
            if ((counts.first || counts.second) && (live.isEmpty() || live.last() != counts))
                live << counts;
        }
    });
    ASSERT_FALSE(replyId.isEmpty());
    // The live card and the finished one count the same change; while the
    // edit still streams in (a loaded machine draws it in pieces) the live
    // counts only grow towards it.
    ASSERT_FALSE(live.isEmpty());
    EXPECT_EQ(live.last(), agentChange);
    for (const Counts &counts : live)
        EXPECT_TRUE(counts.first <= agentChange.first && counts.second <= agentChange.second)
            << counts.first << " " << counts.second;
    ASSERT_NO_FATAL_FAILURE(openWorkLog(row(replyId)));
    const QList<AiFileDiffBlockWidget *> cards = row(replyId)->findChildren<AiFileDiffBlockWidget *>();
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(countsOf(cards.first()), agentChange);
    const QString after = readWorkspaceFile(project->uid, path);
    ASSERT_NE(after, before);

    const auto reviewBar = [&]() -> EditorDiffReviewWidget * {
        for (auto *bar : road->navigator()->currentPage()->findChildren<EditorDiffReviewWidget *>()) {
            if (bar->isShowingReview())
                return bar;
        }
        return nullptr;
    };
    QTest::mouseClick(cards.first()->header(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return reviewBar() != nullptr; }));
    EditorDiffReviewWidget *bar = reviewBar();
    EXPECT_TRUE(pumpUntil([&] {
        return Counts{bar->additionsBadge()->count(), bar->deletionsBadge()->count()} == agentChange;
    })) << bar->additionsBadge()->count() << " " << bar->deletionsBadge()->count();

    EditorDiffReviewActionChip *chip = GetParam().accept ? bar->acceptChip() : bar->rejectChip();
    ASSERT_TRUE(pumpUntil([&] { return chip->isEnabled(); }));
    QTest::mouseClick(chip, Qt::LeftButton);
    const QString kept = GetParam().accept ? after : before;
    EXPECT_TRUE(pumpUntil([&] { return readWorkspaceFile(project->uid, path) == kept; }))
        << readWorkspaceFile(project->uid, path).toStdString();
    EXPECT_TRUE(pumpUntil([&] { return !session.hasPendingAiDiffReview(path) && !reviewBar(); }));
    EXPECT_EQ(readWorkspaceFile(project->uid, path), kept);
}

INSTANTIATE_TEST_SUITE_P(Choices, AgentChangeReviewTest,
                         ::testing::Values(ReviewChoice{"Reject", false, true}, ReviewChoice{"Accept", true, true},
                                           ReviewChoice{"RejectNeverOpened", false, false},
                                           ReviewChoice{"AcceptNeverOpened", true, false}),
                         [](const ::testing::TestParamInfo<ReviewChoice> &info) { return std::string(info.param.name); });

// A file the agent creates, never held by the editor, opens from its card
// as a review against nothing: every line added, none taken away.
TEST_F(ReplyRoadTest, AFileTheAgentCreatedIsReviewedAgainstNothing)
{
    const QString path = QString::fromLatin1(kMainDartPath);
    const QByteArray script = quickDemoScript(QStringLiteral("main_dart_turn.jsonl"), 60);
    ASSERT_NO_FATAL_FAILURE(openProject(script, {}, QStringLiteral("web_basic")));
    const QString replyId = sendAndFinish(QStringLiteral("Greet through a helper"));
    ASSERT_FALSE(replyId.isEmpty());
    const QString after = readWorkspaceFile(project->uid, path);
    ASSERT_FALSE(after.isEmpty());
    ASSERT_NO_FATAL_FAILURE(openWorkLog(row(replyId)));
    const QList<AiFileDiffBlockWidget *> cards = row(replyId)->findChildren<AiFileDiffBlockWidget *>();
    ASSERT_EQ(cards.size(), 1);

    QTest::mouseClick(cards.first()->header(), Qt::LeftButton);
    EditorDiffReviewWidget *bar = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        for (auto *shown : road->navigator()->currentPage()->findChildren<EditorDiffReviewWidget *>()) {
            if (shown->isShowingReview())
                bar = shown;
        }
        return bar && bar->additionsBadge()->count() == after.count(QLatin1Char('\n'))
               && bar->deletionsBadge()->count() == 0;
    })) << (bar ? bar->additionsBadge()->count() : -1);
    ASSERT_TRUE(pumpUntil([&] { return bar->acceptChip()->isEnabled(); }));
    QTest::mouseClick(bar->acceptChip(), Qt::LeftButton);
    ControllerIdeSession &session = appContainer().read<ControllerIdeSession>();
    EXPECT_TRUE(pumpUntil([&] { return !session.hasPendingAiDiffReview(path); }));
    EXPECT_EQ(readWorkspaceFile(project->uid, path), after);
}

// A new file the user rejected is gone for the program too: when the next
// turn writes it again, that turn's card counts the whole file as added and
// opens its review.
TEST_F(ReplyRoadTest, AFileRejectedAfterTheAgentCreatedItIsReviewedAgainWhenWrittenAgain)
{
    const QString path = QString::fromLatin1(kMainDartPath);
    const QByteArray script = quickDemoScript(QStringLiteral("main_dart_turn.jsonl"), 60);
    ASSERT_NO_FATAL_FAILURE(openProject(script, {}, QStringLiteral("web_basic")));
    ControllerIdeSession &session = appContainer().read<ControllerIdeSession>();
    const auto reviewBar = [&]() -> EditorDiffReviewWidget * {
        for (auto *shown : road->navigator()->currentPage()->findChildren<EditorDiffReviewWidget *>()) {
            if (shown->isShowingReview())
                return shown;
        }
        return nullptr;
    };
    // Each turn: its one card counts the new file whole, and its review
    // counts the same.
    const auto reviewTurn = [&](const QString &prompt,
                                const std::function<void()> &afterReturn = {}) -> EditorDiffReviewWidget * {
        const QString replyId = sendAndFinish(prompt, {}, afterReturn);
        EXPECT_FALSE(replyId.isEmpty());
        if (replyId.isEmpty())
            return nullptr;
        const qint64 lines = readWorkspaceFile(project->uid, path).count(QLatin1Char('\n'));
        EXPECT_GT(lines, 0);
        openWorkLog(row(replyId));
        const QList<AiFileDiffBlockWidget *> cards = row(replyId)->findChildren<AiFileDiffBlockWidget *>();
        EXPECT_EQ(cards.size(), 1);
        if (cards.size() != 1)
            return nullptr;
        EXPECT_EQ(cards.first()->effectiveActivity().additions, lines) << prompt.toStdString();
        EXPECT_EQ(cards.first()->effectiveActivity().deletions, 0) << prompt.toStdString();
        QTest::mouseClick(cards.first()->header(), Qt::LeftButton);
        const bool shown = pumpUntil([&] {
            EditorDiffReviewWidget *bar = reviewBar();
            return bar && bar->additionsBadge()->count() == lines && bar->deletionsBadge()->count() == 0
                   && bar->rejectChip()->isEnabled();
        });
        EXPECT_TRUE(shown) << prompt.toStdString();
        return shown ? reviewBar() : nullptr;
    };

    // The first send's after-work (its version save, its question to the
    // machine) waits here until the next prompt was entered, however fast
    // the workspace and the machine answer.
    gateway->holdVersionSaves();
    gateway->holdPromptQueueReads();
    EditorDiffReviewWidget *first = reviewTurn(QStringLiteral("Greet through a helper"));
    ASSERT_NE(first, nullptr);
    QTest::mouseClick(first->rejectChip(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] {
        return !QFileInfo::exists(EmbeddedWorkspaceTransport::projectFolder(project->uid) + QLatin1Char('/') + path)
               && !session.hasPendingAiDiffReview(path) && !reviewBar();
    }));

    // The next prompt goes at once, while the first send is still finishing
    // (the reject's version save, the turn's question to the machine): it
    // is sent once that send has returned, not dropped with its text left.
    const QString chatId = panel->assistant().chat().selectedChatId().value_or(QString());
    ASSERT_TRUE(panel->isSending(chatId)) << "the first send already returned: the road below is not the one meant";
    EditorDiffReviewWidget *second = reviewTurn(QStringLiteral("Greet through a helper again"),
                                                [&] {
                                                    gateway->releaseVersionSaves();
                                                    gateway->releasePromptQueueReads();
                                                });
    ASSERT_NE(second, nullptr);
    const QString after = readWorkspaceFile(project->uid, path);
    QTest::mouseClick(second->acceptChip(), Qt::LeftButton);
    EXPECT_TRUE(pumpUntil([&] { return !session.hasPendingAiDiffReview(path); }));
    EXPECT_EQ(readWorkspaceFile(project->uid, path), after);
}

// The login demo turn writes login.css between its commands, in two steps,
// with pauses long enough for the program to read the half-written file, as
// it has in use. The file it created opens from its card as a review and is
// rejected there; the next turn creates it again, and that change opens from
// its own card and is accepted, after a third turn wrote the file as it
// already was: the later turn's text from before its write is not the text
// from before the second turn's.
TEST_F(ReplyRoadTest, AFileWrittenBetweenCommandsIsRejectedAndThenAcceptedFromItsCards)
{
    const QString path = QStringLiteral("login.css");
    const QByteArray script = quickDemoScript(QStringLiteral("login_screen_turn.jsonl"), 250);
    ASSERT_FALSE(script.isEmpty());
    ASSERT_NO_FATAL_FAILURE(openProject(script, {}, QStringLiteral("web_basic")));
    ControllerIdeSession &session = appContainer().read<ControllerIdeSession>();
    const QString onDisk = EmbeddedWorkspaceTransport::projectFolder(project->uid) + QLatin1Char('/') + path;
    ASSERT_FALSE(QFileInfo::exists(onDisk));
    const auto reviewBar = [&]() -> EditorDiffReviewWidget * {
        for (auto *shown : road->navigator()->currentPage()->findChildren<EditorDiffReviewWidget *>()) {
            if (shown->isShowingReview())
                return shown;
        }
        return nullptr;
    };
    for (const QString &prompt : {QStringLiteral("Add a login screen"), QStringLiteral("Add it again")}) {
        const bool reject = prompt == QStringLiteral("Add a login screen");
        const QString replyId = sendAndFinish(prompt);
        ASSERT_FALSE(replyId.isEmpty()) << prompt.toStdString();
        if (!reject) {
            ASSERT_FALSE(sendAndFinish(QStringLiteral("And a footer")).isEmpty());
        }
        const QString written = readWorkspaceFile(project->uid, path);
        const qint64 lines = written.count(QLatin1Char('\n'));
        ASSERT_GT(lines, 0);
        // The user opens the log once the program has pulled the agent's
        // file: its clean copy is then the file as the agent left it.
        ASSERT_TRUE(pumpUntil([&] { return session.syncedCleanContentForPath(path) == std::optional<QString>(written); }))
            << prompt.toStdString();
        ASSERT_NO_FATAL_FAILURE(openWorkLog(row(replyId)));
        const QList<AiFileDiffBlockWidget *> cards = shownCards(replyId);
        ASSERT_EQ(cards.size(), 1) << prompt.toStdString();
        // A finished card completes itself from the workspace once shown;
        // the user clicks it after that.
        AiFileDiffBlockWidget *card = cards.first();
        ASSERT_TRUE(pumpUntil([&] { return card->effectiveActivity().newContent == std::optional<QString>(written); }))
            << prompt.toStdString();
        EXPECT_EQ(card->effectiveActivity().additions, lines) << prompt.toStdString();
        EXPECT_EQ(card->effectiveActivity().deletions, 0) << prompt.toStdString();
        QTest::mouseClick(card->header(), Qt::LeftButton);
        EditorDiffReviewWidget *bar = nullptr;
        EXPECT_TRUE(pumpUntil([&] {
            bar = reviewBar();
            return bar && bar->additionsBadge()->count() == lines && bar->deletionsBadge()->count() == 0
                   && bar->rejectChip()->isEnabled();
        })) << prompt.toStdString() << ": " << (bar ? bar->additionsBadge()->count() : -1);
        ASSERT_NE(bar, nullptr) << prompt.toStdString();
        QTest::mouseClick(reject ? bar->rejectChip() : bar->acceptChip(), Qt::LeftButton);
        EXPECT_TRUE(pumpUntil([&] { return !session.hasPendingAiDiffReview(path) && !reviewBar(); }))
            << prompt.toStdString();
        EXPECT_EQ(QFileInfo::exists(onDisk), !reject) << prompt.toStdString();
        if (!reject) {
            EXPECT_EQ(readWorkspaceFile(project->uid, path), written);
        }
    }
}

// A file the agent wrote before, then edited and saved by the user: the
// next turn's rewrite is counted from the user's saved text, not from the
// agent's earlier one, so the user's line shows as taken away.
TEST_F(ReplyRoadTest, ARewriteOfAFileTheUserSavedCountsFromTheSavedText)
{
    const QString path = QStringLiteral("login.css");
    const QByteArray script = quickDemoScript(QStringLiteral("login_screen_turn.jsonl"), 60);
    ASSERT_FALSE(script.isEmpty());
    ASSERT_NO_FATAL_FAILURE(openProject(script, {}, QStringLiteral("web_basic")));
    ControllerIdeSession &session = appContainer().read<ControllerIdeSession>();
    ASSERT_FALSE(sendAndFinish(QStringLiteral("Add a login screen")).isEmpty());
    const QString agentText = readWorkspaceFile(project->uid, path);
    ASSERT_FALSE(agentText.isEmpty());
    ASSERT_TRUE(pumpUntil([&] { return session.syncedCleanContentForPath(path) == std::optional<QString>(agentText); }));

    // The user's save as the editor makes it: its writer puts the text in
    // the workspace, then the session takes the path as written.
    session.openFile(path);
    ASSERT_TRUE(pumpUntil([&] { return session.openFilePaths().contains(path); }));
    const QString saved = QStringLiteral("/* mine */") + agentText;
    {
        QFile file(EmbeddedWorkspaceTransport::projectFolder(project->uid) + QLatin1Char('/') + path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(saved.toUtf8());
    }
    session.markPathWrittenToDisk(path, saved);

    const QString replyId = sendAndFinish(QStringLiteral("Tidy the styles"));
    ASSERT_FALSE(replyId.isEmpty());
    ASSERT_EQ(readWorkspaceFile(project->uid, path), agentText);
    ASSERT_NO_FATAL_FAILURE(openWorkLog(row(replyId)));
    const QList<AiFileDiffBlockWidget *> cards = shownCards(replyId);
    ASSERT_EQ(cards.size(), 1);
    const auto counts = [&] {
        return std::make_pair(cards.first()->effectiveActivity().additions, cards.first()->effectiveActivity().deletions);
    };
    EXPECT_TRUE(pumpUntil([&] { return counts() == std::make_pair(qint64(1), qint64(1)); }))
        << counts().first << " " << counts().second;
}

namespace {

// The login demo turn, held after its command long enough for Stop to be
// pressed: its file is written by then.
QByteArray stoppableLoginTurn()
{
    QByteArray held;
    bool questionSeen = false;
    for (const QByteArray &line : quickDemoScript(QStringLiteral("login_screen_turn.jsonl"), 250).split('\n')) {
        if (line.isEmpty())
            continue;
        Json event = Json::parse(line.toStdString());
        if (!questionSeen && event["payload"].value("name", std::string()) == "orvane_ask") {
            questionSeen = true;
            event["afterMs"] = 20000;
        }
        held += QByteArray::fromStdString(event.dump()) + '\n';
    }
    return held;
}

// Whether the user saved an edit of the file between the two stopped turns,
// and what the second turn's rewrite then counts.
struct StoppedRewrite {
    const char *name;
    bool userEditsBetween;
    qint64 additions;
    qint64 deletions;
};

class StoppedRewriteRoadTest : public ReplyRoadTest, public ::testing::WithParamInterface<StoppedRewrite> {
public:
    using Counts = std::pair<qint64, qint64>;

protected:
    QString logHeader(const QString &key) const
    {
        QWidget *shown = row(key);
        auto *log = shown ? shown->findChild<AiCollapsibleActivityLogWidget *>() : nullptr;
        return log ? log->headerText() : QString();
    }

    // The line the reply's action row explains it with and the row's first
    // button, empty where it has none.
    std::pair<QString, QString> recoveryOffer(const QString &key) const
    {
        QWidget *shown = row(key);
        auto *actions = shown ? shown->findChild<AiAssistantMessageActions *>() : nullptr;
        if (!actions)
            return {};
        QLabel *line = actions->errorRow() ? actions->errorRow()->detailLabel() : nullptr;
        const QList<AiMessageActionButton *> buttons = actions->buttons();
        return {line ? line->text() : QString(), buttons.isEmpty() ? QString() : buttons.first()->label()};
    }

    // Sends the prompt, presses Stop once the live log counts the turn's
    // write and its command, and waits for the turn's end. The stopped
    // reply's id, or empty when a step did not come.
    QString sendAndStopAfterTheWrite(const QString &prompt)
    {
        const QList<std::pair<QString, QString>> before = replies();
        auto *bar = panel->findChild<AiAssistantComposerBarWidget *>();
        QPlainTextEdit *field = bar->textField()->editor();
        field->setFocus();
        QTest::keyClicks(field, prompt);
        QTest::keyClick(field, Qt::Key_Return);
        const bool written = pumpUntil(
            [&] {
                SignedInAppRoad::closeConnectFirebaseDialogs();
                const QString live = logHeader(AiChatMessageList::kStreamingRowKey);
                return live.contains(QStringLiteral("1 file change")) && live.contains(QStringLiteral("1 command"))
                       && bar->stopButton()->isVisible();
            },
            30000);
        EXPECT_TRUE(written) << prompt.toStdString() << ": "
                             << logHeader(AiChatMessageList::kStreamingRowKey).toStdString();
        if (!written)
            return {};
        QTest::mouseClick(bar->stopButton(), Qt::LeftButton);
        ControllerAiAssistant &assistant = panel->assistant();
        const bool ended = SignedInAppRoad::pumpUntilSettled(
            [&] {
                SignedInAppRoad::closeConnectFirebaseDialogs();
                return !assistant.anyTurnBusy() && !row(AiChatMessageList::kStreamingRowKey)
                       && assistant.promptQueues().machineCallsInFlight() == 0;
            },
            30000);
        EXPECT_TRUE(ended) << prompt.toStdString();
        const QList<std::pair<QString, QString>> now = replies();
        if (!ended || now.isEmpty() || before.contains(now.last()))
            return {};
        return now.last().first;
    }

    // The counts of the reply's one file card, its work log opened, once
    // they are `awaited` or the wait ran out; none when it shows no card or
    // more than one.
    std::optional<Counts> cardCounts(const QString &replyId, const Counts &awaited)
    {
        if (!row(replyId))
            return std::nullopt;
        openWorkLog(row(replyId));
        const QList<AiFileDiffBlockWidget *> cards = shownCards(replyId);
        if (cards.size() != 1)
            return std::nullopt;
        const auto counts = [&] {
            return Counts{cards.first()->effectiveActivity().additions, cards.first()->effectiveActivity().deletions};
        };
        // The card may complete itself from the workspace once shown.
        pumpUntil([&] {
            AfterFrame::pump();
            return counts() == awaited;
        });
        return counts();
    }
};

} // namespace

// Stopped after its agent rewrote a file the project already had, a reply
// keeps its file change once the program starts again on the same data: what
// the stopped reply showed is what the chat keeps of it, whether the rewrite
// changed the file or left it as it was.
TEST_P(StoppedRewriteRoadTest, AStoppedRewriteKeepsItsFileChangeAfterARestart)
{
    const StoppedRewrite &rewrite = GetParam();
    const QString path = QStringLiteral("login.css");
    // The program's local store, as its start-up opens it: a restart finds
    // the chat it showed there.
    AssistantFixture::useAppStorage();
    ASSERT_NO_FATAL_FAILURE(openProject(stoppableLoginTurn(), {}, QStringLiteral("web_basic")));
    ControllerIdeSession &session = appContainer().read<ControllerIdeSession>();

    const QString created = sendAndStopAfterTheWrite(QStringLiteral("Add a login screen"));
    ASSERT_FALSE(created.isEmpty());
    const QString agentText = readWorkspaceFile(project->uid, path);
    ASSERT_FALSE(agentText.isEmpty());
    // The user opens the new file: the program has read it before the next
    // turn writes it.
    session.openFile(path);
    ASSERT_TRUE(pumpUntil([&] {
        return session.openFilePaths().contains(path)
               && session.syncedCleanContentForPath(path) == std::optional<QString>(agentText);
    }));
    if (rewrite.userEditsBetween) {
        // Saved as the editor saves: written, then taken as written.
        const QString saved = QStringLiteral("/* mine */") + agentText;
        QFile file(EmbeddedWorkspaceTransport::projectFolder(project->uid) + QLatin1Char('/') + path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(saved.toUtf8());
        file.close();
        session.markPathWrittenToDisk(path, saved);
    }

    const QString rewritten = sendAndStopAfterTheWrite(QStringLiteral("And a footer"));
    ASSERT_FALSE(rewritten.isEmpty());
    ASSERT_EQ(readWorkspaceFile(project->uid, path), agentText);
    const Counts expected{rewrite.additions, rewrite.deletions};
    // The road meant: the stopped turn's card counts its rewrite of a file
    // the program knew, not a new file.
    EXPECT_TRUE(pumpUntil([&] { return logHeader(rewritten).contains(QStringLiteral("1 file change")); }))
        << logHeader(rewritten).toStdString();
    EXPECT_EQ(cardCounts(rewritten, expected), expected);
    // The stop is no failure: the cut-off reply offers to go on and says why it ended.
    const std::pair<QString, QString> stopOffer{QStringLiteral("Stopped."), QStringLiteral("Continue")};
    EXPECT_TRUE(pumpUntil([&] { return recoveryOffer(rewritten) == stopOffer; }))
        << recoveryOffer(rewritten).first.toStdString() << " / " << recoveryOffer(rewritten).second.toStdString();

    // Started again on the same data. A new process holds nothing of the
    // old one's memory: what it shows comes from what was stored.
    ASSERT_TRUE(road->restart());
    AiMessageDisplayCache::instance().clear();
    AiChatMessageSnapshotCache::instance().clear();
    AiWorkLogExpansionStore::instance().clear();
    startUp.install();
    ASSERT_TRUE(road->openFromDashboard(*project));
    ASSERT_TRUE(pumpUntil(
        [&] {
            AfterFrame::pump();
            SignedInAppRoad::closeConnectFirebaseDialogs();
            panel = road->navigator()->currentPage()->findChild<AiAssistantPanelWidget *>();
            auto *shell = road->navigator()->currentPage()->findChild<ProjectEditorShellWidget *>();
            // The editor has read the workspace too: the road ends with no
            // read of it still under way.
            return panel && !panel->assistant().chat().isChatsLoading() && row(created) && row(rewritten) && shell
                   && shell->bootstrappedProjectId() == std::optional<QString>(project->uid);
        },
        30000));
    for (const QString &replyId : {created, rewritten}) {
        EXPECT_TRUE(pumpUntil([&] { return logHeader(replyId).contains(QStringLiteral("1 file change")); }))
            << replyId.toStdString() << ": " << logHeader(replyId).toStdString();
    }
    EXPECT_EQ(cardCounts(rewritten, expected), expected);
    EXPECT_TRUE(pumpUntil([&] { return recoveryOffer(rewritten) == stopOffer; }))
        << recoveryOffer(rewritten).first.toStdString() << " / " << recoveryOffer(rewritten).second.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rewrites, StoppedRewriteRoadTest,
                         ::testing::Values(StoppedRewrite{"SameText", false, 0, 0},
                                           StoppedRewrite{"ChangedText", true, 1, 1}),
                         [](const ::testing::TestParamInfo<StoppedRewrite> &info) { return std::string(info.param.name); });

// The summary is the reply's own markdown: finished, it is drawn, not shown
// as written, a diagram in it included. (While it streams it is styled prose, markers as written, and
// the commentary between blocks is plain text in the work log.)
TEST_F(ReplyRoadTest, AFinishedSummaryShowsItsMarkdownDrawn)
{
    const QByteArray script = R"(
{"afterMs": 40, "event": "agent", "payload": {"agentId": "agent-demo"}}
{"afterMs": 40, "event": "run", "payload": {}}
{"afterMs": 40, "event": "message", "payload": {"type": "thinking", "text": "Planning the login screen."}}
{"afterMs": 40, "event": "message", "payload": {"type": "assistant", "message": {"content": [{"type": "text", "text": "Planned.\n\n### User-facing summary\n\n## Layout\n\n- A centred card below the header.\n- One primary button, **Sign in**, styled in `login.css`.\n\n```mermaid\ngraph TD\n  A[Open the page] --> B[Login card]\n```\n\n## Behaviour\n\nThe button stays *disabled* until both fields hold text.\n"}]}}, "streamEveryMs": 8}
{"afterMs": 40, "event": "done", "payload": {"status": "finished", "durationMs": 900, "usage": {"inputTokens": 100, "outputTokens": 50}}}
)";
    ASSERT_NO_FATAL_FAILURE(openProject(script));
    const QString replyId = sendAndFinish(QStringLiteral("Plan a login screen"));
    ASSERT_FALSE(replyId.isEmpty());
    QString shown;
    ASSERT_TRUE(pumpUntil([&] {
        shown = shownTexts(row(replyId)).join(QLatin1Char('\n'));
        return shown.contains(QStringLiteral("The button stays disabled until both fields hold text."));
    })) << shown.toStdString();
    for (const QString &words : {QStringLiteral("Layout"), QStringLiteral("A centred card below the header."),
                                 QStringLiteral("One primary button, Sign in, styled in login.css."),
                                 QStringLiteral("Behaviour")})
        EXPECT_TRUE(shown.contains(words)) << words.toStdString() << "\n" << shown.toStdString();
    static const QRegularExpression rawMarker(QStringLiteral("(^|\\n)\\s*(#{1,6}\\s|[-*]\\s)|\\*\\*|`|(^|\\s)\\*\\w"));
    EXPECT_FALSE(rawMarker.match(shown).hasMatch()) << shown.toStdString();
}


// What the keyboard holds, for a failure message.
std::string focusName()
{
    const QWidget *focused = QApplication::focusWidget();
    if (!focused)
        return "nothing";
    std::string name;
    for (const QWidget *w = focused; w; w = w->parentWidget())
        name += std::string(w->metaObject()->className()) + "/" + w->objectName().toStdString() + " < ";
    return name;
}

// A reply is reached and answered by keyboard alone: Shift+Tab from the
// composer goes up through the reply (its feedback, its actions, its work
// log), each stop scrolled into view with its ring; Return opens the log,
// Tab reaches the file card and Return opens its review, whose "Accept
// all" takes Return.
TEST_F(ReplyRoadTest, AReplyIsWalkedAndItsChangeReviewedByKeyboardAlone)
{
    const QString path = QString::fromLatin1(kMainDartPath);
    ASSERT_NO_FATAL_FAILURE(openMainDartProject());
    const QString before = QString::fromLatin1(kMainDartBefore);
    ControllerIdeSession &session = appContainer().read<ControllerIdeSession>();
    const QString replyId = sendAndFinish(QStringLiteral("Greet through a helper"));
    ASSERT_FALSE(replyId.isEmpty());
    const QString after = readWorkspaceFile(project->uid, path);
    ASSERT_NE(after, before);
    // The list may build the reply's row again while the keys go in, so the
    // row and its log are looked up afresh at each use.
    const auto currentLog = [&]() -> AiCollapsibleActivityLogWidget * {
        QWidget *reply = row(replyId);
        return reply ? reply->findChild<AiCollapsibleActivityLogWidget *>() : nullptr;
    };
    ASSERT_NE(currentLog(), nullptr);
    ASSERT_TRUE(currentLog()->isCollapsed());

    panel->window()->activateWindow();
    QWindow *window = panel->window()->windowHandle();
    AiChatMessageList *list = panel->messageList();
    panel->findChild<AiAssistantComposerBarWidget *>()->textField()->editor()->setFocus();
    const auto inView = [&](const QWidget *stop) {
        const QRect box(stop->mapTo(list->viewport(), QPoint(0, 0)), stop->size());
        return list->viewport()->rect().contains(box);
    };
    QStringList walked;
    const auto onLogHeader = [&] {
        AiCollapsibleActivityLogWidget *log = currentLog();
        return log && QApplication::focusWidget() == log->header();
    };
    for (int step = 0; step < 20 && !onLogHeader(); ++step) {
        pressOnKeyboard(window, Qt::Key_Backtab, Qt::ShiftModifier);
        QWidget *stop = QApplication::focusWidget();
        ASSERT_NE(stop, nullptr);
        ASSERT_TRUE(panel->isAncestorOf(stop)) << "Shift+Tab left the panel at " << focusName();
        EXPECT_TRUE(OrvaneFocusRing::isShownOn(stop)) << focusName();
        if (!list->isAncestorOf(stop)) {
            EXPECT_TRUE(walked.isEmpty()) << "the composer's controls come first, then the reply: " << focusName();
            continue;
        }
        EXPECT_TRUE(inView(stop)) << focusName();
        const auto *button = qobject_cast<const QAbstractButton *>(stop);
        walked << (button && !button->text().isEmpty() ? button->text() : stop->metaObject()->className());
    }
    ASSERT_TRUE(onLogHeader()) << focusName() << " after " << walked.join(QStringLiteral(", ")).toStdString();
    // Read upwards: the rating below the reply's actions, the actions below its text.
    const qsizetype notHelpful = walked.indexOf(QStringLiteral("Not helpful"));
    const qsizetype helpful = walked.indexOf(QStringLiteral("Helpful"));
    const qsizetype action = walked.indexOf(QStringLiteral("orvane::AiMessageActionButton"));
    EXPECT_TRUE(notHelpful == 0 && helpful == 1 && action > helpful) << walked.join(QStringLiteral(", ")).toStdString();

    pressOnKeyboard(window, Qt::Key_Return);
    ASSERT_NE(currentLog(), nullptr);
    ASSERT_FALSE(currentLog()->isCollapsed());
    ASSERT_EQ(row(replyId)->findChildren<AiFileDiffBlockWidget *>().size(), 1);
    const auto cardHeader = [&]() -> QWidget * {
        QWidget *reply = row(replyId);
        auto *card = reply ? reply->findChild<AiFileDiffBlockWidget *>() : nullptr;
        return card ? card->header() : nullptr;
    };
    for (int step = 0; step < 12 && QApplication::focusWidget() != cardHeader(); ++step) {
        pumpUntil([&] { return cardHeader() && cardHeader()->isVisible(); }, 200);
        pressOnKeyboard(window, Qt::Key_Tab);
        ASSERT_TRUE(list->isAncestorOf(QApplication::focusWidget())) << focusName();
    }
    ASSERT_NE(cardHeader(), nullptr);
    ASSERT_EQ(QApplication::focusWidget(), cardHeader()) << focusName();
    EXPECT_TRUE(OrvaneFocusRing::isShownOn(cardHeader()));

    pressOnKeyboard(window, Qt::Key_Return);
    EditorDiffReviewWidget *bar = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        for (auto *shown : road->navigator()->currentPage()->findChildren<EditorDiffReviewWidget *>()) {
            if (shown->isShowingReview())
                bar = shown;
        }
        return bar && bar->acceptChip()->isEnabled();
    }));
    // The opened file holds the keyboard, where Tab indents; Ctrl+Tab leaves
    // the code for the review bar over it, Tab goes on to "Accept all",
    // which takes Return as a button does.
    ASSERT_TRUE(pumpUntil([&] { return bar->parentWidget()->isAncestorOf(QApplication::focusWidget()); }))
        << focusName();
    pressOnKeyboard(window, Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), bar->rejectChip()) << focusName();
    pressOnKeyboard(window, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), bar->acceptChip()) << focusName();
    EXPECT_TRUE(OrvaneFocusRing::isShownOn(bar->acceptChip()));
    pressOnKeyboard(window, Qt::Key_Return);
    EXPECT_TRUE(pumpUntil([&] { return !session.hasPendingAiDiffReview(path); }));
    EXPECT_EQ(readWorkspaceFile(project->uid, path), after);
}

// Opening a project, what the user types goes to the composer: the
// prompt field holds the keyboard once the chat shows.
TEST_F(ReplyRoadTest, OpeningAProjectGivesTheKeyboardToTheComposer)
{
    const QByteArray script = quickDemoScript(QStringLiteral("login_screen_turn.jsonl"));
    ASSERT_NO_FATAL_FAILURE(openProject(script));
    QPlainTextEdit *field = panel->findChild<AiAssistantComposerBarWidget *>()->textField()->editor();
    ASSERT_TRUE(pumpUntil([&] { return panel->composerVisible() && QApplication::focusWidget() == field; }))
        << focusName();
    panel->window()->activateWindow();
    typeOnKeyboard(panel->window()->windowHandle(), QStringLiteral("Hi"));
    EXPECT_EQ(field->toPlainText(), QStringLiteral("Hi"));
}
