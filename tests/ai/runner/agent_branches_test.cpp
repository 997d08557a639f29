/*
 * Drives the agent-branch code with scripted workspace replies and a clock the tests advance by
 * hand, then reads three records: the calls made on the editor, the requests sent and the static
 * branch session. A result or listing updates the session, and when that moves the checkout of the
 * chat on screen, the open files are loaded again after a wait. Reloads wait on the clock, so a
 * task started with observe() has to be settled before its effects are checked. The session
 * outlives a single test, which is why the fixture resets it at both ends.
 */
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/runner/ai_assistant_agent_branch.h"
#include "app/ai/runner/ai_assistant_cursor_stream.h"
#include "app/workspace/agent_branch_session.h"
#include "app/workspace/embedded_workspace_transport.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/fake_cloud_file_routes.h"
#include "tests/fixtures/task_runner.h"

#include <algorithm>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kBranchChat = QStringLiteral("A");
const QString kOtherBranchChat = QStringLiteral("B");

// The body is taken by value so that the coroutine keeps its own copy, whatever happens to the
// caller's.
QCoro::Task<WorkspaceTransportReply> branchAnswer(int status, QByteArray body)
{
    co_return WorkspaceTransportReply{status, body, "application/json"};
}

// Chats A and B of project P, A on screen, two files open in the editor. The
// embedded workspace answers the branch routes as each test scripts them.
class AgentBranchesTest : public AssistantFixture {
public:
    AgentBranchesTest()
    {
        // The session and the id of the last reloaded chat are static. Values left by an earlier
        // test could make a reload look as if it had been done already.
        AgentBranchSession::reset();
        AiAssistantAgentBranch::lastEditorReloadChatId.clear();
        unsetGateway();
        world.openProjectId = kProjectId;
        assistant().chat()._projectId = kProjectId;
        assistant().chat()._chats = {projectChat(kBranchChat), projectChat(kOtherBranchChat)};
        selectChat(assistant(), kBranchChat);
        world.ide.openPaths = {QStringLiteral("lib/a.dart"), QStringLiteral("lib/b.dart")};
    }
    ~AgentBranchesTest() override { AgentBranchSession::reset(); }

    AiAssistantAgentBranch &branches()
    {
        // The cast is to a reference, so a runner of another type throws std::bad_cast here
        // instead of handing on a null pointer.
        return dynamic_cast<AiAssistantCursorStream &>(assistant().turnRunner()).branches();
    }

    // Notes each request as method and path, such as "POST /v1/agent-branch/finish", before it
    // answers. The handler holds the fixture's address and its own copies of status and body, so
    // it can answer repeatedly.
    void answerRoute(const QString &method, const QString &path, int status, const QByteArray &body)
    {
        client.embeddedWorkspace().registerRoute(method, path, [this, status, body](const WorkspaceTransportRequest &r) {
            sent << r.method + QLatin1Char(' ') + r.pathWithQuery;
            return branchAnswer(status, body);
        });
    }

    // The reload ran to its end on the clock.
    template<typename T>
    void settle(const std::shared_ptr<Observed<T>> &out)
    {
        drain(out, 1000);
    }

    QStringList ideCalls() const { return world.ide.calls; }

    QStringList sent;
};

// The trace of one complete reload, in order: the read cache is dropped first, or the files could
// come from the old checkout, and then each open file is reloaded and followed by a tree change.
// The first three entries are the part up to the first file.
const QStringList kFullReload = {QStringLiteral("invalidateDiskReadCache"), QStringLiteral("reload lib/a.dart"),
                                 QStringLiteral("treeChanged"), QStringLiteral("reload lib/b.dart"),
                                 QStringLiteral("treeChanged")};

} // namespace

