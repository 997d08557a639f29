#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_edited_files.h"
#include "app/ai/controller/ai_assistant_project_files.h"
#include "app/ai/runner/ai_assistant_cursor_stream.h"
#include "app/ai/runner/ai_assistant_turn_files.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/workspace/cloud_workspace_file_cache.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/fake_cloud_file_routes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace orvane;
using namespace orvane::test;

namespace {

// Chat A's turn works in project P's cloud workspace; chat B is on screen.
class CloudEditsTest : public AssistantFixture {
public:
    CloudEditsTest()
    {
        assistant().core().ensureTurnSession(QStringLiteral("B"));
        selectChat(assistant(), QStringLiteral("B"));
        turn = assistant().core().ensureTurnSession(QStringLiteral("A"));
        turn->pinProjectId(kProjectId);
        turn->pinProjectRoot(CloudWorkspaceHelper::virtualRoot(kProjectId));
        routes.putText(QStringLiteral("src/a.ts"), QStringLiteral("agent a"));
        routes.putText(QStringLiteral("src/b.ts"), QStringLiteral("agent b"));
        routes.putBytes(QStringLiteral("img/logo.png"), QByteArray("\x89PNG\x00\x01", 6));
    }

    AiAssistantCursorStream &runner() { return dynamic_cast<AiAssistantCursorStream &>(assistant().turnRunner()); }
    AiAssistantProjectFiles &files() { return assistant().projectFiles(); }
    AiAssistantEditedFiles &edited() { return assistant().editedFiles(); }

    void pull(const QStringList &paths, bool flush)
    {
        AiAssistantTurnFiles &files = runner().turnFiles();
        auto out = observe(assistant().core()._runWithTurn<void>(
            QStringLiteral("A"),
            [&files, paths, flush](TurnScope scope) { return files.pullCloudEditIntoWorkspace(scope, paths, flush); }));
        drain(out, 1000);
        ASSERT_FALSE(out->error) << failureOf(out).toStdString();
    }

    // One tool call of chat A's agent that edits `path`.
    void edit(const QString &callId, const QString &path, const QString &status)
    {
        CursorStreamEvent event = CursorStreamEvent::make(CursorStreamEventKind::message);
        event.messageType = QStringLiteral("tool_call");
        event.toolName = QStringLiteral("edit");
        event.toolCallId = callId;
        event.toolStatus = status;
        Json args = Json::object();
        args["path"] = path.toStdString();
        event.toolArgs = args;
        AiAssistantCursorStream &stream = runner();
        assistant().core()._runWithTurnSync(QStringLiteral("A"),
                                            [&](const TurnScope &scope) { stream._trackCursorToolCall(scope, event); });
        settleWrites();
    }

    // Chat A's end-of-turn work on the files: the Ask-mode undo, then the pull.
    void endTurn()
    {
        AiAssistantCursorStream &stream = runner();
        auto out = observe(assistant().core()._runWithTurn<void>(
            QStringLiteral("A"), [&stream](TurnScope scope) { return stream._syncWorkspaceAfterCursorTurn(scope); }));
        drain(out, 1000);
        ASSERT_FALSE(out->error) << failureOf(out).toStdString();
    }

    static void writeFile(const QString &path, const QString &text)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
    static QString readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
    }

    FakeCloudFileRoutes routes;
    std::shared_ptr<TurnSession> turn;
};

} // namespace

TEST_F(CloudEditsTest, PathsThatLeaveTheProjectReachNoPull)
{
    pull({QStringLiteral("../x"), QStringLiteral("/etc/passwd"), QStringLiteral("src/../../y"),
          QStringLiteral("cloud://P/src/a.ts")},
         true);
    EXPECT_EQ(routes.reads, QStringList{QStringLiteral("src/a.ts")});
    EXPECT_EQ(files().fileContentOverlay().value(QStringLiteral("src/a.ts")), QStringLiteral("agent a"));
    EXPECT_TRUE(files().pendingCloudPullPaths().isEmpty());
    for (const char *refused : {"../x", "/etc/passwd", "src/../../y"})
        EXPECT_EQ(logs.count(QStringLiteral("ControllerAiAssistant: refused agent file path outside the project: ")
                             + QString::fromLatin1(refused)),
                  1)
            << refused;
}

