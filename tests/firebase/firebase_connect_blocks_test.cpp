/*
 * Checks the building blocks of connecting a project to Firebase one at a time: service
 * preferences, the sign-in gate, local setup status, bindings, switched-off Dart regions, the auth
 * and Remote Config deploys, derived ids and the recorded sign-in. The tests lay out project files
 * in the fixture's root folder, script the answers of a fake firebase tool, then run a helper and
 * compare its result with the files, calls and logs it leaves behind. State carries over within a
 * test, so the order of writes, removals and calls matters: later checks often rely on what an
 * earlier step left on disk or in a call list.
 */
#include "app/firebase/connect/firebase_login_bridge_services.h"
#include "app/firebase/connect/firebase_local_setup_status_helper.h"
#include "app/firebase/connect/firebase_project_setup_exception.h"
#include "app/firebase/connect/firebase_project_setup_helper.h"
#include "app/firebase/connect/firebase_services_provision_helper.h"
#include "app/firebase/connect/flutter_firebase_deferred_helper.h"
#include "app/firebase/integrations/firebase_integration_adapter.h"
#include "app/firebase/integrations/integration_binding_helper.h"
#include "app/firebase/integrations/integration_identity_vault_helper.h"
#include "app/firebase/tooling/firebase_login_local_config_helper.h"
#include "app/core/errors.h"
#include "app/platform/backend/store_fault_hook.h"
#include "app/platform/project_files.h"
#include "tests/ai/qstring_printer.h"
#include "tests/firebase/firebase_connect_fixture.h"
#include "tests/fixtures/log_capture.h"

namespace orvane {
namespace {

using Setup = FirebaseProjectSetupHelper;
using Prefs = FirebaseServicesProvisionHelper;
using Bindings = IntegrationBindingHelper;
using Deferred = FlutterFirebaseDeferredHelper;

class FirebaseConnectBlocksTest : public test::FirebaseConnectFixture {};

// A cloud workspace of a few files whose gateway listing fails, so only the
// cache knows the paths.
class CachedCloudFiles final : public ProjectFiles {
public:
    std::optional<QString> readFileSync(const QString &, const QString &relativePath) override
    {
        // A missing path gives no value, which stays distinct from a file that exists but is
        // empty.
        return files.contains(relativePath) ? std::optional<QString>(files.value(relativePath)) : std::nullopt;
    }
    QCoro::Task<std::optional<QString>> readFile(QString root, QString relativePath) override
    {
        const std::optional<QString> text = readFileSync(root, relativePath);
        co_return text;
    }
    QCoro::Task<bool> writeFile(QString content, QString, QString relativePath, bool) override
    {
        // Updates the content and also logs the path, so a test can check both the new text and
        // which files were written, in order.
        files.insert(relativePath, content);
        writes.append(relativePath);
        co_return true;
    }
    QCoro::Task<bool> deletePath(QString, QString) override { co_return false; }
    bool fileExists(const QString &, const QString &relativePath) override { return files.contains(relativePath); }
    std::optional<QString> resolveProjectRelativePath(const QString &, const std::optional<QString> &,
                                                      const QStringList &) override
    {
        return std::nullopt;
    }
    // The keys of a QMap come sorted, which makes the order of writes predictable for the test
    // that compares it.
    QStringList cloudFilePaths() override { return files.keys(); }
    std::optional<QString> cloudProjectId() override { return QStringLiteral("proj-9"); }
    QCoro::Task<QStringList> listCloudFiles(QString) override
    {
        throw OrvaneError(QStringLiteral("workspace_http_503"));
        // Never reached, but it makes the function a coroutine. Without it the exception would
        // leave the call itself instead of travelling through the returned task to whoever awaits
        // it.
        co_return QStringList();
    }
    bool cloudPathExists(const QString &relativePath) override { return files.contains(relativePath); }

