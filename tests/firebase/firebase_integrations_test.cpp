#include "app/ai/model/ai_token_estimator.h"
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/firebase/connect/firebase_deploy_action_exception.h"
#include "app/firebase/connect/firebase_deploy_actions_helper.h"
#include "app/firebase/connect/firebase_region_question_helper.h"
#include "app/firebase/integrations/controller_integration.h"
#include "app/firebase/integrations/figma_sign_in.h"
#include "app/firebase/integrations/firebase_integration_adapter.h"
#include "app/firebase/integrations/integration_binding_helper.h"
#include "app/firebase/integrations/integration_identity_vault_helper.h"
#include "app/firebase/integrations/integration_mcp_attach_helper.h"
#include "app/firebase/integrations/integration_policy_helper.h"
#include "app/firebase/integrations/integration_settings_copy.h"
#include "app/firebase/integrations/integrations_catalog_widget.h"
#include "app/platform/product_analytics_helper.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "tests/firebase/firebase_connect_fixture.h"
#include "tests/firebase/firebase_setup_fakes.h"

#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

namespace orvane::test {
namespace {

using Vault = IntegrationIdentityVaultHelper;

// Figma's sign-in answering with the record it was given, or failing.
class FakeFigmaSignIn final : public FigmaSignIn {
public:
    // With neither value set the sign-in answers with no record, which the catalog reports as
    // cancelled. A failure takes precedence over a record, so it must be reset before a record can
    // be returned.
    std::optional<Json> record;
    std::optional<QString> failure;
    int calls = 0;
    QCoro::Task<std::optional<Json>> authorize() override
    {
        ++calls;
        // Since this is a coroutine, the error reaches the caller when the task is awaited, as a
        // failing real sign-in's would.
        if (failure)
            throw OrvaneError(OrvaneError::Kind::State, *failure);
        const std::optional<Json> answer = record;
        co_return answer;
    }
};

class FirebaseIntegrationsTest : public FirebaseConnectFixture {
protected:
    FirebaseIntegrationsTest()
    {
        appContainer().registerPort<FigmaSignIn>(figma);
        controller().setSetupServices(setup);
    }
    ~FirebaseIntegrationsTest() override
    {
        // Dialogs still open are closed and given time to finish while the controller is intact.
        // Only then are its services removed and its state cleared, by a refresh with an empty
        // user and no project, and the port is unregistered last.
        for (OrvaneModalRoute *route : window.findChildren<OrvaneModalRoute *>())
            route->pop(std::nullopt);
        settle();
        controller().setSetupServices(nullptr);
        drive(controller().refresh(QString(), std::nullopt));
        appContainer().unregisterPort<FigmaSignIn>();
    }
    static ControllerIntegration &controller() { return appContainer().read<ControllerIntegration>(); }
    ToolchainOpenProject shop() const { return ToolchainOpenProject{"p1", "Shop", root(), "flutter_app"}; }
    // The address serves as email, refresh token and label alike, so accounts saved with different
    // addresses differ in all three.
    IntegrationIdentityModel saveGoogle(const char *email)
    {
        return drive(Vault::saveCredential(Json{{"user", {{"email", email}}}, {"tokens", {{"refresh_token", email}}}},
                                           "u1", Vault::googleProviderId, {"email"},
                                           QString::fromLatin1(email)));
    }
    void settle()
    {
        // A frame callback can queue events and an event can ask for another frame, so the two are
        // alternated. The fixed number of rounds ends even if something keeps rescheduling itself.
        for (int i = 0; i < 6; ++i) {
            AfterFrame::pump();
            QCoreApplication::processEvents();
        }
    }
    IntegrationsCatalogWidget *showCatalog(std::optional<ToolchainOpenProject> project)
    {
        window.resize(900, 700);
        auto *host = new QWidget;
        messenger = new OrvaneScaffoldMessenger(host, &window);
        messenger->resize(900, 700);
        auto *catalog = new IntegrationsCatalogWidget(std::move(project), host);
        window.show();
        // The catalog loads through the controller, so this waits until it is idle. The final
        // settle lets the widgets take in the last change before a test reads them.
        pumpUntil([&] {
            settle();
            return !controller().busy();
        });
        settle();
        return catalog;
    }

