// Before each turn the runner tidies the project for the agent: the
// generated app's live boot leaves the template's sign-in screen, and the
// project's design identity is written once, locked by the first request.
// After an editing run the boot is checked again.

#include "app/ai/composer/ai_live_sign_in_boot_helper.h"
#include "app/ai/composer/ai_uniqueness_dna.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_send.h"
#include "app/ai/controller/ai_open_project_infrastructure.h"
#include "app/ai/controller/ai_turn_runner.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/project/project_brand_identity_helper.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "app/workspace/controller_cursor_workspace.h"
#include "app/workspace/cloud_workspace_file_cache.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/fake_cloud_file_routes.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// liveBootRoutesToSignIn() is true for this text, in which the signed-out branch of the state
// router calls the method that pushes SignInView. The restart test relies on that when it expects
// an untouched file to still route there.
const QString kStackBootWithSignIn = QStringLiteral(
    "class InitAppHelper {\n"
    "  Future<void> _routeByAppState(AppState state) async {\n"
    "    if (state.signedOut) {\n"
    "      goToSignInView();\n"
    "      return;\n"
    "    }\n"
    "    goToHomeView();\n"
    "  }\n"
    "\n"
    "  void goToSignInView() => nav.push(SignInView());\n"
    "}\n");

// Both paths come from the production helpers. The fake routes use them as keys for a file's text
// and list them in the order of the writes.
const QString &stackInitPath() { return AiLiveSignInBootHelper::kInitAppHelperPath; }
const QString &stackIdentityPath() { return ProjectBrandIdentityHelper::relativePath; }

// Flutter app P in its cloud workspace: its init helper still boots into
// the template's sign-in screen, which the project does not have. Chat B is
// on screen while the tests run turns of other chats.
class StackInfrastructureTest : public AssistantFixture {
public:
    StackInfrastructureTest()
    {
        // The cache is shared by the whole process, so it is emptied before and after each test.
        // Otherwise a read could be answered with a file from an earlier test and not reach the
        // fake routes.
        CloudWorkspaceFileCache::clear();
        // Type, name and description go into the project's identity. The tests compute the
        // expected identity from the same three literals, so a change here must be made there too.
        world.openProjectTypeId = QStringLiteral("flutter_app");
        world.openProjectName = QStringLiteral("Leafy");
        world.openProjectDescription = QStringLiteral("A shop for plants");
        routes.putText(stackInitPath(), kStackBootWithSignIn);
        assistant().core().ensureTurnSession(QStringLiteral("B"));
        selectChat(assistant(), QStringLiteral("B"));
    }
    ~StackInfrastructureTest() override
    {
        // Background work settles before the cache is emptied, so that a late write cannot fill it
        // again for the next test.
        settleBackgroundWork();
        CloudWorkspaceFileCache::clear();
    }

    // One whole turn of the chat for the prompt; its run answers "Done.".
    std::shared_ptr<TurnSession> runTurn(const QString &chatId, const QString &prompt,
                                         AiAgentMode mode = AiAgentMode::agent)
    {
        MessageModel user = chatMessage(QStringLiteral("u-") + chatId, MessageRole::user, prompt, chatId);
        user.assistantDeliveryStatus = MessageAssistantDeliveryStatus::pending;
        // Replaces the chat's snapshot with this one pending message, so a second turn in the same
        // chat also starts from a transcript of one. replyOf() counts on that.
        AiChatMessageSnapshotCache::instance().put(chatId, {user});
        std::shared_ptr<TurnSession> turn = assistant().core().ensureTurnSession(chatId);
        // The message, project, root and mode are set on the session before the stream starts,
        // because the start call itself is handed just the chat, the content and the project id.
        turn->bindPrompt(user.uid);
        turn->pinProjectId(kProjectId);
        turn->pinProjectRoot(CloudWorkspaceHelper::virtualRoot(kProjectId));
        turn->routeAgentMode(mode);
        const QString runId = QStringLiteral("run-") + chatId;
        // The script must be in place before the run starts. Event 1 carries the reply, event 2
        // ends the run and repeats its id, so the text is put together per chat: chat C gets run-C
        // in both places.
        scriptRun(runId,
                  {R"({"seq":1,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":"Done."}]}}})",
                   QByteArray(R"({"seq":2,"event":"done","payload":{"status":"finished","runId":")") + runId.toUtf8()
                       + "\"}}"});
        auto out = observe(assistant().turnRunner().startAgentStream(chatId, {AiChatContent::user(prompt)}, {},
                                                                     kProjectId));
        // Waiting for the stream alone would be too early. The callers look at the writes and the
        // transcript right away, and the boot check comes after the run, so the chat must be idle
        // as well.
        EXPECT_TRUE(driveUntil([&] { return out->done && !assistant().core().isTurnBusy(chatId); }, 1000));
        EXPECT_FALSE(out->error) << failureOf(out).toStdString();
        return turn;
    }

    // Expects exactly the user message and one reply. A missing snapshot or any other length gives
    // "<no reply>", so a doubled reply fails the comparison just as a missing one does.
    static QString replyOf(const QString &chatId)
    {
        const QList<MessageModel> transcript =
            AiChatMessageSnapshotCache::instance().peek(chatId).value_or(QList<MessageModel>());
        return transcript.size() == 2 ? transcript.back().content : QStringLiteral("<no reply>");
    }

    FakeCloudFileRoutes routes;
};

} // namespace