    QMap<QString, QString> files;
    QStringList writes;
};

// ---- services preferences and the sign-in gate ----------------------------

TEST_F(FirebaseConnectBlocksTest, PreferencesReadForgivinglyAndWriteOnlyWhatDiffers)
{
    EXPECT_EQ(Prefs::readPrefs(root()), FirebaseServicesPrefs());
    // The flags take real JSON booleans only: the string "true" leaves advancedRegions off, and
    // null or "false" leaves the open rules at their default of true. The country code is more
    // lenient: "  DE  " is trimmed, the number 44 becomes text, and an empty string counts as not
    // set. Text that is no JSON object gives the defaults.
    const struct {
        const char *text;
        std::optional<QString> countryCode;
        bool advancedRegions;
        bool openRules;
    } cases[] = {
        {"[1, 2]", std::nullopt, false, true},
        {"\"text\"", std::nullopt, false, true},
        {"{broken", std::nullopt, false, true},
        {"", std::nullopt, false, true},
        {R"({"countryCode": "  DE  "})", QString("DE"), false, true},
        {R"({"countryCode": ""})", std::nullopt, false, true},
        {R"({"countryCode": 44})", QString("44"), false, true},
        {R"({"advancedRegions": "true", "openSecurityRulesUntilAuth": "false"})", std::nullopt, false, true},
        {R"({"advancedRegions": true, "openSecurityRulesUntilAuth": null})", std::nullopt, true, true},
        {R"({"openSecurityRulesUntilAuth": false, "other": 1})", std::nullopt, false, false},
    };
    for (const auto &c : cases) {
        write(Prefs::prefsPath, c.text);
        const FirebaseServicesPrefs prefs = Prefs::readPrefs(root());
        EXPECT_EQ(prefs.countryCode, c.countryCode) << c.text;
        EXPECT_EQ(prefs.advancedRegions, c.advancedRegions) << c.text;
        EXPECT_EQ(prefs.openSecurityRulesUntilAuth, c.openRules) << c.text;
    }

    // A new folder without .orvane, so the write also has to create the directory. Default
    // preferences leave out every field and give just "{}".
    QTemporaryDir fresh;
    test::runTask(Prefs::writePrefs(FirebaseServicesPrefs(), fresh.path()));
    EXPECT_EQ(test::connectReadFile(fresh.path() + "/.orvane/firebase-services.json"), "{}\n");
    FirebaseServicesPrefs chosen;
    chosen.countryCode = "DE";
    chosen.storageLocation = "eu";
    chosen.advancedRegions = true;
    chosen.openSecurityRulesUntilAuth = false;
    test::runTask(Prefs::writePrefs(chosen, fresh.path()));
    EXPECT_EQ(test::connectReadFile(fresh.path() + "/.orvane/firebase-services.json"),
              "{\n  \"countryCode\": \"DE\",\n  \"storageLocation\": \"eu\",\n  \"advancedRegions\": true,\n"
              "  \"openSecurityRulesUntilAuth\": false\n}\n");
    // Reading back what was written must give an equal value, so a new field has to be handled by
    // both the reader and the writer.
    EXPECT_EQ(Prefs::readPrefs(fresh.path()), chosen);
}

TEST_F(FirebaseConnectBlocksTest, TheGateAsksForTheSignInTheToolsLack)
{
    // Only the tools' own credential file counts here, no vault copy.
    auth->setUser(std::nullopt);
    FirebaseLoginBridgeCliServices bridge;
    // No value means that nothing stands in the way; a result names the action that the user still
    // has to take.
    EXPECT_EQ(drive(bridge.preflight("shop-1", {}, {})), std::nullopt);

    // An empty object carries no tokens, and the scripted login:list reports no account either, so
    // the gate asks for a first sign-in and not for a renewed one.
    FirebaseCliHelper::writeConfigstoreBlob(Json::object());
    addFirebase("*login:list*) echo 'No authorized accounts'; exit 0;;\n");
    EXPECT_EQ(drive(bridge.preflight("shop-1", {}, {})),
              (FirebaseServicesProvisionResult{
                  FirebaseServicesUserAction::firebaseLogin, "Firebase CLI not signed in.",
                  "Orvane is opening sign-in — choose your Google account. Orvane continues automatically after you "
                  "connect."}));

    google.route("POST", "/token", test::FakeGoogleServer::json(401, R"({"error":"invalid_grant"})"));
    // Here a record exists, but an expiry of 0 lies long in the past, so the access token has to
    // be refreshed. The fake server refuses that with invalid_grant, and the answer becomes
    // firebaseReauth instead of firebaseLogin.
    FirebaseCliHelper::writeConfigstoreBlob(Json{{"tokens", {{"access_token", "a"}, {"refresh_token", "rt"}, {"expiry_date", 0}}}});
    EXPECT_EQ(drive(Prefs::preflight("shop-1", {}, {})),
              (FirebaseServicesProvisionResult{
                  FirebaseServicesUserAction::firebaseReauth, "Firebase credentials need re-auth.",
                  "Orvane is opening sign-in — sign in again with your Google account. Orvane continues automatically "
                  "afterward."}));
}

// ---- local setup status ----------------------------------------------------

TEST_F(FirebaseConnectBlocksTest, TheLocalStatusFallsThroughTheProjectsOwnFiles)
{
    EXPECT_FALSE(FirebaseLocalSetupStatusHelper::inspect("  ").hasProjectId);
    // A default project made of blanks counts as none, so the search moves on to
    // google-services.json, whose id is trimmed.
    write(".firebaserc", R"({"projects":{"default":"  "}})");
    write("android/app/google-services.json", R"({"project_info":{"project_id":" from-services "}})");
    // An auth section with an empty provider list does not count as configured; further down, one
    // provider is enough.
    write("firebase.json", R"({"auth":{"providers":{}}})");
    FirebaseLocalSetupStatus status = FirebaseLocalSetupStatusHelper::inspect(root());
    EXPECT_EQ(status.projectId, "from-services");
    EXPECT_TRUE(status.hasProjectId);
    EXPECT_FALSE(status.authConfigured);
    EXPECT_FALSE(status.remoteConfigConfigured);

    // With the Android file gone, the id has to come from the Dart options; .firebaserc still
    // holds only blanks.
    QFile::remove(file("firebase.json"));
    QFile::remove(file("android/app/google-services.json"));
    write("lib/firebase_options.dart", "projectId: 'from-options',");
    write("remoteconfig.template.json", "{}");
    // Backslashes and trailing blanks in the root must still lead to the same folder.
    status = FirebaseLocalSetupStatusHelper::inspect(QString(root()).replace('/', '\\') + "  ");
    EXPECT_EQ(status.projectId, "from-options");
    EXPECT_TRUE(status.remoteConfigConfigured);

    write("firebase.json", R"({"auth":{"providers":{"anonymous":true}},"remoteconfig":{}})");
    // Remote Config counts as set up through the template file or through a remoteconfig key in
    // firebase.json, even an empty one. Removing the template shows that the key alone is enough.
    QFile::remove(file("remoteconfig.template.json"));
    status = FirebaseLocalSetupStatusHelper::inspect(root());
    EXPECT_TRUE(status.authConfigured);
    EXPECT_TRUE(status.remoteConfigConfigured);
}

// ---- bindings ---------------------------------------------------------------

TEST_F(FirebaseConnectBlocksTest, TheDocumentDecidesTheLinkAndTheFileStandsInWhenItCannotBeRead)
{
    write(".orvane/integrations.json",
          R"({"bindings":{"google":{"providerId":"google","resourceId":"file-1","resourceName":"File"}}})");
    // The file and the document disagree on purpose: file-1 against doc-1 with isConnected false.
    // The linked lookup obeys the document and finds nothing, while firebaseBinding still returns
    // the file's entry.
    store.put("Projects/p1/FirebaseConfig/config", {{"firebaseProjectId", "doc-1"}, {"isConnected", false}});
    EXPECT_EQ(drive(Bindings::linkedFirebaseBinding("p1", root())), std::nullopt);
    const std::optional<IntegrationBindingModel> fromFile = drive(Bindings::firebaseBinding("p1", root()));
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(fromFile->resourceId, "file-1");

    // A document that cannot be read is not the same as one that says "not connected": now the
    // file's binding is used.
    store.store().faults().failNext(StoreOperation::Get, "Projects/p1/FirebaseConfig/config", StoreCode::Unavailable);
    const std::optional<IntegrationBindingModel> offline = drive(Bindings::linkedFirebaseBinding("p1", root()));
    ASSERT_TRUE(offline);
    EXPECT_EQ(offline->resourceId, "file-1");

    // Once connected, the document wins over the file. Its id is trimmed to "doc-1", and a name of
    // blanks becomes no name.
    store.put("Projects/p1/FirebaseConfig/config",
              {{"firebaseProjectId", " doc-1 "}, {"firebaseProjectName", " "}, {"isConnected", true}});
    const std::optional<IntegrationBindingModel> linked = drive(Bindings::linkedFirebaseBinding("p1", root()));
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->resourceId, "doc-1");
    EXPECT_EQ(linked->resourceName, std::nullopt);
    EXPECT_EQ(linked->identityId, std::nullopt);
    // A binding whose id is blank is treated like no binding at all.
    EXPECT_EQ(Bindings::resolveBridgeProject(IntegrationBindingModel("  ", std::nullopt)).blockReason,
              FirebaseBridgeProjectBlockReason::notLinked);
    EXPECT_EQ(Bindings::resolveBridgeProject(linked).projectId, "doc-1");
}

TEST_F(FirebaseConnectBlocksTest, UpsertsKeepOtherProvidersAndRemovalWritesOnlyWhatItRemoves)
{
    write(".orvane/integrations.json", R"({"bindings":{"figma":{"providerId":"figma","resourceId":"f-1"}}})");
    // There is no Google binding to remove yet, so the file must stay identical byte for byte; a
    // rewrite would already show in a changed timestamp or layout.
    const QByteArray before = read(".orvane/integrations.json");
    drive(Bindings::removeBinding(root()));
    EXPECT_EQ(read(".orvane/integrations.json"), before);

    IntegrationBindingModel google("shop-1", QString("Shop"));
    google.regionId = "eu";
    // The root is spelled with backslashes and a trailing blank, yet the write must reach the same
    // file that the lines below read.
    drive(Bindings::upsertBinding(google, QString(root()).replace('/', '\\') + " "));
    const QByteArray text = read(".orvane/integrations.json");
    EXPECT_TRUE(text.endsWith("}\n"));
    // This cache is written on a compact line with one newline at the end, unlike the indented
    // preferences file.
    EXPECT_FALSE(text.contains("\n  "));
    const IntegrationBindingsCacheModel cache = Bindings::readCacheSync(root());
    ASSERT_EQ(cache.bindings.size(), 2);
    // The existing provider keeps its place and the new one is added after it, so the order in the
    // file is kept.
    EXPECT_EQ(cache.bindings[0].first, "figma");
    EXPECT_EQ(cache.forProvider("google")->regionId, "eu");
    EXPECT_EQ(cache.forProvider("google")->updatedAt, clock.now());
    EXPECT_EQ(cache.updatedAt, clock.now());

    // Damaged forms read as empty; the next write is well formed.
    for (const char *damaged : {"{\"bindings\":[1]}", "{\"bindings\":{\"google\":7}}", "not json"}) {
        write(".orvane/integrations.json", damaged);
        EXPECT_TRUE(Bindings::readCacheSync(root()).bindings.isEmpty()) << damaged;
    }
    // The file still holds "not json" from the last round, so this write starts from an empty
    // cache and replaces the damaged text.
    drive(Bindings::upsertBinding(google, root()));
    EXPECT_EQ(Bindings::linkedFirebaseBindingSync(root())->resourceId, "shop-1");
}

// ---- deferred Firebase code -------------------------------------------------

TEST_F(FirebaseConnectBlocksTest, RegionsSwitchOffAndBackToTheSameText)
{
    // One text for several edge cases: a line ending in CRLF, an empty line, a second start marker
    // inside an open region, a line that is already off, and a start marker followed by other
    // text, which opens no region.
    const QString text = "a\n// orvane:firebase-start\n  init();\r\n\n    // orvane:firebase-start\n  // orvane:firebase-off | "
                         "kept();\n  // orvane:firebase-end\nb();\n  // orvane:firebase-start trailing\nc();\n";
    const QString off = Deferred::commentRegions(text);
    // Only init() changes: it gets the prefix and keeps its indentation and CRLF. Empty lines,
    // markers and kept() stay as they are, and c() lies outside any region.
    EXPECT_EQ(off, "a\n// orvane:firebase-start\n// orvane:firebase-off |   init();\r\n\n    // orvane:firebase-start\n"
                   "  // orvane:firebase-off | kept();\n  // orvane:firebase-end\nb();\n  // orvane:firebase-start trailing\n"
                   "c();\n");
    // Switching off twice must equal switching off once, otherwise repeated syncs would pile up
    // prefixes.
    EXPECT_EQ(Deferred::commentRegions(off), off);
    // The prefix goes in front of the original indentation, so taking it off gives back the exact
    // line.
    EXPECT_EQ(Deferred::uncommentRegions(Deferred::commentRegions("// orvane:firebase-start\n  x();\n// orvane:firebase-end")),
              "// orvane:firebase-start\n  x();\n// orvane:firebase-end");
    // Markers indented inside a body still count.
    EXPECT_EQ(Deferred::commentRegions("void f() {\n    // orvane:firebase-start\n    x();\n    // orvane:firebase-end\n}"),
              "void f() {\n    // orvane:firebase-start\n// orvane:firebase-off |     x();\n    // orvane:firebase-end\n}");
    // Without its end marker a region runs to the end of the file.
    EXPECT_EQ(Deferred::commentRegions("// orvane:firebase-start\nx();\n\ny();"),
              "// orvane:firebase-start\n// orvane:firebase-off | x();\n\n// orvane:firebase-off | y();");
    // The prefix after code is not a switched-off line.
    EXPECT_EQ(Deferred::uncommentRegions("// orvane:firebase-start\nx(); // orvane:firebase-off | y();"),
              "// orvane:firebase-start\nx(); // orvane:firebase-off | y();");
}

TEST_F(FirebaseConnectBlocksTest, TheProjectsRegionsFollowItsOptionsOutsideTheHeavyFolders)
{
    const QByteArray marked = "// orvane:firebase-start\ninit();\n// orvane:firebase-end\n";
    write("lib/main.dart", marked);
    write("lib/src/auth.dart", marked);
    write("build/gen.dart", marked);
    write(".dart_tool/tool.dart", marked);
    write("lib/plain.dart", "init();\n");
    // A fresh project, as an export leaves it: no options yet, regions off.
    test::LogCapture logs;
    // The two are lib/main.dart and lib/src/auth.dart. The files under build and .dart_tool are
    // passed over, and plain.dart has no markers.
    EXPECT_EQ(drive(Deferred::syncToLocalLink(root())), 2);
    EXPECT_TRUE(read("lib/src/auth.dart").contains("// orvane:firebase-off | init();"));
    EXPECT_EQ(read("build/gen.dart"), marked);
    EXPECT_EQ(read(".dart_tool/tool.dart"), marked);
    EXPECT_TRUE(logs.contains("FlutterFirebaseDeferredHelper: updated 2 Dart file(s) in " + root()));
    // The number counts files that changed, so a second run with the same state gives 0.
    EXPECT_EQ(drive(Deferred::syncToLocalLink(root())), 0);

    // Options that hold an apiKey count as a link, so the same call now switches the regions on
    // and restores the marked text exactly.
    write("lib/firebase_options.dart", "class DefaultFirebaseOptions { apiKey: 'k' }\n");
    EXPECT_EQ(drive(Deferred::syncToLocalLink(root())), 2);
    EXPECT_EQ(read("lib/main.dart"), marked);
    // The options class without a key is no link: the regions go off again.
    write("lib/firebase_options.dart", "class DefaultFirebaseOptions {}\n");
    EXPECT_FALSE(Deferred::hasFlutterFireOptions(root()));
    EXPECT_EQ(drive(Deferred::syncToLocalLink(root())), 2);
    EXPECT_TRUE(read("lib/main.dart").contains("// orvane:firebase-off | init();"));

    // No lib/main.dart: the folder is not a Flutter app and stays as it is.
    QFile::remove(file("lib/main.dart"));
    EXPECT_EQ(drive(Deferred::commentUntilConnected(root())), 0);
}

TEST_F(FirebaseConnectBlocksTest, ACloudProjectWhoseListingFailsIsRewrittenFromTheCache)
{
    test::ScopedPort<ProjectFiles, CachedCloudFiles> cloud;
    const QString marked = "// orvane:firebase-start\ninit();\n// orvane:firebase-end\n";
    // README.md carries the markers too but is no Dart file, so it must stay out of the writes.
    cloud->files = {{"lib/main.dart", marked}, {"build/cached.dart", marked}, {"README.md", marked},
                    {"lib/plain.dart", "init();\n"}};
    test::LogCapture logs;
    EXPECT_EQ(drive(Deferred::syncToLocalLink("cloud://proj-9")), 2);
    // Unlike the build folder on disk in the test above, build/cached.dart is rewritten here.
    EXPECT_EQ(cloud->writes, (QStringList{"build/cached.dart", "lib/main.dart"}));
    // The failed listing is logged and does not end the sync; the paths then come from the cache.
    EXPECT_TRUE(logs.contains("FlutterFirebaseDeferredHelper: listFiles — workspace_http_503"));
    EXPECT_TRUE(cloud->files.value("lib/main.dart").contains("// orvane:firebase-off | init();"));
}

// ---- sign-in providers and Remote Config bootstrap ------------------------

TEST_F(FirebaseConnectBlocksTest, TheAuthSectionBrandsAndListsItsRedirects)
{
    // A title of blanks falls back to the project id as the brand name, and the email is trimmed.
    const Json web = Setup::buildAuthProvidersSection("  ", "shop-1", true, " ann@example.com ");
    const Json &google = web["providers"]["googleSignIn"];
    EXPECT_EQ(google["oAuthBrandDisplayName"], "shop-1");
    EXPECT_EQ(google["supportEmail"], "ann@example.com");
    EXPECT_EQ(google["authorizedRedirectUris"],
              (Json{"https://shop-1.firebaseapp.com/__/auth/handler", "https://shop-1.web.app/__/auth/handler",
                    "http://127.0.0.1:47823", "http://localhost:47823", "http://localhost", "http://127.0.0.1",
                    "http://localhost:5000"}));
    // Without web the list shrinks from seven addresses to four, a size that the repeated deploy
    // below uses to tell which list was written.
    EXPECT_EQ(Setup::buildAuthProvidersSection("Shop", "shop-1", false, "a")["providers"]["googleSignIn"]
                  ["authorizedRedirectUris"]
                      .size(),
              4u);
    // Comparing the dumped text also fixes the order of the keys, which access by name would not
    // notice.
    EXPECT_TRUE(QString::fromStdString(web.dump()).startsWith(
        R"({"providers":{"anonymous":true,"emailPassword":true,"googleSignIn":{"oAuthBrandDisplayName":"shop-1",)"
        R"("supportEmail":"ann@example.com","authorizedRedirectUris":[)"));
}

TEST_F(FirebaseConnectBlocksTest, ARecoverableDeployWithWebIsRepeatedOnceWithoutTheWebAddresses)
{
    write("firebase.json", R"({"hosting":{"public":"build/web"},"functions":[]})");
    // The script makes each deploy fail with the duplicate redirect message, the kind of error
    // that allows a second attempt.
    addFirebase("*deploy*) echo 'Error: duplicate OAuth redirect URI' >&2; exit 1;;\n");
    // Writes the auth section with the web addresses first, so that the deploy below has something
    // to drop.
    drive(Setup::_ensureFirebaseJsonAuth("Shop", "shop-1", true, root(), "a@b.c"));
    const FirebaseCliResult result = drive(Setup::_deployAuthProviders("Shop", "shop-1", true, root(), "a@b.c"));
    EXPECT_NE(result.exitCode, 0);
    int deploys = 0;
    for (const auto &call : tools.calls("firebase"))
        deploys += call.arguments.contains("deploy") ? 1 : 0;
    // One attempt with the web addresses and one without them; the second fails as well and is not
    // followed by a third.
    EXPECT_EQ(deploys, 2);
    const Json firebase = readJson("firebase.json");
    // The user's hosting and functions entries keep their content and order, with auth added
    // behind them.
    EXPECT_TRUE(QString::fromStdString(firebase.dump()).startsWith(R"({"hosting":{"public":"build/web"},"functions":[],"auth":)"));
    // The file keeps the shorter list from the second attempt.
    EXPECT_EQ(firebase["auth"]["providers"]["googleSignIn"]["authorizedRedirectUris"].size(), 4u);

    (void)drive(Setup::_deployAuthProviders("Shop", "shop-1", false, root(), "a@b.c"));
    deploys = 0;
    for (const auto &call : tools.calls("firebase"))
        deploys += call.arguments.contains("deploy") ? 1 : 0;
    // The call list still holds the two earlier deploys, so 3 means that this run deployed once:
    // without web there are no addresses to drop and no reason to repeat.
    EXPECT_EQ(deploys, 3);
}

TEST_F(FirebaseConnectBlocksTest, TheTemplateCarriesThePubspecVersionWithoutItsBuild)
{
    EXPECT_EQ(Setup::_readPubspecVersion(root()), "1.0.0");
    write("pubspec.yaml", "name: shop\n");
    // A pubspec without a version line gives the fallback 1.0.0.
    EXPECT_EQ(Setup::_readPubspecVersion(root()), "1.0.0");
    write("pubspec.yaml", "name: shop\nversion: 2.3.1+45\n");
    // Everything from the plus sign on is the build number and is cut: 2.3.1+45 becomes 2.3.1.
    EXPECT_EQ(Setup::_readPubspecVersion(root()), "2.3.1");
    drive(Setup::_writeRemoteConfigTemplate(Setup::_readPubspecVersion(root()), root()));
    const Json parsed = readJson("remoteconfig.template.json");
    EXPECT_EQ(parsed["parameters"]["isMaintenance"]["valueType"], "BOOLEAN");
    const Json &versions = parsed["parameterGroups"]["App Version"]["parameters"];
    ASSERT_EQ(versions.size(), 5u);
    // All five version parameters start from the same version; the key in the message tells which
    // one differs.
    for (const auto &[key, value] : versions.items())
        EXPECT_EQ(value["defaultValue"]["value"], "2.3.1") << key;
    EXPECT_TRUE(read("remoteconfig.template.json").startsWith("{\n  \"parameters\": {"));
}

TEST_F(FirebaseConnectBlocksTest, WithoutAnEmailNothingIsDeployedYetTheDeviceIsConfigured)
{
    addFirebase("*login:list*) echo 'No authorized accounts'; exit 0;;\n");
    write("pubspec.yaml", "name: shop\n");
    // The email is blank and the tool reports no account to take one from. The auth deploy is then
    // skipped quietly: exit code 0, no text and no firebase.json.
    const FirebaseCliResult result = drive(Setup::deployAuthProvidersForProject("Shop", "shop-1", "shop", root(), " "));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.combinedOutput(), "");
    EXPECT_FALSE(QFileInfo::exists(file("firebase.json")));
    for (const auto &call : tools.calls("firebase"))
        EXPECT_FALSE(call.arguments.contains("deploy"));
    // The local sign-in setup does not depend on the email, so the client id file is still
    // written.
    EXPECT_TRUE(QFileInfo::exists(file(FirebaseLoginLocalConfigHelper::clientIdSourcePath)));

