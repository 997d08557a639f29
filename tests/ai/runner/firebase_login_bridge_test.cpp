/*
 * Runs the step that sets up Firebase sign-in for a finished turn, and checks the small file and
 * text readers beside it. The fixture swaps in a fake service object that logs each request as one
 * line of text, so a test compares the whole order of calls at once. The order is binding,
 * preflight, then the deploy action, with a connect dialog in between when the project is unlinked
 * or the preflight asks for a login. Progress notes are read back from the streaming text of the
 * chat that owns the turn, while another chat is on screen.
 */
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/runner/ai_assistant_cursor_stream.h"
#include "app/firebase/tooling/firebase_cli_helper.h"
#include "app/firebase/connect/firebase_deploy_action_exception.h"
#include "app/firebase/connect/firebase_project_setup_helper.h"
#include "app/firebase/connect/firebase_services_provision_helper.h"
#include "app/firebase/integrations/integration_binding_helper.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace orvane;
using namespace orvane::test;

namespace {

// Creates the parent folders and replaces earlier content. The ASSERT needs a void function and
// returns only from this helper, so a caller carries on after a failed open; the test is still
// marked as failed.
void bridgeWrite(const QString &root, const QString &relative, const QByteArray &text)
{
    const QString path = QDir(root).filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Records what the bridge asked; answers as each test sets it.
class FakeFirebaseServices final : public FirebaseLoginBridgeServices {
public:
    QCoro::Task<bool> awaitConnectDialog(QString projectId) override
    {
        calls << QStringLiteral("dialog ") + projectId;
        const bool connects = dialogConnects;
        co_return connects;
    }
    // An empty answer means that nothing blocks and the action may run; a filled one names what
    // the user has to do first. The preferences and the list are ignored here.
    QCoro::Task<std::optional<FirebaseServicesProvisionResult>> preflight(QString firebaseProjectId,
                                                                          FirebaseServicesPrefs, QStringList) override
    {
        calls << QStringLiteral("preflight ") + firebaseProjectId;
        // A copy: the task takes what it returns.
        std::optional<FirebaseServicesProvisionResult> answer = preflightAnswer;
        co_return answer;
    }
    QCoro::Task<void> refreshIntegrations(QString userId, QString projectId) override
    {
        calls << QStringLiteral("refresh ") + userId + QLatin1Char(' ') + projectId;
        co_return;
    }
    QCoro::Task<std::optional<IntegrationBindingModel>> linkedFirebaseBinding(QString, QString) override
    {
        calls << QStringLiteral("binding");
        std::optional<IntegrationBindingModel> answer = binding;
        co_return answer;
    }
    QCoro::Task<FirebaseDeployActionResult> run(FirebaseDeployActionRequest request) override
    {
        // Logged before the failure below, so a refused action still shows up in the list of
        // calls.
        calls << QStringLiteral("run ") + request.action + QLatin1Char(' ') + request.firebaseProjectId
                     + QLatin1Char(' ') + request.packageName;
        if (actionFails)
            throw FirebaseDeployActionException(QStringLiteral("Login"), QStringLiteral("denied"));
        co_return FirebaseDeployActionResult{true, QStringLiteral("Login configured"), QStringLiteral("Done.")};
    }

    // One entry per request, in the order they came, with the arguments joined by spaces. A test
    // that runs the set-up twice has to clear it in between or compare both runs together.
    QStringList calls;
    // With the defaults the project is unlinked, the user closes the dialog, the preflight finds
    // nothing to do and the action succeeds. Each test changes only what it needs.
    bool dialogConnects = false;
    std::optional<FirebaseServicesProvisionResult> preflightAnswer;
    std::optional<IntegrationBindingModel> binding;
    bool actionFails = false;
};

// Chats A and B of project P both stream; B is on screen, A's turn ends and
// sets up sign-in for the app in a project folder of its own.
class FirebaseLoginBridgeTest : public AssistantFixture {
public:
    FirebaseLoginBridgeTest()
    {
        world.openProjectId = kProjectId;
        world.signedInUserId = kUserId;
        assistant().core().ensureTurnSession(QStringLiteral("B"))->setStreaming(true);
        // B is selected and A is not, so a note written to the chat on screen instead of the
        // turn's own would land in B.
        selectChat(assistant(), QStringLiteral("B"));
        assistant().core().ensureTurnSession(QStringLiteral("A"))->setStreaming(true);
        // The runner and the fixture share the object, which lets a test change the answers and
        // read the calls after handing it over.
        runner().setFirebaseServices(services);
        // The name here is what the run entry reports as its package, shop_app.
        bridgeWrite(root.path(), QStringLiteral("pubspec.yaml"), "name: shop_app\nversion: 1.0.0\n");
    }

    // The cast is to a reference, so a runner of another type throws std::bad_cast instead of
    // giving a null pointer.
    AiAssistantCursorStream &runner() { return dynamic_cast<AiAssistantCursorStream &>(assistant().turnRunner()); }

    // The callback copies A's scope out, and the task then runs under that scope although B is the
    // selected chat.
    void setUpLogin()
    {
        TurnScope scope;
        assistant().core()._runWithTurnSync(QStringLiteral("A"), [&](const TurnScope &bound) { scope = bound; });
        runTask(runner()._ensureConfiguredLoginForLiveSignIn(scope, root.path()), 30000);
    }

    QString legOf(const QString &chatId)
    {
        std::shared_ptr<TurnSession> turn = assistant().core().ensureTurnSession(chatId);
        // Has to come before the read, so that the record's text takes in what was streamed so
        // far.
        turn->materializeStreamingLegText();
        return turn->record().streamingLegText;
    }

    QTemporaryDir root;
    std::shared_ptr<FakeFirebaseServices> services = std::make_shared<FakeFirebaseServices>();
};

} // namespace

TEST_F(FirebaseLoginBridgeTest, AnUnlinkedProjectWhoseDialogIsClosedLeavesNoNote)
{
    setUpLogin();
    // With no binding there is no project id to check, so the dialog follows at once without a
    // preflight. Closing it ends the step: no refresh, no second look at the binding, no run.
    EXPECT_EQ(services->calls, QStringList({"binding", "dialog P"}));
    EXPECT_EQ(legOf(QStringLiteral("A")), QString());
}

TEST_F(FirebaseLoginBridgeTest, ASuccessfulSetUpNotesIntoTheTurnsOwnChatWhileAnotherStreams)
{
    // The spaces around the id are there to be trimmed: both the preflight and the run must
    // receive "fb-shop".
    services->binding = IntegrationBindingModel{QStringLiteral(" fb-shop "), std::nullopt};
    setUpLogin();
    EXPECT_EQ(services->calls,
              QStringList({"binding", "preflight fb-shop", "run deployAuthProviders fb-shop shop_app"}));
    // Two notes back to back. The first ends with one line break and the second opens with two,
    // which gives the three in the middle. The closing note quotes "Login configured" from the
    // result and leaves out "Done.".
    EXPECT_EQ(legOf(QStringLiteral("A")),
              QStringLiteral("\n\n*Setting up sign-in\u2026*\n\n\n*Done \u2014 Login configured.*\n"));
    EXPECT_EQ(legOf(QStringLiteral("B")), QString());
}

TEST_F(FirebaseLoginBridgeTest, GatesThatStillBlockAndFailedActionsEndQuietly)
{
    // Signed out, the user connects, the tools still want a sign-in.
    services->binding = IntegrationBindingModel{QStringLiteral("fb-shop"), std::nullopt};
    services->preflightAnswer = FirebaseServicesProvisionResult{FirebaseServicesUserAction::firebaseLogin, {}, {}};
    services->dialogConnects = true;
    setUpLogin();
    // After the user connects, the integrations are refreshed and the binding and preflight are
    // asked once more. The second preflight gives the same answer, and the step stops there
    // without a second dialog or a run.
    EXPECT_EQ(services->calls, QStringList({"binding", "preflight fb-shop", "dialog P", "refresh u-owner P", "binding",
                                            "preflight fb-shop"}));
    EXPECT_EQ(legOf(QStringLiteral("A")), QString());

    // A failed action keeps only the first note.
    services->calls.clear();
    // The first half left A's text empty, so the text compared below comes from this second run
    // alone.
    services->preflightAnswer.reset();
    services->actionFails = true;
    setUpLogin();
    EXPECT_EQ(legOf(QStringLiteral("A")), QStringLiteral("\n\n*Setting up sign-in\u2026*\n"))
        << services->calls.join(QLatin1Char(';')).toStdString();
    // The refused action is an expected outcome, so it must not be logged under the method's name.
    EXPECT_FALSE(logs.contains(QStringLiteral("_ensureConfiguredLoginForLiveSignIn")));
}

TEST_F(FirebaseLoginBridgeTest, TheDefaultActionRefusesAnUnlinkedProjectInWords)
{
    FirebaseLoginBridgeCliServices services;
    FirebaseDeployActionRequest request;
    request.action = QStringLiteral("deployAuthProviders");
    // The project id is left unset, which is what makes the action refuse. The observer keeps the
    // exception, so it can be examined once the task is done.
    auto action = observe(services.run(request));
    ASSERT_TRUE(pumpUntil([&] { return action->done; }));
    ASSERT_TRUE(action->error) << "an action that cannot run fails";
    // Rethrown to check the type too: any other exception escapes this handler and fails the test.
    try {
        std::rethrow_exception(action->error);
    } catch (const FirebaseDeployActionException &error) {
        EXPECT_EQ(error.message(), "No Firebase project linked: Use Connect Firebase to link or create a project.");
    }
}

TEST(FirebaseBridgeHelpersTest, PackageNamesFromAnAgentWritableFileAreOnlyPlainNames)
{
    QTemporaryDir root;
    // A name that is present but not plain gives my_app and does not fall back to the project's
    // name: "shop; rm -rf ~" with project "Shop" does not become shop. The project's name counts
    // only when there is no name to read, and is then lower-cased and joined with underscores. A
    // leading digit gets the prefix app_, since a Dart package name cannot start with one.
    const struct {
        const char *pubspec;
        const char *projectName;
        const char *expected;
    } cases[] = {
        {"name: shop_app\n", "Shop", "shop_app"},
        {"name: 'quoted_app'\n", "", "quoted_app"},
        {"name: shop; rm -rf ~\n", "Shop", "my_app"},
        {"name: --token=abc\n", "Shop", "my_app"},
        {"name: Shop_App\n", "Shop", "shop_app"},
        {"version: 1.0.0\n", "My Cool App!", "my_cool_app"},
        {nullptr, "42 things", "app_42_things"},
        {nullptr, "", "my_app"},
    };
    for (const auto &c : cases) {
        // The cases share one folder, so without this a case that has no pubspec would read the
        // one before it.
        QFile::remove(QDir(root.path()).filePath(QStringLiteral("pubspec.yaml")));
        if (c.pubspec)
            bridgeWrite(root.path(), QStringLiteral("pubspec.yaml"), c.pubspec);
        EXPECT_EQ(FirebaseProjectSetupHelper::readPackageName(QString::fromUtf8(c.projectName), root.path()),
                  QString::fromUtf8(c.expected))
            << (c.pubspec ? c.pubspec : "no pubspec");
    }
}

TEST(FirebaseBridgeHelpersTest, PrefsBindingsAndTheToolsAccountReadForgivingly)
{
    QTemporaryDir root;
    EXPECT_EQ(FirebaseServicesProvisionHelper::readPrefs(root.path()), FirebaseServicesPrefs());
    // Valid JSON, but an array where an object is expected; it reads as the defaults, just like
    // the missing file above.
    bridgeWrite(root.path(), QStringLiteral(".orvane/firebase-services.json"), "[1, 2]");
    EXPECT_EQ(FirebaseServicesProvisionHelper::readPrefs(root.path()), FirebaseServicesPrefs());
    bridgeWrite(root.path(), QStringLiteral(".orvane/firebase-services.json"), R"({"advancedRegions": true})");
    EXPECT_TRUE(FirebaseServicesProvisionHelper::readPrefs(root.path()).advancedRegions);

    EXPECT_EQ(IntegrationBindingHelper::linkedFirebaseBindingSync(root.path()), std::nullopt);
    // The binding is found under the key "google", and its id loses the surrounding spaces on
    // reading.
    bridgeWrite(root.path(), QStringLiteral(".orvane/integrations.json"),
                R"({"bindings":{"google":{"providerId":"google","resourceId":" fb-1 ","resourceName":"Shop"}}})");
    const std::optional<IntegrationBindingModel> binding = IntegrationBindingHelper::linkedFirebaseBindingSync(root.path());
    ASSERT_TRUE(binding);
    EXPECT_EQ(binding->resourceId, QStringLiteral("fb-1"));
    EXPECT_EQ(binding->resourceName, QStringLiteral("Shop"));

    EXPECT_EQ(FirebaseCliHelper::parseLoggedInAccountEmail(QStringLiteral("i  Logged in as dev@example.com\n")),
              QStringLiteral("dev@example.com"));
    EXPECT_EQ(FirebaseCliHelper::parseLoggedInAccountEmail(QStringLiteral("No authorized accounts")), std::nullopt);
}