TEST_F(StackInfrastructureTest, AFirstTurnUnhooksTheBootAndLocksTheIdentityASecondTurnWritesNothing)
{
    runTurn(QStringLiteral("A"), QStringLiteral("Make the header blue"));

    // The boot first, then the identity, each once.
    EXPECT_EQ(routes.writes, (QStringList{stackInitPath(), stackIdentityPath()}));
    // The expected text comes from running the helper on the original boot. Equality alone would
    // also hold if the helper returned its input unchanged, so the next check requires that the
    // sign-in route is really gone.
    EXPECT_EQ(routes.texts.value(stackInitPath()), AiLiveSignInBootHelper::unhookLiveSignInBoot(kStackBootWithSignIn));
    EXPECT_FALSE(AiLiveSignInBootHelper::liveBootRoutesToSignIn(routes.texts.value(stackInitPath())));
    const Json identity = Json::parse(routes.texts.value(stackIdentityPath()).toStdString());
    // The request is one of the inputs here, and toJson(true) is the form that is locked by it.
    // Opening a project without a prompt uses an empty request and toJson(false) instead.
    const Json expectedDna = AiUniquenessDnaHelper::forProject(QStringLiteral("flutter_app"), kProjectId,
                                                               QStringLiteral("Leafy"),
                                                               QStringLiteral("A shop for plants"),
                                                               QStringLiteral("Make the header blue"))
                                 .toJson(true);
    EXPECT_EQ(identity["identityDna"], expectedDna);
    EXPECT_EQ(identity["appTitle"], Json("Leafy"));
    EXPECT_EQ(replyOf(QStringLiteral("A")), QStringLiteral("Done."));

    // Nothing changed since: the next turn, in another chat too, writes nothing.
    runTurn(QStringLiteral("A"), QStringLiteral("Now make it red"));
    runTurn(QStringLiteral("C"), QStringLiteral("Add a footer"));
    // Still the two writes of the first turn. The later prompts differ from the first one, so this
    // also shows that a locked identity does not follow new requests.
    EXPECT_EQ(routes.writes.size(), 2);
    EXPECT_EQ(replyOf(QStringLiteral("C")), QStringLiteral("Done."));
}