TEST_F(CloudEditsTest, WithoutACloudProjectNothingIsPulledOrQueued)
{
    turn->pinProjectRoot(QStringLiteral("/home/user/projects/p"));
    turn->pinProjectId(std::nullopt);
    pull({QStringLiteral("src/a.ts")}, true);
    EXPECT_TRUE(routes.reads.isEmpty());
    EXPECT_TRUE(files().pendingCloudPullPaths().isEmpty());
}

TEST_F(CloudEditsTest, MidTurnTheEditorsFileIsPulledAtOnceAtMostOnceASecondAndTheRestWaitsForTheEnd)
{
    turn->setStreaming(true);
    world.ide.activePath = QStringLiteral("src/a.ts");
    pull({QStringLiteral("src/b.ts"), QStringLiteral("src/a.ts")}, false);
    EXPECT_EQ(routes.reads, QStringList{QStringLiteral("src/a.ts")});
    // The editor's file stays pending for the turn's end as well.
    EXPECT_EQ(files().pendingCloudPullPaths(), QStringList({QStringLiteral("src/b.ts"), QStringLiteral("src/a.ts")}));
    EXPECT_EQ(world.ide.cleanCopies.value(QStringLiteral("src/a.ts")), QStringLiteral("agent a"));
    EXPECT_EQ(assistant().contentForPath(QStringLiteral("src/a.ts")), QStringLiteral("agent a"));
    // The edit's own notice tells the editor; a mid-turn pull does not.
    EXPECT_TRUE(world.ide.localWrites.isEmpty());

    clock.advance(999);
    pull({QStringLiteral("src/a.ts")}, false);
    EXPECT_EQ(routes.reads.size(), 1);
    clock.advance(1);
    pull({QStringLiteral("src/a.ts")}, false);
    EXPECT_EQ(routes.reads.size(), 2);
    EXPECT_EQ(files().pendingCloudPullPaths(), QStringList({QStringLiteral("src/b.ts"), QStringLiteral("src/a.ts")}));

    // The turn's end pulls everything pending, with its own paths, in one go
    // and tells the open editors.
    turn->setStreaming(false);
    world.ide.openPaths = {QStringLiteral("src/b.ts"), QStringLiteral("img/logo.png")};
    pull({QStringLiteral("img/logo.png")}, true);
    EXPECT_EQ(routes.reads.mid(2), QStringList({QStringLiteral("src/b.ts"), QStringLiteral("src/a.ts"),
                                                QStringLiteral("img/logo.png")}));
    EXPECT_TRUE(files().pendingCloudPullPaths().isEmpty());
    EXPECT_EQ(files().fileContentOverlay().value(QStringLiteral("src/b.ts")), QStringLiteral("agent b"));
    EXPECT_EQ(world.ide.cleanCopies.value(QStringLiteral("src/b.ts")), QStringLiteral("agent b"));
    EXPECT_EQ(world.ide.localWrites, QStringList({QStringLiteral("src/b.ts"), QStringLiteral("src/a.ts")}));
    // A binary reaches only the cache.
    EXPECT_TRUE(CloudWorkspaceFileCache::bytes(QStringLiteral("img/logo.png")));
    EXPECT_FALSE(files().fileContentOverlay().contains(QStringLiteral("img/logo.png")));
    EXPECT_FALSE(world.ide.cleanCopies.contains(QStringLiteral("img/logo.png")));
}

TEST_F(CloudEditsTest, FilesThePullCouldNotReadWaitForTheNextPullInTheirOrder)
{
    routes.failingReads = {QStringLiteral("src/a.ts"), QStringLiteral("src/b.ts")};
    pull({QStringLiteral("src/b.ts"), QStringLiteral("img/logo.png"), QStringLiteral("src/a.ts")}, true);
    EXPECT_EQ(files().pendingCloudPullPaths(), QStringList({QStringLiteral("src/b.ts"), QStringLiteral("src/a.ts")}));
    EXPECT_FALSE(files().fileContentOverlay().contains(QStringLiteral("src/b.ts")));

    routes.failingReads.clear();
    pull({QStringLiteral("img/logo.png")}, true);
    EXPECT_TRUE(files().pendingCloudPullPaths().isEmpty());
    EXPECT_EQ(files().fileContentOverlay().value(QStringLiteral("src/b.ts")), QStringLiteral("agent b"));
    EXPECT_EQ(files().fileContentOverlay().value(QStringLiteral("src/a.ts")), QStringLiteral("agent a"));
}

