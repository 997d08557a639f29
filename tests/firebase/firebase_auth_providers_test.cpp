/*
 * Checks the calls that set up Firebase sign-in: authorized domains, the email, anonymous, Apple
 * and Google providers, and the upload of debug certificate fingerprints. Requests go to a fake
 * Google server whose routes a test fills before each call, and a test then inspects what was
 * sent. The helpers read their token from a credential file in a temporary home, which signOut()
 * empties. Much of the checking concerns requests that must not happen, so the tests count them as
 * the steps go on.
 */
#include "app/firebase/tooling/firebase_android_sha_helper.h"
#include "app/firebase/tooling/firebase_auth_providers_helper.h"
#include "app/firebase/tooling/firebase_cli_helper.h"
#include "app/platform/app_settings.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_google_server.h"
#include "tests/fixtures/fake_tools.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/task_runner.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Providers = FirebaseAuthProvidersHelper;
using Sha = FirebaseAndroidShaHelper;
using test::FakeGoogleServer;

// Parsing and dumping again removes differences in spacing, while the member order still has to
// match the expected text.
Json providersBody(const test::FakeRequest &request) { return Json::parse(request.body.toStdString()); }

// Google on loopback, the kit's tools alone on the search path, and a
// signed-in credential file unless a test signs out.
class FirebaseAuthProvidersTest : public ::testing::Test {
protected:
    // Runs after the members are built, so the home variables already point at the temporary
    // folder when the credential file is written. The token expires 24 hours ahead on the fake
    // clock, so it counts as current and "tok" is sent without a refresh.
    FirebaseAuthProvidersTest()
    {
        AppSettings::setOverride("firebaseCliOAuthClientId", "cli-client.apps");
        FirebaseCliHelper::writeConfigstoreBlob(Json{{"tokens", {{"access_token", "tok"}, {"refresh_token", "rt"},
                                                                 {"expiry_date", clock.nowMs() + 24LL * 3600 * 1000}}}});
    }
    void signOut() { FirebaseCliHelper::writeConfigstoreBlob(Json::object()); }

    QTemporaryDir home;
    // Reads the path of the folder declared above it, so the two must keep this order; the same
    // holds for the tools and the search path below.
    test::ScopedEnv homeVar{"HOME", QFile::encodeName(home.path())};
    test::ScopedEnv configVar{"XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/.config")};
    test::FakeTools tools;
    test::ScopedEnv path{"PATH", QFile::encodeName(tools.binPath())};
    test::ScopedEnv javaHome{"JAVA_HOME", ""};
    FakeGoogleServer google;
    test::FakeClock clock;
    QTemporaryDir project;
};