TEST_F(AgentBranchesTest, AReloadRunsOncePerGenerationAndChatAndAChatSwitchInItsWaitAbandonsIt)
{
    auto first = observe(branches().reloadEditorForAgentBranch(QString()));
    EXPECT_FALSE(first->done) << "it waits 48 ms first";
    settle(first);
    EXPECT_EQ(ideCalls(), kFullReload);
    // The recorded calls are not cleared in between, so an unchanged list proves that the second
    // reload added nothing.
    settle(observe(branches().reloadEditorForAgentBranch(QString())));
    EXPECT_EQ(ideCalls(), kFullReload) << "this checkout was loaded already";

    // A new generation, and a switch to chat B while the reload waits.
    world.ide.calls.clear();
    // Recording a status starts a new generation. Without it the next reload would be skipped as
    // already done, and the empty list at the end would prove nothing about the switch.
    AgentBranchSession::setStatus(kBranchChat, QString(), QStringLiteral("open"));
    auto switched = observe(branches().reloadEditorForAgentBranch(QString()));
    // One millisecond short of the 48 ms wait, so the reload is still pending when the chat
    // changes.
    clock.advance(47);
    selectChat(assistant(), kOtherBranchChat);
    settle(switched);
    EXPECT_TRUE(ideCalls().isEmpty()) << ideCalls().join(QLatin1Char(';')).toStdString();
}

TEST_F(AgentBranchesTest, BusyAgentWorkOrAPreviewBuildPacesTheReload)
{
    world.ide.previewBuildStarting = true;
    auto reload = observe(branches().reloadEditorForAgentBranch(QString()));
    // A starting preview build stretches the first wait from 48 to 220 ms: nothing may happen at
    // 219, and the next millisecond lets the reload begin.
    clock.advance(219);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ideCalls().isEmpty());
    clock.advance(1);
    ASSERT_TRUE(pumpUntil([&] { return !ideCalls().isEmpty(); }));
    // The first file goes at once; the rest wait for the preview build.
    EXPECT_EQ(ideCalls(), kFullReload.mid(0, 3));
    // Another 1000 ms pass with the build still starting. The second file must go on waiting,
    // however long that takes.
    clock.advance(250 * 4);
    QCoreApplication::processEvents();
    EXPECT_EQ(ideCalls(), kFullReload.mid(0, 3));
    world.ide.previewBuildStarting = false;
    settle(reload);
    EXPECT_EQ(ideCalls(), kFullReload);
}

TEST_F(AgentBranchesTest, ResultsRecordTheStatusAndReloadOnlyForABranchThatWasThere)
{
    // "missing" for a branch nobody tracked changes nothing on screen.
    settle(observe(branches()._applyAgentBranchResult(kBranchChat, kProjectId, QStringLiteral("missing"))));
    EXPECT_TRUE(ideCalls().isEmpty());

    // The same "missing" result as above, this time for a tracked branch. The branch is dropped
    // and the editor reloads, since its files may have come from that branch.
    AgentBranchSession::markOpen(kBranchChat, kProjectId);
    settle(observe(branches()._applyAgentBranchResult(kBranchChat, kProjectId, QStringLiteral("missing"))));
    EXPECT_FALSE(AgentBranchSession::isTracked(kBranchChat, kProjectId));
    EXPECT_TRUE(ideCalls().contains(QStringLiteral("reload lib/a.dart")));

    // A finish still pending after its force counts as merged.
    world.ide.calls.clear();
    AgentBranchSession::markOpen(kOtherBranchChat, kProjectId);
    answerRoute(QStringLiteral("POST"), QStringLiteral("/v1/agent-branch/finish"), 200, R"({"status":"pending"})");
    // The id comes with blanks around it and must be trimmed to "B", or the tracked branch would
    // not be found and removed.
    settle(observe(branches()._finishAgentBranch(QStringLiteral(" B "), kProjectId)));
    // Exactly one request: a pending answer is not asked about again.
    EXPECT_EQ(sent, QStringList{QStringLiteral("POST /v1/agent-branch/finish")});
    EXPECT_FALSE(AgentBranchSession::isTracked(kOtherBranchChat, kProjectId));
    // Blank ids ask nothing.
    settle(observe(branches()._finishAgentBranch(QStringLiteral(" "), kProjectId)));
    EXPECT_EQ(sent.size(), 1);
}