TEST_F(CloudEditsTest, FinishedEditCallsBecomeTheTurnsLastTouchesAndArePulledAtOnceRunningOnesOnlyListed)
{
    const auto touched = [this] {
        QStringList paths;
        for (const AiContextLastTouch &touch : turn->lastTouches())
            paths << touch.path;
        return paths;
    };

    edit(QStringLiteral("e1"), QStringLiteral("src/b.ts"), QStringLiteral("running"));
    EXPECT_EQ(assistant().editedFilePathsForChat(QStringLiteral("A")), QStringList{QStringLiteral("src/b.ts")});
    EXPECT_TRUE(turn->lastTouches().isEmpty());
    EXPECT_TRUE(routes.reads.isEmpty());

    edit(QStringLiteral("e2"), QStringLiteral("src/a.ts"), QStringLiteral("completed"));
    edit(QStringLiteral("e1"), QStringLiteral("src/b.ts"), QStringLiteral("completed"));
    edit(QStringLiteral("e3"), QStringLiteral("src/a.ts"), QStringLiteral("completed"));
    EXPECT_EQ(touched(), QStringList({QStringLiteral("src/b.ts"), QStringLiteral("src/a.ts")}));
    EXPECT_EQ(files().fileContentOverlay().value(QStringLiteral("src/a.ts")), QStringLiteral("agent a"));
    EXPECT_EQ(routes.reads.count(QStringLiteral("src/a.ts")), 2);

    // Paths that leave the project are neither listed, touched nor pulled.
    const qsizetype reads = routes.reads.size();
    edit(QStringLiteral("e4"), QStringLiteral("../x.ts"), QStringLiteral("completed"));
    edit(QStringLiteral("e5"), QStringLiteral("/etc/passwd.ts"), QStringLiteral("completed"));
    EXPECT_EQ(assistant().editedFilePathsForChat(QStringLiteral("A")),
              QStringList({QStringLiteral("src/b.ts"), QStringLiteral("src/a.ts")}));
    EXPECT_EQ(touched(), QStringList({QStringLiteral("src/b.ts"), QStringLiteral("src/a.ts")}));
    EXPECT_EQ(routes.reads.size(), reads);
}

TEST_F(CloudEditsTest, TheTurnsEndPullsItsPathsWithEveryPendingOneInOneGoAndTellsOpenEditors)
{
    routes.putText(QStringLiteral("src/c.ts"), QStringLiteral("agent c"));
    // Left pending by another chat's turn.
    files().addPendingCloudPulls({QStringLiteral("src/c.ts")});
    edited()._conversationEditedPaths.insert(QStringLiteral("A"), {QStringLiteral("src/a.ts")});
    AiContextLastTouch touch;
    touch.path = QStringLiteral("src/b.ts");
    turn->noteLastTouch(touch);
    world.ide.openPaths = {QStringLiteral("src/a.ts")};
    const int notesBefore = world.localEditNotes;

    endTurn();
    EXPECT_EQ(routes.reads, QStringList({QStringLiteral("src/c.ts"), QStringLiteral("src/a.ts"), QStringLiteral("src/b.ts")}));
    EXPECT_TRUE(files().pendingCloudPullPaths().isEmpty());
    EXPECT_EQ(world.ide.localWrites, QStringList{QStringLiteral("src/a.ts")});
    EXPECT_EQ(world.ide.cleanCopies.value(QStringLiteral("src/c.ts")), QStringLiteral("agent c"));
    EXPECT_EQ(world.localEditNotes, notesBefore + 1);
    // Agent mode reverts nothing.
    EXPECT_EQ(assistant().editedFilePathsForChat(QStringLiteral("A")), QStringList{QStringLiteral("src/a.ts")});
    EXPECT_EQ(logs.count(QStringLiteral("Ask mode blocked 1 file change.")), 0);
}