TEST_F(FirebaseAuthProvidersTest, DomainsMergeAndACompleteListSendsNoPatch)
{
    EXPECT_EQ(Providers::mergeAuthorizedDomains({" shop.example ", "", "shop.example", "localhost"}, " shop-1 "),
              (QStringList{"shop.example", "localhost", "127.0.0.1", "shop-1.firebaseapp.com", "shop-1.web.app"}));
    EXPECT_EQ(Providers::mergeAuthorizedDomains({}, ""), (QStringList{"localhost", "127.0.0.1"}));

    const QString config = "/admin/v2/projects/shop-1/config";
    google.route("GET", config, FakeGoogleServer::json(200, R"({"authorizedDomains":["shop.example"," ","shop.example"]})"));
    google.route("PATCH", config, FakeGoogleServer::json(200, "{}"));
    // The blanks around the project id must be gone before it becomes part of the path, or the
    // routes above would not match.
    EXPECT_TRUE(test::runTask(Providers::ensureAuthorizedDomains(" shop-1 ")));
    ASSERT_EQ(google.requests("PATCH", config).size(), 1);
    const test::FakeRequest patch = google.requests("PATCH", config)[0];
    // The mask limits the update to the domain list, so the rest of the project's configuration is
    // left as it is.
    EXPECT_EQ(patch.query, "updateMask=authorizedDomains");
    EXPECT_EQ(providersBody(patch).dump(),
              R"({"authorizedDomains":["shop.example","localhost","127.0.0.1","shop-1.firebaseapp.com","shop-1.web.app"]})");
    EXPECT_EQ(patch.headers.value("authorization"), "Bearer tok");
    EXPECT_EQ(patch.headers.value("x-goog-user-project"), "shop-1");
    EXPECT_EQ(patch.headers.value("content-type"), "application/json");

    // The four required domains and a custom one, in a different order: completeness is judged by
    // content, so a mere difference in order causes no write.
    google.route("GET", config,
                 FakeGoogleServer::json(200, R"({"authorizedDomains":["shop-1.web.app","127.0.0.1","custom.example",)"
                                             R"("localhost","shop-1.firebaseapp.com"]})"));
    EXPECT_TRUE(test::runTask(Providers::ensureAuthorizedDomains("shop-1")));
    EXPECT_EQ(google.requests("PATCH", config).size(), 1) << "a complete list is not written";

    test::LogCapture logs;
    google.route("GET", config, FakeGoogleServer::json(500, "down"));
    EXPECT_FALSE(test::runTask(Providers::ensureAuthorizedDomains("shop-1")));
    // After a failed read the existing domains are unknown, and writing the defaults then could
    // drop custom ones.
    EXPECT_EQ(google.requests("PATCH", config).size(), 1) << "a refused read writes nothing";
    EXPECT_TRUE(logs.contains("FirebaseAuthProvidersHelper: config GET failed (500) down"));
    google.route("GET", config, FakeGoogleServer::json(200, "[1]"));
    EXPECT_TRUE(test::runTask(Providers::ensureAuthorizedDomains("shop-1")));
    EXPECT_EQ(google.requests("PATCH", config).size(), 2) << "a body that is no object counts as no domains";
}

TEST_F(FirebaseAuthProvidersTest, EmailAppleAndGoogleProviders)
{
    const QString config = "/admin/v2/projects/shop-1/config";
    google.route("PATCH", config, FakeGoogleServer::json(200, "{}"));
    EXPECT_TRUE(test::runTask(Providers::enableEmailPasswordAndAnonymous("shop-1")));
    const test::FakeRequest email = google.requests("PATCH", config).last();
    // Both providers are switched on in one request, and the mask names just these two parts of
    // the sign-in settings.
    EXPECT_EQ(email.query, "updateMask=signIn.email,signIn.anonymous");
    EXPECT_EQ(providersBody(email).dump(),
              R"({"signIn":{"email":{"enabled":true,"passwordRequired":true},"anonymous":{"enabled":true}}})");

    const QString idps = "/v2/projects/shop-1/defaultSupportedIdpConfigs";
    // The conflict answer means that the provider already exists, which leads to an update of that
    // provider instead of a failure.
    google.route("POST", idps, FakeGoogleServer::json(409, R"({"error":{"message":"exists"}})"));
    google.route("PATCH", idps + "/apple.com", FakeGoogleServer::json(200, "{}"));
    EXPECT_TRUE(test::runTask(Providers::enableAppleSignIn("shop-1", " com.shop.ios ")));
    ASSERT_EQ(google.requests("POST", idps).size(), 1);
    EXPECT_EQ(google.requests("POST", idps)[0].query, "idpId=apple.com");
    EXPECT_EQ(google.requests("PATCH", idps + "/apple.com")[0].body, google.requests("POST", idps)[0].body)
        << "an existing provider is updated with the same body";
    EXPECT_EQ(providersBody(google.requests("POST", idps)[0]).dump(),
              R"({"name":"projects/shop-1/defaultSupportedIdpConfigs/apple.com","enabled":true,)"
              R"("appleSignInConfig":{"bundleIds":["com.shop.ios"]}})");
    // A blank bundle id leaves the list out altogether instead of sending a list with a blank
    // entry.
    EXPECT_EQ(Providers::buildAppleIdpConfig("p", "  ").dump(),
              R"({"name":"projects/p/defaultSupportedIdpConfigs/apple.com","enabled":true,"appleSignInConfig":{}})");

    const QString googleIdp = idps + "/google.com";
    // Id and secret are read independently: a blank id becomes none while the secret beside it is
    // kept. A body that is not an object gives neither.
    const struct {
        QByteArray body;
        FirebaseGoogleIdpCredentials expected;
    } idpCases[] = {
        {R"({"clientId":" web.apps ","clientSecret":"s3"})", {QString("web.apps"), QString("s3")}},
        {R"({"clientId":"web.apps"})", {QString("web.apps"), std::nullopt}},
        {R"({"clientId":"  ","clientSecret":"s"})", {std::nullopt, QString("s")}},
        {R"(["not an object"])", {}},
    };
    for (const auto &c : idpCases) {
        google.route("GET", googleIdp, FakeGoogleServer::json(200, c.body));
        EXPECT_EQ(test::runTask(Providers::fetchGoogleIdpCredentials("shop-1")), c.expected) << c.body.toStdString();
    }
}