    // Text that is not a JSON object stays as the user left it.
    write("firebase.json", "[\"hosting\"]");
    // An array is valid JSON but has no place for an auth key, so the call is refused even with an
    // email given.
    const FirebaseCliResult refused = drive(Setup::deployAuthProvidersForProject("Shop", "shop-1", "shop", root(), "a@b.c"));
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_EQ(refused.combinedOutput(), "firebase.json is not valid JSON. Fix it, then tap Connect again.");
    EXPECT_EQ(read("firebase.json"), "[\"hosting\"]");
}

TEST_F(FirebaseConnectBlocksTest, TheRemoteConfigDeployPassesItsFiveArgumentsAfterItsTitle)
{
    addFirebase("*deploy*) exit 3;;\n");
    const FirebaseCliResult result = drive(FirebaseCliHelper::deployRemoteConfig("shop-1", root()));
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(progress->messages, QStringList{"Seeding Remote Config…"});
    QList<QStringList> deploys;
    for (const auto &call : tools.calls("firebase")) {
        if (call.arguments.contains("deploy"))
            deploys.append(call.arguments);
    }
    ASSERT_EQ(deploys.size(), 1);
    // Arguments may come before "deploy", such as an added flag, so the check starts at the word
    // itself.
    const qsizetype at = deploys[0].indexOf("deploy");
    EXPECT_EQ(deploys[0].mid(at, 5), (QStringList{"deploy", "--only", "remoteconfig", "--project", "shop-1"}));
    // Both paths are resolved first, because a temporary folder can be reached through a symbolic
    // link and would then differ as text.
    EXPECT_EQ(QDir(tools.calls("firebase").last().folder).canonicalPath(), QDir(root()).canonicalPath());
}