TEST_F(CloudEditsTest, AnAgentEditOfAnOpenFileWithUnsavedTextIsAConflictAndNothingReachesTheDisk)
{
    QTemporaryDir local;
    ASSERT_TRUE(local.isValid());
    writeFile(local.filePath(QStringLiteral("src/a.ts")), QStringLiteral("saved by the user"));
    world.ide.root = local.path();
    world.ide.openPaths = {QStringLiteral("src/a.ts"), QStringLiteral("src/z.ts")};
    world.ide.activePath = QStringLiteral("src/a.ts");
    world.ide.edits.insert(QStringLiteral("src/a.ts"), QStringLiteral("typed, not saved"));
    turn->setStreaming(true);

    edit(QStringLiteral("e1"), QStringLiteral("src/a.ts"), QStringLiteral("completed"));
    edit(QStringLiteral("e2"), QStringLiteral("src/b.ts"), QStringLiteral("completed"));
    EXPECT_EQ(world.ide.agentWrites, QStringList({QStringLiteral("src/a.ts"), QStringLiteral("src/b.ts")}));
    EXPECT_EQ(world.ide.agentConflicts, QStringList{QStringLiteral("src/a.ts")});

    turn->setStreaming(false);
    endTurn();
    EXPECT_TRUE(files().pendingCloudPullPaths().isEmpty());
    EXPECT_EQ(world.ide.cleanCopies.value(QStringLiteral("src/a.ts")), QStringLiteral("agent a"));
    EXPECT_EQ(world.ide.edits.value(QStringLiteral("src/a.ts")), QStringLiteral("typed, not saved"));
    EXPECT_EQ(readFile(local.filePath(QStringLiteral("src/a.ts"))), QStringLiteral("saved by the user"));
    EXPECT_FALSE(QFile::exists(local.filePath(QStringLiteral("src/b.ts"))));
}

// A local project in Ask mode: what the agent wrote goes back to its before
// text (or away when it had none) and no longer counts as edited; a path out
// of the project, also through a link, is never written.
TEST_F(CloudEditsTest, AskModeRestoresAndUnlistsWhatTheAgentWroteOtherModesRevertNothing)
{
    for (const AiAgentMode mode : {AiAgentMode::ask, AiAgentMode::agent, AiAgentMode::plan, AiAgentMode::debug}) {
        SCOPED_TRACE(AiAgentModeX::id(mode).toStdString());
        QTemporaryDir area;
        ASSERT_TRUE(area.isValid());
        const QString root = area.filePath(QStringLiteral("project"));
        writeFile(root + QStringLiteral("/lib/a.dart"), QStringLiteral("agent a"));
        writeFile(root + QStringLiteral("/lib/new.dart"), QStringLiteral("agent new"));
        writeFile(area.filePath(QStringLiteral("secret.dart")), QStringLiteral("outside"));
        writeFile(area.filePath(QStringLiteral("x")), QStringLiteral("outside x"));
        ASSERT_TRUE(QFile::link(area.filePath(QStringLiteral("secret.dart")), root + QStringLiteral("/lib/link.dart")));
        world.ide.root = root;
        world.ide.localDisk = true;
        turn->pinProjectRoot(root);
        turn->pinProjectId(std::nullopt);
        turn->routeAgentMode(mode);
        turn->markFilesApplied({QStringLiteral("lib/a.dart"), QStringLiteral("lib/new.dart"),
                                QStringLiteral("lib/link.dart"), QStringLiteral("../x")});
        turn->resetStreamBaselines({{QStringLiteral("lib/a.dart"), QStringLiteral("before a")},
                                     {QStringLiteral("lib/link.dart"), QStringLiteral("before link")},
                                     {QStringLiteral("../x"), QStringLiteral("before x")}});
        edited()._conversationEditedPaths.insert(QStringLiteral("A"),
                                                {QStringLiteral("lib/a.dart"), QStringLiteral("lib/new.dart")});
        AiContextLastTouch touch;
        touch.path = QStringLiteral("lib/a.dart");
        turn->forgetLastTouches();
        turn->noteLastTouch(touch);
        logs.clear();

        endTurn();
        const bool ask = mode == AiAgentMode::ask;
        EXPECT_EQ(readFile(root + QStringLiteral("/lib/a.dart")), ask ? QStringLiteral("before a") : QStringLiteral("agent a"));
        EXPECT_EQ(QFile::exists(root + QStringLiteral("/lib/new.dart")), !ask);
        EXPECT_EQ(readFile(area.filePath(QStringLiteral("secret.dart"))), QStringLiteral("outside"));
        EXPECT_EQ(readFile(area.filePath(QStringLiteral("x"))), QStringLiteral("outside x"));
        EXPECT_EQ(assistant().editedFilePathsForChat(QStringLiteral("A")).isEmpty(), ask);
        EXPECT_EQ(turn->lastTouches().isEmpty(), ask);
        EXPECT_EQ(turn->record().streamAppliedFilePaths.isEmpty(), ask);
        EXPECT_EQ(logs.count(QStringLiteral("Ask mode blocked 2 file changes.")), ask ? 1 : 0);
        EXPECT_TRUE(routes.reads.isEmpty());
    }
}