TEST_F(StackInfrastructureTest, AStepThatCannotReadItsFileIsLoggedAndTheTurnGoesOn)
{
    // Each row makes one of the two files unreadable and expects the other one to be written all
    // the same: a failing init helper leaves the identity as the sole write, and the reverse. The
    // steps must not depend on each other's success.
    const struct {
        const char *name;
        QString failingPath;
        QString logLine;
        QStringList writes;
    } cases[] = {
        {"boot", stackInitPath(), QStringLiteral("ProjectWorkspaceHelper.readFile: Bad state: workspace_http_500:read failed"),
         {stackIdentityPath()}},
        {"identity", stackIdentityPath(),
         QStringLiteral("ProjectBrandIdentityHelper.readJson: Bad state: workspace_http_500:read failed"), {stackInitPath()}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cache goes together with the fake's own state. With a copy left from the previous
        // case the read would not reach the failing route, and the row would test nothing.
        CloudWorkspaceFileCache::clear();
        routes.writes.clear();
        routes.texts.clear();
        routes.putText(stackInitPath(), kStackBootWithSignIn);
        routes.failingReads = {c.failingPath};
        const QString chatId = QString::fromLatin1(c.name);
        const std::shared_ptr<TurnSession> turn = runTurn(chatId, QStringLiteral("Make the header blue"));

        // At least one line, because the number of times the file is read is not part of the rule.
        EXPECT_GE(logs.count(c.logLine), 1);
        EXPECT_EQ(routes.writes, c.writes);
        EXPECT_EQ(replyOf(chatId), QStringLiteral("Done."));
        // The failure stays in the log: the user gets the reply and sees no error in the composer.
        EXPECT_EQ(turn->record().composerError, std::nullopt);
    }
}

TEST_F(StackInfrastructureTest, ARestartSkipsThePreparationAndOnlyAnEditingTurnThatIsNoDraftChecksTheBootAfterItsRun)
{
    // With the preparation skipped, a write of the init helper can come just from the check after
    // the run, so unhooked tells whether that check acted. The wip row differs from the first in
    // its prompt alone, the ask and plan rows in their mode alone.
    const struct {
        const char *name;
        AiAgentMode mode;
        QString prompt;
        bool unhooked;
    } cases[] = {
        {"agent", AiAgentMode::agent, QStringLiteral("Make the header blue"), true},
        {"wip", AiAgentMode::agent, QStringLiteral("wip: header, leave analyzer errors"), false},
        {"ask", AiAgentMode::ask, QStringLiteral("Make the header blue"), false},
        {"plan", AiAgentMode::plan, QStringLiteral("Make the header blue"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CloudWorkspaceFileCache::clear();
        routes.writes.clear();
        routes.putText(stackInitPath(), kStackBootWithSignIn);
        // Set again for each case, because a turn uses the flag up, as the check after runTurn()
        // shows.
        assistant().send()._restartSamePrompt = true;
        // A chat of its own for each case, so that no session state is carried from one mode to
        // the next.
        const QString chatId = QStringLiteral("restart-") + QString::fromLatin1(c.name);
        runTurn(chatId, c.prompt, c.mode);

        EXPECT_FALSE(assistant().send()._restartSamePrompt);
        // No identity: the preparation did not run for the re-sent prompt.
        EXPECT_EQ(routes.writes, c.unhooked ? QStringList{stackInitPath()} : QStringList{});
        // Where the check did not act, the file still holds the seeded boot and must still route
        // to sign-in, hence the negation.
        EXPECT_EQ(AiLiveSignInBootHelper::liveBootRoutesToSignIn(routes.texts.value(stackInitPath())), !c.unhooked);
        EXPECT_EQ(replyOf(chatId), QStringLiteral("Done."));
    }
}

TEST_F(StackInfrastructureTest, OpeningTheProjectPreparesItInTheAgentsRootElseTheEditorsAndWithoutARootDoesNothing)
{
    const QString cloudRoot = CloudWorkspaceHelper::virtualRoot(kProjectId);
    // agentRoot is attached to the agent's workspace, editorRoot is the root the IDE reports. A
    // root of two spaces counts as none, so the second row falls back to the editor's. The third
    // row has neither and expects no write and no error.
    const struct {
        const char *name;
        std::optional<QString> agentRoot;
        std::optional<QString> editorRoot;
        QStringList writes;
    } cases[] = {
        {"agent root", cloudRoot, std::nullopt, {stackInitPath(), stackIdentityPath()}},
        {"blank agent root, editor root", QStringLiteral("  "), cloudRoot, {stackInitPath(), stackIdentityPath()}},
        {"no root", std::nullopt, std::nullopt, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CloudWorkspaceFileCache::clear();
        routes.writes.clear();
        routes.texts.clear();
        routes.putText(stackInitPath(), kStackBootWithSignIn);
        ControllerCursorWorkspace agentWorkspace;
        if (c.agentRoot)
            agentWorkspace.attachProject(*c.agentRoot, false);
        service.setWorkspaceStatus(&agentWorkspace);
        world.ide.root = c.editorRoot;

        AiOpenProjectInfrastructure &infrastructure = assistant().turnRunner().units().openProject;
        // The unit is called directly and no turn is started, so there is no request that could
        // shape or lock the identity.
        auto out = observe(infrastructure.ensureOrvaneStackInfrastructureForOpenProject());
        EXPECT_TRUE(driveUntil([&] { return out->done; }, 1000));
        // The service was given a pointer to a workspace that lives for one pass of the loop. It
        // is taken back before that object is destroyed.
        service.setWorkspaceStatus(nullptr);

        EXPECT_FALSE(out->error);
        EXPECT_EQ(routes.writes, c.writes);
        if (!c.writes.isEmpty()) {
            // No prompt yet: the identity comes from the project alone and
            // is not locked by a request.
            const Json identity = Json::parse(routes.texts.value(stackIdentityPath()).toStdString());
            EXPECT_EQ(identity["identityDna"],
                      AiUniquenessDnaHelper::forProject(QStringLiteral("flutter_app"), kProjectId,
                                                        QStringLiteral("Leafy"), QStringLiteral("A shop for plants"),
                                                        QString())
                          .toJson(false));
        }
    }
}
