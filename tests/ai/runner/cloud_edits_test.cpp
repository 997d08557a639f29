#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_tools_send.h"
#include "app/ai/runner/ai_assistant_cursor_stream.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/workspace/cloud_workspace_file_cache.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/fake_cloud_file_routes.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Chat A's turn works in project P's cloud workspace; chat B is on screen.
class CloudEditsTest : public AssistantFixture {
public:
    CloudEditsTest()
    {
        assistant().core()._ensureTurn(QStringLiteral("B"));
        selectChat(assistant(), QStringLiteral("B"));
        turn = assistant().core()._ensureTurn(QStringLiteral("A"));
        turn->projectId = kProjectId;
        turn->projectRoot = CloudWorkspaceHelper::virtualRoot(kProjectId);
        routes.putText(QStringLiteral("src/a.ts"), QStringLiteral("agent a"));
        routes.putText(QStringLiteral("src/b.ts"), QStringLiteral("agent b"));
        routes.putBytes(QStringLiteral("img/logo.png"), QByteArray("\x89PNG\x00\x01", 6));
    }

    AiAssistantCursorStream &runner() { return dynamic_cast<AiAssistantCursorStream &>(assistant().turnRunner()); }
    AiAssistantToolsSend &files() { return assistant().toolsSend(); }

    void pull(const QStringList &paths, bool flush)
    {
        AiAssistantCursorStream &stream = runner();
        auto out = observe(assistant().core()._runWithTurn<void>(
            QStringLiteral("A"),
            [&stream, paths, flush](TurnScope scope) { return stream._pullCloudEditIntoWorkspace(scope, paths, flush); }));
        drain(out, 1000);
        ASSERT_FALSE(out->error) << failureOf(out).toStdString();
    }

    FakeCloudFileRoutes routes;
    std::shared_ptr<AiActiveTurnSession> turn;
};

} // namespace

TEST_F(CloudEditsTest, PathsThatLeaveTheProjectReachNoPull)
{
    pull({QStringLiteral("../x"), QStringLiteral("/etc/passwd"), QStringLiteral("src/../../y"),
          QStringLiteral("cloud://P/src/a.ts")},
         true);
    EXPECT_EQ(routes.reads, QStringList{QStringLiteral("src/a.ts")});
    EXPECT_EQ(files()._fileContentOverlay.value(QStringLiteral("src/a.ts")), QStringLiteral("agent a"));
    EXPECT_TRUE(files()._cloudPullPaths.isEmpty());
    for (const char *refused : {"../x", "/etc/passwd", "src/../../y"})
        EXPECT_EQ(logs.count(QStringLiteral("ControllerAiAssistant: refused agent file path outside the project: ")
                             + QString::fromLatin1(refused)),
                  1)
            << refused;
}

TEST_F(CloudEditsTest, MidTurnTheEditorsFileIsPulledAtOnceAtMostOnceASecondAndTheRestWaitsForTheEnd)
{
    turn->isStreaming = true;
    world.ide.activePath = QStringLiteral("src/a.ts");
    pull({QStringLiteral("src/a.ts"), QStringLiteral("src/b.ts")}, false);
    EXPECT_EQ(routes.reads, QStringList{QStringLiteral("src/a.ts")});
    EXPECT_EQ(files()._cloudPullPaths, QSet<QString>{QStringLiteral("src/b.ts")});

    clock.advance(999);
    pull({QStringLiteral("src/a.ts")}, false);
    EXPECT_EQ(routes.reads.size(), 1);
    EXPECT_EQ(files()._cloudPullPaths, QSet<QString>({QStringLiteral("src/a.ts"), QStringLiteral("src/b.ts")}));

    // The turn's end pulls everything pending, with its own paths, in one go.
    turn->isStreaming = false;
    pull({QStringLiteral("img/logo.png")}, true);
    EXPECT_EQ(routes.reads.size(), 4);
    EXPECT_TRUE(files()._cloudPullPaths.isEmpty());
    EXPECT_EQ(files()._fileContentOverlay.value(QStringLiteral("src/b.ts")), QStringLiteral("agent b"));
    // A binary reaches only the cache.
    EXPECT_TRUE(CloudWorkspaceFileCache::bytes(QStringLiteral("img/logo.png")));
    EXPECT_FALSE(files()._fileContentOverlay.contains(QStringLiteral("img/logo.png")));
}

TEST_F(CloudEditsTest, AFileThePullCouldNotReadWaitsForTheNextPull)
{
    routes.failingReads = {QStringLiteral("src/b.ts")};
    pull({QStringLiteral("src/a.ts"), QStringLiteral("src/b.ts")}, true);
    EXPECT_EQ(files()._cloudPullPaths, QSet<QString>{QStringLiteral("src/b.ts")});
    EXPECT_FALSE(files()._fileContentOverlay.contains(QStringLiteral("src/b.ts")));

    routes.failingReads.clear();
    pull({}, true);
    EXPECT_TRUE(files()._cloudPullPaths.isEmpty());
    EXPECT_EQ(files()._fileContentOverlay.value(QStringLiteral("src/b.ts")), QStringLiteral("agent b"));
}

TEST_F(CloudEditsTest, FinishedEditCallsBecomeTheTurnsLastTouchesAndArePulledAtOnceRunningOnesOnlyListed)
{
    const auto edit = [this](const QString &callId, const QString &path, const QString &status) {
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
    };
    const auto touched = [this] {
        QStringList paths;
        for (const AiContextLastTouch &touch : turn->lastTouches)
            paths << touch.path;
        return paths;
    };

    edit(QStringLiteral("e1"), QStringLiteral("src/b.ts"), QStringLiteral("running"));
    EXPECT_EQ(assistant().editedFilePathsForChat(QStringLiteral("A")), QStringList{QStringLiteral("src/b.ts")});
    EXPECT_TRUE(turn->lastTouches.isEmpty());
    EXPECT_TRUE(routes.reads.isEmpty());

    edit(QStringLiteral("e2"), QStringLiteral("src/a.ts"), QStringLiteral("completed"));
    edit(QStringLiteral("e1"), QStringLiteral("src/b.ts"), QStringLiteral("completed"));
    edit(QStringLiteral("e3"), QStringLiteral("src/a.ts"), QStringLiteral("completed"));
    EXPECT_EQ(touched(), QStringList({QStringLiteral("src/b.ts"), QStringLiteral("src/a.ts")}));
    EXPECT_EQ(files()._fileContentOverlay.value(QStringLiteral("src/a.ts")), QStringLiteral("agent a"));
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