// The turn's end removes the skill files the agent leaked into a local
// project folder and forgets the turn's touches of them, so that neither
// the end's pull nor the next turn's context brings them back. A folder
// without leaks keeps every touch, and so does a cloud root, which holds no
// files on this machine.
TEST_F(CloudEditsTest, TheTurnsEndForgetsTouchesOfTheSkillFilesItRemovedFromALocalFolder)
{
    const QString managed = QStringLiteral("# Managed by Orvane Vivodur \u2014 do not edit by hand\n\nRules.\n");
    routes.putText(QStringLiteral("lib/main.dart"), QStringLiteral("void main() {}\n"));
    const struct {
        const char *name;
        bool local;
        bool leaked;
        QStringList kept;
    } cases[] = {
        {"a leak in a local folder", true, true, {QStringLiteral("lib/main.dart")}},
        {"a local folder without leaks", true, false, {QStringLiteral("Agents.md"), QStringLiteral("lib/main.dart")}},
        {"a cloud root", false, true, {QStringLiteral("Agents.md"), QStringLiteral("lib/main.dart")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir area;
        ASSERT_TRUE(area.isValid());
        writeFile(area.filePath(QStringLiteral("AGENTS.md")),
                  c.leaked ? managed : QStringLiteral("# Notes the user keeps\n"));
        writeFile(area.filePath(QStringLiteral("lib/main.dart")), QStringLiteral("void main() {}\n"));
        turn->pinProjectRoot(c.local ? area.path() : CloudWorkspaceHelper::virtualRoot(kProjectId));
        turn->forgetLastTouches();
        // The agent names the file in its own case.
        for (const char *path : {"Agents.md", "lib/main.dart"}) {
            AiContextLastTouch touch;
            touch.path = QString::fromLatin1(path);
            turn->noteLastTouch(touch);
        }
        routes.reads.clear();
        logs.clear();

        endTurn();
        QStringList kept;
        for (const AiContextLastTouch &touch : turn->lastTouches())
            kept << touch.path;
        EXPECT_EQ(kept, c.kept);
        // Only a cloud workspace's files are pulled.
        EXPECT_EQ(routes.reads, c.local ? QStringList() : c.kept);
        const bool scrubbed = c.local && c.leaked;
        EXPECT_EQ(QFile::exists(area.filePath(QStringLiteral("AGENTS.md"))), !scrubbed);
        EXPECT_EQ(logs.count(QStringLiteral("ControllerAiAssistant: scrubbed Orvane skill leaks: AGENTS.md")),
                  scrubbed ? 1 : 0);
    }
}

TEST_F(CloudEditsTest, AnAskTurnsUndoStandsWhenTheFilesCannotBeReadAgainAfterIt)
{
    QTemporaryDir area;
    ASSERT_TRUE(area.isValid());
    const QString root = area.filePath(QStringLiteral("project"));
    writeFile(root + QStringLiteral("/lib/a.dart"), QStringLiteral("agent a"));
    world.ide.root = root;
    world.ide.localDisk = true;
    turn->pinProjectRoot(root);
    turn->pinProjectId(std::nullopt);
    turn->routeAgentMode(AiAgentMode::ask);
    turn->markFilesApplied({QStringLiteral("lib/a.dart")});
    turn->resetStreamBaselines({{QStringLiteral("lib/a.dart"), QStringLiteral("before a")}});
    world.ide.diskRevisionFailure = QStringLiteral("disk_revision_unreadable");
    logs.clear();

    endTurn();
    world.ide.diskRevisionFailure.reset();

    EXPECT_EQ(readFile(root + QStringLiteral("/lib/a.dart")), QStringLiteral("before a"));
    EXPECT_TRUE(turn->record().streamAppliedFilePaths.isEmpty());
    EXPECT_EQ(logs.count(QStringLiteral("ControllerAiAssistant._revertAskModeUnauthorizedWrites reload: "
                                        "disk_revision_unreadable")),
              1);
    EXPECT_EQ(logs.count(QStringLiteral("Ask mode blocked 1 file change.")), 1);
}