    std::shared_ptr<FakeFigmaSignIn> figma = std::make_shared<FakeFigmaSignIn>();
    std::shared_ptr<FakeFirebaseSetupServices> setup = std::make_shared<FakeFirebaseSetupServices>();
    QWidget window;
    // Null until showCatalog has run, so only tests that show the catalog may read messages from
    // it.
    OrvaneScaffoldMessenger *messenger = nullptr;
};

TEST_F(FirebaseIntegrationsTest, RefreshReadsIdentitiesAndTheBindingOfItsProject)
{
    drive(IntegrationBindingHelper::upsertBinding(IntegrationBindingModel("shop-1", QStringLiteral("Shop")), root()));
    saveGoogle("ann@example.com");
    // A blank user gets neither identities nor the binding, although both were just stored. The
    // project root is still taken from the project.
    drive(controller().refresh("  ", shop()));
    EXPECT_TRUE(controller().googleIdentities().isEmpty());
    EXPECT_EQ(controller().projectRoot(), root());
    EXPECT_FALSE(controller().firebaseBinding());
    EXPECT_FALSE(controller().hasLinkedFirebase());

    // The reverse case: a blank disk path leaves no root and therefore no binding, while the
    // identities load because they depend on the user alone.
    ToolchainOpenProject pathless = shop();
    pathless.localDiskPath = "  ";
    drive(controller().refresh("u1", pathless));
    EXPECT_EQ(controller().projectRoot(), std::nullopt);
    EXPECT_FALSE(controller().firebaseBinding());
    ASSERT_EQ(controller().googleIdentities().size(), 1);
    EXPECT_EQ(controller().activeGoogleIdentity()->accountLabel, "ann@example.com");
}

TEST_F(FirebaseIntegrationsTest, ConnectWithoutAProjectOpensTheSignInOnlyDialogThenRefreshes)
{
    // The identity is there before the dialog opens, so the count of one afterwards shows that
    // connecting added no second entry. The persist count shows that the sign-in was stored once.
    saveGoogle("ann@example.com");
    EXPECT_TRUE(drive(controller().connectFirebase(&window, false, "u1", std::nullopt)));
    EXPECT_EQ(setup->persists, 1);
    EXPECT_EQ(controller().googleIdentities().size(), 1);
    EXPECT_EQ(controller().projectRoot(), std::nullopt);
}

TEST_F(FirebaseIntegrationsTest, DisconnectWithoutAProjectStillClearsIdentitiesAndSignsOut)
{
    saveGoogle("ann@example.com");
    drive(controller().disconnectFirebase("u1", std::nullopt));
    EXPECT_TRUE(drive(Vault::listIdentities("u1", Vault::googleProviderId)).isEmpty());
    EXPECT_TRUE(controller().googleIdentities().isEmpty());
    // Clearing the vault is not enough: the credentials kept for the Firebase CLI must go as well,
    // even with no project to unlink.
    EXPECT_FALSE(drive(FirebaseCliHelper::hasStoredFirebaseCredentials()));
}

TEST_F(FirebaseIntegrationsTest, ARefusedUnlinkKeepsTheIdentitiesAndSignsNothingOut)
{
    saveGoogle("ann@example.com");
    // Makes the next write to the link document fail. Unlinking has to come before the local
    // clean-up, because the other order would leave the project linked after a refusal with the
    // account already gone.
    store.store().faults().failNext(StoreOperation::Set, "Projects/p1/FirebaseConfig/config", StoreCode::PermissionDenied);
    EXPECT_THROW(drive(controller().disconnectFirebase("u1", shop())), FirebaseProjectSetupException);
    EXPECT_EQ(drive(Vault::listIdentities("u1", Vault::googleProviderId)).size(), 1);
    EXPECT_TRUE(drive(FirebaseCliHelper::hasStoredFirebaseCredentials()));
}

TEST_F(FirebaseIntegrationsTest, SubtitlesFollowSignInLinkAndProject)
{
    // Being signed out decides first, whatever link or label is passed. Once signed in, the label
    // and the linked project are joined with a dot, and blank parts are dropped: a null label, the
    // id " shop-1 " and a blank name give just shop-1.
    const struct {
        const char *name;
        std::optional<QString> label;
        bool connected, hasProject, signedIn;
        std::optional<QString> id, resourceName;
        QString expected;
    } cases[] = {
        {"no project, out", std::nullopt, false, false, false, {}, {}, "Sign in with Google to use Firebase"},
        {"no project, in", QString("ann@x.com"), false, false, true, {}, {}, "ann@x.com"},
        {"no project, in, no label", QString(" "), false, false, true, {}, {}, "Signed in"},
        {"project, out, linked", QString("ann@x.com"), true, true, false, QString("shop-1"), {},
         "Sign in with Google to connect this app"},
        {"linked with a name", QString("ann@x.com"), true, true, true, QString("shop-1"), QString("Shop"),
         "ann@x.com \u00b7 Shop"},
        {"linked by id", QString(), true, true, true, QString(" shop-1 "), QString(" "), "shop-1"},
        {"not linked", QString("ann@x.com"), false, true, true, {}, {}, "ann@x.com"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IntegrationSettingsCopy::firebaseSubtitle(c.label, c.connected, c.hasProject, c.id, c.resourceName,
                                                           c.signedIn),
                  c.expected);
    }
    // Signed out, Figma asks for a sign-in. Signed in, the hint about pasting a link follows the
    // label, or stands alone when there is no label.
    EXPECT_EQ(IntegrationSettingsCopy::figmaSubtitle(std::nullopt, false),
              "Sign in so the cloud agent can read and write Figma files");
    EXPECT_EQ(IntegrationSettingsCopy::figmaSubtitle(QString("Figma"), true),
              "Figma \u00b7 paste a Figma link in chat to implement or edit");
    EXPECT_EQ(IntegrationSettingsCopy::figmaSubtitle(QString(), true),
              "Paste a Figma link in chat to implement or edit the design");
}

TEST_F(FirebaseIntegrationsTest, ThePanelShowsStatusAndListsAccountsOnlyWhenTwoRemain)
{
    saveGoogle("ann@example.com");
    auto *catalog = showCatalog(shop());
    EXPECT_EQ(catalog->statusLabel("google")->text(), "Signed in");
    EXPECT_EQ(catalog->descriptionLabel("google")->text(), "ann@example.com");
    EXPECT_EQ(catalog->actionButton("google")->text(), "Disconnect");
    EXPECT_EQ(catalog->statusLabel("figma")->text(), "Not connected");
    EXPECT_EQ(catalog->actionButton("figma")->text(), "Connect");
    ASSERT_NE(catalog->menuButton(), nullptr);
    // Builds a new menu on each call, so it reflects the latest reload. The menu has no parent, so
    // the unique_ptr deletes it, and separators are written as a dash to make them comparable.
    auto texts = [&] {
        QStringList shown;
        std::unique_ptr<QMenu> menu(catalog->buildFirebaseMenu(nullptr));
        for (QAction *action : menu->actions())
            shown << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return shown;
    };
    EXPECT_EQ(texts(), (QStringList{"Change project", "Open Firebase console"}));

    // The same address in capitals must count as the same account, so the menu still lists no
    // accounts.
    saveGoogle("ANN@example.com");
    drive(catalog->reload());
    EXPECT_EQ(texts(), (QStringList{"Change project", "Open Firebase console"}));

    // This credential has no email and a blank label, so it counts as a second account and is
    // shown under the fallback name Google account.
    drive(Vault::saveCredential(Json{{"tokens", {{"refresh_token", "r3"}}}}, "u1", Vault::googleProviderId, {"email"},
                                QStringLiteral("  ")));
    drive(catalog->reload());
    const QStringList listed = texts();
    // Five entries are the two commands, a separator and the two accounts.
    ASSERT_EQ(listed.size(), 5);
    EXPECT_EQ(listed[2], "-");
    EXPECT_TRUE(listed.contains("Google account"));
}

TEST_F(FirebaseIntegrationsTest, ACancelledDisconnectChangesNothingAndReloadsNothing)
{
    saveGoogle("ann@example.com");
    auto *catalog = showCatalog(std::nullopt);
    // Attached only after the catalog has loaded, so the notifications from loading are not
    // counted.
    QSignalSpy changes(&controller(), &ChangeNotifier::changed);
    QTest::mouseClick(catalog->actionButton("google"), Qt::LeftButton);
    settle();
    OrvaneModalRoute *confirm = nullptr;
    for (OrvaneModalRoute *route : window.findChildren<OrvaneModalRoute *>()) {
        // Closed routes can still be children of the window, so the one that is still open is
        // picked.
        if (!route->isClosed())
            confirm = route;
    }
    ASSERT_NE(confirm, nullptr);
    // False is the dialog's answer for cancel. No change signal and an untouched vault afterwards
    // show that nothing was removed or reloaded.
    confirm->pop(QVariant(false));
    settle();
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(drive(Vault::listIdentities("u1", Vault::googleProviderId)).size(), 1);
}

TEST_F(FirebaseIntegrationsTest, FigmaConnectStoresOnlyARecordAndSaysWhenNoneCame)
{
    auto *catalog = showCatalog(std::nullopt);
    QTest::mouseClick(catalog->actionButton("figma"), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return messenger->current().has_value(); }));
    EXPECT_EQ(messenger->current()->content, "Figma sign-in was cancelled.");
    EXPECT_TRUE(drive(Vault::listIdentities("u1", Vault::figmaProviderId)).isEmpty());