// ---- ids and the sign-in record -------------------------------------------

TEST_F(FirebaseConnectBlocksTest, DerivedIdsAreFixedPerSeed)
{
    // Capitals and punctuation in the seed are dropped, not lowercased: "Ab12cd-0" leaves
    // "b12cd0". The name becomes "my-cool-app", and four digits close the id: 7 + 11 + 1 + 6 + 4 =
    // 29 characters.
    const QString id = Setup::deriveFirebaseProjectId("My Cool App!", "Ab12cd-0");
    EXPECT_TRUE(id.startsWith("orvane-my-cool-app-b12cd0")) << id.toStdString();
    EXPECT_EQ(id.size(), 29);
    const int number = id.right(4).toInt();
    EXPECT_GE(number, 1000);
    EXPECT_LE(number, 9999);
    // The same in every process and build: the number is fixed by the seed alone.
    EXPECT_EQ(id, "orvane-my-cool-app-b12cd05031");
    EXPECT_EQ(Setup::deriveFirebaseProjectId("My Cool App!", "Ab12cd-0"), id);
    EXPECT_NE(Setup::deriveFirebaseProjectId("My Cool App!", "Ab12cd-1"), id);
    // An empty name becomes "app", and a short seed is filled up with zeros to six characters:
    // "p1" gives "p10000". "ABC-" leaves nothing, so all six are zeros.
    EXPECT_TRUE(Setup::deriveFirebaseProjectId("", "p1").startsWith("orvane-app-p10000"));
    EXPECT_TRUE(Setup::deriveFirebaseProjectId("Shop", "ABC-").startsWith("orvane-shop-000000"));
    const QString longId = Setup::deriveFirebaseProjectId("A very long application name here", "seed01");
    // A long name is cut to keep the id within 30 characters, and the result must not end in a
    // hyphen.
    EXPECT_LE(longId.size(), 30);
    EXPECT_FALSE(longId.endsWith('-'));
}