TEST_F(AgentBranchesTest, ADiscardWithoutStatusCountsAsDiscardedAndFailuresAreOnlyLogged)
{
    AgentBranchSession::markOpen(kBranchChat, kProjectId);
    answerRoute(QStringLiteral("POST"), QStringLiteral("/v1/agent-branch/discard"), 200, "{}");
    settle(observe(branches().discardAgentBranch(kBranchChat, kProjectId)));
    EXPECT_FALSE(AgentBranchSession::isTracked(kBranchChat, kProjectId));
    // A discarded branch leaves no status behind at all, rather than one that says it was
    // discarded.
    EXPECT_EQ(AgentBranchSession::status(kBranchChat, kProjectId), std::nullopt);

    AgentBranchSession::markOpen(kOtherBranchChat, kProjectId);
    answerRoute(QStringLiteral("POST"), QStringLiteral("/v1/agent-branch/discard"), 400, R"({"error":"bad_request"})");
    auto failed = observe(branches().discardAgentBranch(kOtherBranchChat, kProjectId));
    settle(failed);
    // The task ends normally although the route answered 400, so a caller that awaits it needs no
    // handling of its own.
    EXPECT_FALSE(failed->error);
    EXPECT_TRUE(logs.contains(QStringLiteral("ControllerAiAssistant._discardAgentBranch: ")));
    // A failed discard leaves the branch open, so the session still knows of it.
    EXPECT_EQ(AgentBranchSession::status(kOtherBranchChat, kProjectId), QStringLiteral("open"));
}

TEST_F(AgentBranchesTest, AListedBranchOfTheSelectedChatChangesTheCheckoutAndReloads)
{
    // Lists the selected chat A and a chat Z that the fixture does not have. Z must be tracked all
    // the same, while the checkout goes to A.
    answerRoute(QStringLiteral("GET"), QStringLiteral("/v1/agent-branches"), 200,
                R"({"chats":[{"chatId":"A"},{"chatId":"Z"}]})");
    settle(observe(branches().refreshAgentBranches(kBranchChat, kProjectId)));
    EXPECT_EQ(AgentBranchSession::checkoutChatId(kProjectId), kBranchChat);
    EXPECT_TRUE(AgentBranchSession::isTracked(QStringLiteral("Z"), kProjectId));
    EXPECT_TRUE(ideCalls().contains(QStringLiteral("invalidateDiskReadCache")));

    // An opened branch of the chat on screen reloads too; another chat's does not.
    world.ide.calls.clear();
    branches().noteAgentBranchOpened(kOtherBranchChat, kProjectId);
    AssistantFixture::pumpFrames();
    // Well past the 48 ms that a reload waits, so one wrongly started for chat B would have shown
    // up by now.
    clock.advance(100);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ideCalls().isEmpty());
    EXPECT_EQ(AgentBranchSession::status(kOtherBranchChat, kProjectId), QStringLiteral("open"));
}

TEST_F(AgentBranchesTest, SelectingChatsListsTheBranchesOnceAndReloadsTheEditorWhenTheCheckoutMoves)
{
    // As at the start of the program: nothing listed, nothing followed.
    AgentBranchSession::reset();
    // Only B has a branch, so moving to B and back to A changes the checkout both times.
    answerRoute(QStringLiteral("GET"), QStringLiteral("/v1/agent-branches"), 200, R"({"chats":[{"chatId":"B"}]})");
    // The open files are read again from the project's machine.
    FakeCloudFileRoutes files;
    files.putText(QStringLiteral("lib/a.dart"), QStringLiteral("a"));
    files.putText(QStringLiteral("lib/b.dart"), QStringLiteral("b"));
    // Matches on the start of the line because the recorded path includes the query.
    const auto listings = [this] {
        return std::count_if(sent.cbegin(), sent.cend(), [](const QString &line) {
            return line.startsWith(QStringLiteral("GET /v1/agent-branches"));
        });
    };

    // B is followed before its branch is known; the listing then shows it,
    // so the editor moves onto it.
    assistant().chat().selectChat(kOtherBranchChat);
    // Waits for the exact trace, so a second reload of the same files would not match either.
    EXPECT_TRUE(driveUntil([this] { return ideCalls() == kFullReload; }, 1000)) << ideCalls().join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(AgentBranchSession::checkoutChatId(kProjectId), kOtherBranchChat);
    EXPECT_EQ(listings(), 1);
    EXPECT_EQ(files.reads, (QStringList{QStringLiteral("lib/a.dart"), QStringLiteral("lib/b.dart")}));

    // A has no branch: the editor goes back to the project's own files, and
    // the project is not listed again.
    world.ide.calls.clear();
    assistant().chat().selectChat(kBranchChat);
    EXPECT_TRUE(driveUntil([this] { return ideCalls() == kFullReload; }, 1000)) << ideCalls().join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(AgentBranchSession::checkoutChatId(kProjectId), std::nullopt);
    // The requests are not cleared between the two switches, so a count of 1 covers both.
    EXPECT_EQ(listings(), 1);
}