    figma->failure = QStringLiteral("Figma sign-in is not configured on this installation.");
    messenger->hideCurrentSnackBar();
    settle();
    QTest::mouseClick(catalog->actionButton("figma"), Qt::LeftButton);
    // Waits for a different text rather than for any message, so the earlier one cannot be
    // mistaken for the new one.
    ASSERT_TRUE(pumpUntil([&] {
        return messenger->current() && messenger->current()->content != "Figma sign-in was cancelled.";
    }));
    EXPECT_EQ(messenger->current()->content, "Figma sign-in is not configured on this installation.");

    figma->failure.reset();
    // The record holds only a token, so the stored identity gets the default label Figma.
    figma->record = Json{{"tokens", {{"access_token", "f"}}}};
    EXPECT_TRUE(drive(controller().connectFigma("u1", std::nullopt)));
    const QList<IntegrationIdentityModel> stored = drive(Vault::listIdentities("u1", Vault::figmaProviderId));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].accountLabel, "Figma");
    settle();
    // The catalog was not reloaded by hand, so its status must have followed the controller.
    EXPECT_EQ(catalog->statusLabel("figma")->text(), "Connected");
}

TEST_F(FirebaseIntegrationsTest, TheMcpEstimateMergesTheProjectsFilesWithItsFirebaseServer)
{
    // With no configuration files and no binding the estimate is exactly 0, with no base amount
    // added.
    EXPECT_EQ(IntegrationMcpAttachHelper::estimateMcpContextTokens(root()), 0);
    EXPECT_TRUE(IntegrationMcpAttachHelper::mergedMcpServersForEstimate(root()).empty());

    // Both files define docs, and mcp.json wins over .cursor/mcp.json. A server named in only one
    // of them is kept, so the hand-written orvane-firebase entry survives for now.
    write(".cursor/mcp.json", R"({"mcpServers":{"docs":{"command":"old"},"orvane-firebase":{"command":"mine"}}})");
    write("mcp.json", R"({"mcpServers":{"docs":{"command":"new"}}})");
    Json merged = IntegrationMcpAttachHelper::mergedMcpServersForEstimate(root());
    EXPECT_EQ(merged["docs"]["command"], "new");
    EXPECT_EQ(merged["orvane-firebase"]["command"], "mine");

    // Once the project has a binding, the generated Firebase server replaces the hand-written
    // entry of the same name.
    drive(IntegrationBindingHelper::upsertBinding(IntegrationBindingModel("shop-1", QStringLiteral("Shop")), root()));
    merged = IntegrationMcpAttachHelper::mergedMcpServersForEstimate(root());
    const Json &firebase = merged["orvane-firebase"];
    EXPECT_EQ(firebase["command"], "npx");
    // The tools version is taken from the helper's pinned value, so the check follows that value
    // when it changes.
    EXPECT_EQ(firebase["args"][1], ("firebase-tools@" + FirebaseCliHelper::pinnedFirebaseToolsVersion()).toStdString());
    EXPECT_EQ(firebase["args"][4], QDir(root()).absolutePath().toStdString());
    EXPECT_EQ(firebase["env"]["FIREBASE_PROJECT"], "shop-1");
    const qint64 text = AiTokenEstimator::instance().estimate(jsonToQString(merged), QString());
    // The estimate is the token count of the merged JSON text plus 5280 for these servers.
    EXPECT_EQ(IntegrationMcpAttachHelper::estimateMcpContextTokens(root()), text + 5280);

    // No payload is built without a usable command and a project id; a blank string counts as
    // missing for either.
    EXPECT_FALSE(FirebaseIntegrationAdapter::mcpStdioPayload({}, "shop-1"));
    EXPECT_FALSE(FirebaseIntegrationAdapter::mcpStdioPayload({" "}, "shop-1"));
    EXPECT_FALSE(FirebaseIntegrationAdapter::mcpStdioPayload({"npx"}, " "));
    EXPECT_EQ(IntegrationPolicyHelper::deniedToolNamesFor(IntegrationRegistryHelper::all().first()).size(), 10);
}