TEST_F(FirebaseConnectBlocksTest, ASignInIsRecordedOnlyForAUserWithARecord)
{
    // Asks the vault anew at each call, so the same check can be repeated after each step.
    const auto identities = [] { return test::runTask(IntegrationIdentityVaultHelper::listIdentities("u1", "google")); };
    auth->setUser(std::nullopt);
    // Nobody is signed in to the app here. The user is set only afterwards, so that the vault can
    // be checked for anything stored under that account.
    drive(FirebaseIntegrationAdapter::persistLoginToVault());
    auth->setUser(AuthUser{"u1", "Ada", "ada@example.com", {}, false, "google.com"});
    EXPECT_TRUE(identities().isEmpty());
    // The other half: a user is there, but the tools' record is empty, and again nothing is
    // stored.
    FirebaseCliHelper::writeConfigstoreBlob(Json::object());
    drive(FirebaseIntegrationAdapter::persistLoginToVault());
    EXPECT_TRUE(identities().isEmpty());

    // With a record: the active identity, the tools' file again, and the
    // open project's binding stamped with the identity.
    write(".firebaserc", R"({"projects":{"default":"shop-1"}})");
    FirebaseCliHelper::writeConfigstoreBlob(signedInRecord());
    drive(FirebaseIntegrationAdapter::persistLoginToVault());
    ASSERT_EQ(identities().size(), 1);
    const QString identityId = identities()[0].identityId;
    EXPECT_EQ(test::runTask(IntegrationIdentityVaultHelper::activeIdentityId("u1")), identityId);
    EXPECT_EQ(identities()[0].accountLabel, "ann@example.com");
    // The refresh token must still be in the tools' own file afterwards, since storing the
    // identity must not cost the tools their sign-in.
    EXPECT_EQ(jsonText(FirebaseCliHelper::readLegacyConfigstoreBlob().value_or(Json())["tokens"], "refresh_token"), "rt");
    const std::optional<IntegrationBindingModel> binding = Bindings::linkedFirebaseBindingSync(root());
    ASSERT_TRUE(binding);
    EXPECT_EQ(binding->resourceId, "shop-1");
    // The binding and the vault must name the same identity, which ties the project to the account
    // that was just recorded.
    EXPECT_EQ(binding->identityId, identityId);
}

} // namespace
} // namespace orvane