TEST_F(FirebaseAuthProvidersTest, WithoutATokenOrAProjectNothingIsSent)
{
    // Still signed in at this point, so the missing project id alone is what stops these two
    // calls.
    EXPECT_FALSE(test::runTask(Providers::ensureAuthorizedDomains("  ")));
    EXPECT_TRUE(test::runTask(Providers::fetchGoogleIdpCredentials("")).isUnavailable());
    signOut();
    // Starts after the calls with a blank project, so the count below covers the four signed-out
    // calls.
    test::LogCapture logs;
    EXPECT_FALSE(test::runTask(Providers::enableEmailPasswordAndAnonymous("shop-1")));
    EXPECT_FALSE(test::runTask(Providers::ensureAuthorizedDomains("shop-1")));
    EXPECT_FALSE(test::runTask(Providers::enableAppleSignIn("shop-1", "a.b")));
    EXPECT_TRUE(test::runTask(Providers::fetchGoogleIdpCredentials("shop-1")).isUnavailable());
    EXPECT_TRUE(google.requests().isEmpty());
    // Four calls, three lines: one of them reports its missing token through its result and not in
    // this wording.
    EXPECT_EQ(logs.lines().filter("Firebase sign-in required.").size(), 3);
    EXPECT_TRUE(logs.contains("FirebaseAuthProvidersHelper: skip Apple — Firebase sign-in required."));
}