TEST_F(FirebaseIntegrationsTest, DeployActionsSayWhyAndRecordOneStartAndOneEnd)
{
    ProductAnalyticsHelper analytics;
    // Returns the message of the failure, or an empty string if the deploy succeeds, so an
    // unexpected success fails the comparison too.
    auto failureOf = [&](const QString &firebaseProjectId) {
        try {
            drive(FirebaseDeployActionsHelper::run(FirebaseDeployAction::deployAuthProviders, firebaseProjectId,
                                                   "shop", {}, "Shop", root(), "ann@example.com", analytics));
        } catch (const FirebaseDeployActionException &error) {
            return error.message();
        }
        return QString();
    };
    EXPECT_EQ(failureOf("  "), "No Firebase project linked: Use Connect Firebase to link or create a project.");
    // The text is one branch of a shell case: any command line containing deploy writes a 403 to
    // stderr and exits with 1. The user must see a plain explanation instead of that raw line.
    addFirebase("*deploy*) echo '  Error: HTTP Error: 403, Permission denied on resource  ' >&2; exit 1;;\n");
    writeFlutterApp();
    EXPECT_EQ(failureOf("shop-1"),
              "Deploy failed: Your Google account does not have permission to change this Firebase project.");
    QStringList names;
    for (const ProductAnalyticsEvent &event : analytics.loggedEvents())
        names << event.name;
    // Both runs log to the same analytics object. Four events with the first name appearing twice
    // mean one start and one end per run, including the run refused before any deploy for lack of
    // a project.
    EXPECT_EQ(names.count(names.first()), 2);
    EXPECT_EQ(names.size(), 4);
}

TEST(FirebaseRegionQuestionTest, OnlyTheFourIdsExactlyAreRegionQuestions)
{
    using Helper = FirebaseRegionQuestionHelper;
    // Surrounding blanks are trimmed, but the id must otherwise match exactly: the loop below
    // rejects another case, one extra letter, a blank id and an absent one.
    EXPECT_EQ(Helper::serviceForQuestionId(QString(" firebase_rtdb_region ")), FirebaseProvisionableService::realtimeDatabase);
    EXPECT_EQ(Helper::serviceForQuestionId(QString("firebase_functions_region")), FirebaseProvisionableService::cloudFunctions);
    for (const std::optional<QString> &id : {std::optional<QString>(QString("FIREBASE_RTDB_REGION")),
                                             std::optional<QString>(QString("firebase_rtdb_regions")),
                                             std::optional<QString>(QString("  ")), std::optional<QString>()})
        EXPECT_FALSE(Helper::isFirebaseRegionQuestionId(id));
    // The JSON is indented by two spaces inside the fence, and no line break follows the closing
    // marks.
    EXPECT_EQ(Helper::fence(Json{{"id", "q"}}), "```orvane-question\n{\n  \"id\": \"q\"\n}\n```");
}

} // namespace
} // namespace orvane::test