TEST_F(FirebaseAuthProvidersTest, OnlyTheMissingDebugFingerprintIsPosted)
{
    // Colons are removed and letters raised to upper case, so "ab:cd:01" becomes ABCD01. That
    // common form is what lets hashes from different sources be compared.
    EXPECT_EQ(Sha::parseKeytoolFingerprints("SHA1: ab:cd:01\n\t SHA256: 0a:0b:ff\n"),
              (QList<FirebaseAndroidShaCert>{{"ABCD01", "SHA_1"}, {"0A0BFF", "SHA_256"}}));
    EXPECT_TRUE(Sha::parseKeytoolFingerprints("Alias name: androiddebugkey\n").isEmpty());
    // The colons of the app id are percent-encoded because the id is a single path segment.
    EXPECT_EQ(Sha::shaUploadPath("1:42:android:ab", "shop-1"), "projects/shop-1/androidApps/1%3A42%3Aandroid%3Aab/sha");
    EXPECT_EQ(Sha::androidAppIdFromGoogleServices("not json"), std::nullopt);

    // The app id comes from the first client. Its OAuth entries hold one certificate hash, the
    // debug key's SHA-1, and one entry without Android details that has to be tolerated.
    const QByteArray services = R"({"client":[{"client_info":{"mobilesdk_app_id":"1:42:android:ab"},)"
                                R"("oauth_client":[{"android_info":{"certificate_hash":"ab:cd:01"}},{"client_type":3}]},)"
                                R"({"client_info":{"mobilesdk_app_id":"other"}}]})";
    ASSERT_TRUE(test::writeTestFile(project.path() + "/android/app/google-services.json", services));
    ASSERT_TRUE(test::writeTestFile(project.path() + "/android/app/debug.keystore", "keystore"));
    test::FakeTools::Behaviour keytool;
    // Prints the SHA-1 in upper case while the services file has it in lower case; they must still
    // count as the same, which leaves just the SHA-256 to upload.
    keytool.out = "Certificate fingerprints:\n\t SHA1: AB:CD:01\n\t SHA256: 0A:0B:FF\n";
    tools.add("keytool", keytool);
    // The server may see the app id's colons encoded or not.
    const QStringList uploads{"/v1beta1/projects/shop-1/androidApps/1:42:android:ab/sha",
                              "/v1beta1/projects/shop-1/androidApps/1%3A42%3Aandroid%3Aab/sha"};
    // Both spellings are routed, so the test does not depend on how the server decodes the path.
    for (const QString &upload : uploads)
        google.route("POST", upload, FakeGoogleServer::json(200, "{}"));

    EXPECT_TRUE(test::runTask(Sha::ensureDebugShaRegistered(" shop-1 ", project.path())));
    const QList<test::FakeRequest> posts = google.requests("POST");
    // One upload for two fingerprints: the registered SHA-1 was skipped.
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(providersBody(posts[0]).dump(), R"({"shaHash":"0A0BFF","certType":"SHA_256"})");
    EXPECT_EQ(posts[0].headers.value("x-goog-user-project"), "shop-1");
    EXPECT_EQ(posts[0].headers.value("authorization"), "Bearer tok");
    const QStringList arguments = tools.calls("keytool")[0].arguments;
    // Checks the leading arguments only, so the password and alias options after them are left
    // open.
    EXPECT_EQ(arguments.mid(0, 4), (QStringList{"-list", "-v", "-keystore", project.path() + "/android/app/debug.keystore"}));

    test::LogCapture logs;
    for (const QString &upload : uploads)
        google.route("POST", upload, FakeGoogleServer::json(409, "exists"));
    // The result says whether something new was registered. A conflict means the fingerprint is
    // already there, so it gives false but is not logged as a failed upload.
    EXPECT_FALSE(test::runTask(Sha::ensureDebugShaRegistered("shop-1", project.path()))) << "409 is not counted";
    EXPECT_FALSE(logs.contains("SHA POST failed"));

    tools.add("keytool", {"Alias name: androiddebugkey\n", "", 0});
    EXPECT_FALSE(test::runTask(Sha::ensureDebugShaRegistered("shop-1", project.path())));
    EXPECT_TRUE(logs.contains("FirebaseAndroidShaHelper: no debug keystore SHA (keytool missing?)"));
    // One upload from the first run and one from the conflict run; the run without fingerprints
    // stopped before sending.
    EXPECT_EQ(google.requests("POST").size(), 2);
}

TEST_F(FirebaseAuthProvidersTest, NoFingerprintIsPostedWithoutAToken)
{
    // This file lists no certificate hashes, so both fingerprints would be due for upload and the
    // missing token is the one thing that prevents it.
    ASSERT_TRUE(test::writeTestFile(project.path() + "/android/app/google-services.json",
                                    R"({"client":[{"client_info":{"mobilesdk_app_id":"1:a"}}]})"));
    ASSERT_TRUE(test::writeTestFile(project.path() + "/android/app/debug.keystore", "keystore"));
    tools.add("keytool", {"SHA1: 01\nSHA256: 02\n", "", 0});
    signOut();
    test::LogCapture logs;
    EXPECT_FALSE(test::runTask(Sha::ensureDebugShaRegistered("shop-1", project.path())));
    EXPECT_TRUE(logs.contains("FirebaseAndroidShaHelper: skip SHA — Firebase sign-in required."));
    EXPECT_TRUE(google.requests().isEmpty());
}

} // namespace
} // namespace orvane
