/*
 * Checks how Firebase projects are created, listed and waited for, against a fake Google server
 * and a fake firebase command. With a stored token the helper talks to the REST endpoints; the
 * tests that clear the credentials push it to the command line instead. Retry waits pass on a
 * virtual clock, so a test can demand the exact number of attempts and milliseconds. The server
 * and the tools record what reached them, and many checks rest on what was not called. The final
 * test covers the text helpers alone.
 */
#include "app/core/errors.h"
#include "app/firebase/tooling/firebase_cli_helper.h"
#include "app/platform/app_settings.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_google_server.h"
#include "tests/fixtures/fake_tools.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Cli = FirebaseCliHelper;
using test::FakeGoogleServer;

// Google on loopback, a signed-in credential file, the kit's tools alone
// on the search path, virtual time.
class FirebaseProjectsTest : public ::testing::Test {
protected:
    // The body runs after all members are built, so the environment already points at the
    // temporary home and the clock exists when signIn writes the credentials.
    FirebaseProjectsTest()
    {
        AppSettings::setOverride("firebaseCliOAuthClientId", "cli-client.apps");
        signIn();
    }
    void signIn()
    {
        // The expiry lies 24 hours ahead on the virtual clock, far beyond the few minutes a test
        // advances, so the token does not run out midway.
        Cli::writeConfigstoreBlob(Json{{"tokens", {{"access_token", "tok"}, {"refresh_token", "rt"},
                                                   {"expiry_date", clock.nowMs() + 24LL * 3600 * 1000}}}});
    }

    // Jumps over the waits between requests (at most 20 s each).
    template<typename T>
    T drive(QCoro::Task<T> &&task)
    {
        // An exception thrown inside the task comes out of this call, which the waitForProject
        // test relies on.
        return test::runOverWaits(clock, std::move(task), 20000);
    }

    // Order matters here: home and tools must exist before the variables that hold their paths,
    // and members are destroyed in reverse, so the folders outlive those variables.
    QTemporaryDir home;
    test::ScopedEnv homeVar{"HOME", QFile::encodeName(home.path())};
    test::ScopedEnv configVar{"XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/.config")};
    test::FakeTools tools;
    test::ScopedEnv path{"PATH", QFile::encodeName(tools.binPath())};
    FakeGoogleServer google;
    test::FakeClock clock;
};

TEST_F(FirebaseProjectsTest, AnExistingProjectTakesOneRead)
{
    // The id is passed with blanks around it but looked up trimmed, otherwise this route would not
    // match.
    google.route("GET", "/v1beta1/projects/shop-app-1", FakeGoogleServer::json(200, R"({"projectId":"shop-app-1"})"));
    const FirebaseCliResult result = drive(Cli::createFirebaseProject("Shop", "  shop-app-1 "));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.combinedOutput(), "");
    // A single request in total means that finding the project ends the work: no creation and no
    // addFirebase call follow.
    EXPECT_EQ(google.requests().size(), 1);
    EXPECT_EQ(google.requests()[0].headers.value("authorization"), "Bearer tok");
}

TEST_F(FirebaseProjectsTest, IdsOutsideGooglesFormAreRefusedBeforeAnyCall)
{
    // A blank id is trimmed to nothing and has its own message. The others break Google's rules
    // for ids: a leading hyphen (which a command line would also read as an option), capitals,
    // fewer than six characters, and a hyphen at the end.
    const struct {
        const char *id;
        QString message;
    } cases[] = {{" ", "Enter a Firebase project ID."},
                 {"--help", Cli::invalidProjectIdMessage},
                 {"Shop-App", Cli::invalidProjectIdMessage},
                 {"shop", Cli::invalidProjectIdMessage},
                 {"shop-app-", Cli::invalidProjectIdMessage}};
    for (const auto &c : cases) {
        const FirebaseCliResult result = drive(Cli::createFirebaseProject("Shop", c.id));
        EXPECT_EQ(result.exitCode, 1) << c.id;
        EXPECT_EQ(result.stderrText, c.message) << c.id;
    }
    EXPECT_TRUE(google.requests().isEmpty());
    EXPECT_TRUE(tools.calls("firebase").isEmpty());
}

TEST_F(FirebaseProjectsTest, ADeniedCreationWithTwoOrganisationsStopsThere)
{
    // The command is installed on purpose: the empty call list below then shows that a 403 does
    // not fall back to it, not merely that it was absent.
    tools.add("firebase");
    google.route("GET", "/v1/projects/shop-app-1", FakeGoogleServer::json(404, R"({"error":{"message":"not here"}})"));
    google.route("POST", "/v1/projects", FakeGoogleServer::json(403, R"({"error":{"message":"Caller lacks rights."}})"));
    google.route("GET", "/v1/organizations",
                 FakeGoogleServer::json(200, R"({"organizations":[{"name":"organizations/1"},{"name":"organizations/2"}]})"));
    const FirebaseCliResult result = drive(Cli::createFirebaseProject("Shop App", "shop-app-1"));
    // On the REST path the exit code carries the HTTP status and the error text is the server's
    // own message.
    EXPECT_EQ(result.exitCode, 403);
    EXPECT_EQ(result.stderrText, "Caller lacks rights.");
    const QList<test::FakeRequest> posts = google.requests("POST", "/v1/projects");
    // With two organisations there is no single parent to choose, so the plain creation is not
    // repeated.
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].body, R"({"projectId":"shop-app-1","name":"Shop App"})");
    EXPECT_EQ(google.requests("GET", "/v1/organizations").size(), 1);
    EXPECT_TRUE(tools.calls("firebase").isEmpty());

    // One organisation: the creation is repeated under it.
    google.route("GET", "/v1/organizations", FakeGoogleServer::json(200, R"({"organizations":[{"name":"organizations/ 77 "}]})"));
    (void)drive(Cli::createFirebaseProject("Shop App", "shop-app-1"));
    const QList<test::FakeRequest> again = google.requests("POST", "/v1/projects");
    // Requests add up over both runs: one from the first, then a plain attempt and one with a
    // parent from the second. The last is index 2, and its id "77" comes from "organizations/ 77 "
    // with the prefix and blanks removed.
    ASSERT_EQ(again.size(), 3);
    EXPECT_EQ(again[2].body, R"({"projectId":"shop-app-1","name":"Shop App","parent":{"type":"organization","id":"77"}})");
}

TEST_F(FirebaseProjectsTest, AddingFirebaseRetriesOnItsClock)
{
    // The state is matched despite lower case and a trailing blank: the project counts as
    // existing, so no creation is posted in the loop below.
    google.route("GET", "/v1/projects/shop-app-1", FakeGoogleServer::json(200, R"({"lifecycleState":"active "})"));
    const struct {
        const char *label;
        int status;
        int attempts;
        qint64 elapsedMs;
        QString message;
    } cases[] = {
        // Attempts at 0, 2, 6, 12, 20 and 30 s: the one past 28 s ends it.
        {"403 until the deadline", 403, 6, 30000,
         "Google Cloud created the project, but Firebase could not be added. Open console.firebase.google.com once to "
         "accept the terms, then use “Use existing” or Connect again."},
        // Waits of 2, 4, ... 18 s.
        {"ten 404s", 404, 10, 90000, "not ready"},
    };
    for (const auto &c : cases) {
        google.route("POST", "/v1beta1/projects/shop-app-1:addFirebase",
                     FakeGoogleServer::json(c.status, R"({"error":{"message":"not ready"}})"));
        // The server keeps the requests of earlier cases, so each case counts only what it adds.
        const int before = google.requests("POST", "/v1beta1/projects/shop-app-1:addFirebase").size();
        const qint64 start = clock.nowMs();
        const FirebaseCliResult result = drive(Cli::createFirebaseProject("Shop", "shop-app-1"));
        EXPECT_EQ(result.exitCode, c.status) << c.label;
        // A lasting 403 is replaced by advice about accepting the terms, while a lasting 404
        // passes on the server's text.
        EXPECT_EQ(result.stderrText, c.message) << c.label;
        EXPECT_EQ(google.requests("POST", "/v1beta1/projects/shop-app-1:addFirebase").size() - before, c.attempts)
            << c.label;
        // Waits grow by 2 s each time. For the 403 they are 2 + 4 + 6 + 8 + 10 = 30 s between six
        // attempts; for the 404 the nine waits between ten attempts add up to 90 s.
        EXPECT_EQ(clock.nowMs() - start, c.elapsedMs) << c.label;
        EXPECT_TRUE(google.requests("POST", "/v1/projects").isEmpty()) << c.label;
    }

    // Added at once, then readable on the second look.
    google.route("POST", "/v1beta1/projects/shop-app-1:addFirebase",
                 FakeGoogleServer::json(200, R"({"name":"operations/add.1","done":false})"));
    google.route("GET", "/v1beta1/operations/add.1", FakeGoogleServer::json(200, R"({"name":"operations/add.1","done":true})"));
    // The first 404 answers the check made before anything is added; the second 404 and the 200
    // are the two looks afterwards.
    google.routeSequence("GET", "/v1beta1/projects/shop-app-1",
                         {FakeGoogleServer::json(404, "{}"), FakeGoogleServer::json(404, "{}"),
                          FakeGoogleServer::json(200, R"({"projectId":"shop-app-1"})")});
    const FirebaseCliResult added = drive(Cli::createFirebaseProject("Shop", "shop-app-1"));
    EXPECT_EQ(added.exitCode, 0);
    // The operation was returned with done false, so it has to be polled, and one reply with done
    // true is enough.
    EXPECT_EQ(google.requests("GET", "/v1beta1/operations/add.1").size(), 1);
}

TEST_F(FirebaseProjectsTest, WithoutATokenTheCommandLineCreatesAndItsLogExplains)
{
    Cli::clearStoredCredentials();
    test::FakeTools::Behaviour failing;
    failing.err = "Error: Failed to create project.\n";
    failing.exitCode = 2;
    // The script leaves its log in the folder the command runs in. Of its three lines only the
    // quota one is useful: the first gives just a status, and the last points to the log itself.
    failing.script = "printf 'FirebaseError: HTTP 400\\nFirebaseError: Quota exceeded for new projects.\\n"
                     "FirebaseError: see firebase-debug.log for details\\n' > firebase-debug.log\n";
    tools.add("firebase", failing);
    const FirebaseCliResult result = drive(Cli::createFirebaseProject("Shop App", "shop-app-1"));
    EXPECT_EQ(result.exitCode, 2);
    // The command's own error comes first and the reason found in the log is appended, without its
    // FirebaseError prefix.
    EXPECT_EQ(result.stderrText, "Error: Failed to create project.\nQuota exceeded for new projects.");
    ASSERT_EQ(tools.calls("firebase").size(), 1);
    const test::FakeTools::Call call = tools.calls("firebase")[0];
    // The display name travels as one argument, so its space does not split it.
    EXPECT_EQ(call.arguments, (QStringList{"--non-interactive", "--debug", "projects:create", "shop-app-1",
                                           "--display-name=Shop App"}));
    EXPECT_TRUE(QFileInfo(call.folder).fileName().startsWith("orvane_firebase_create_")) << call.folder.toStdString();
    // The working folder is temporary and gone afterwards, so the log must be read before the
    // folder is removed.
    EXPECT_FALSE(QFileInfo::exists(call.folder));
    EXPECT_TRUE(google.requests().isEmpty());
}

TEST_F(FirebaseProjectsTest, ListingReadsPagesAndFallsBackToTheCommandLine)
{
    // The first page holds a repeated id, an empty id and an entry without a name; the second page
    // fails.
    google.routeSequence("GET", "/v1beta1/projects",
                         {FakeGoogleServer::json(200, R"({"results":[{"projectId":"b","displayName":"beta"},)"
                                                      R"({"projectId":"a"},{"projectId":"b"},{"projectId":""}],"nextPageToken":"t2"})"),
                          FakeGoogleServer::json(500, "oops")});
    const QList<FirebaseProjectSummary> listed = drive(Cli::listProjects());
    // The failed second page does not discard the first. The duplicate and the empty id are
    // dropped, "a" takes its id as its name, and sorting by name puts it before "beta".
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].projectId, "a");
    EXPECT_EQ(listed[0].displayName, "a");
    EXPECT_EQ(listed[1].displayName, "beta");
    const QList<test::FakeRequest> pages = google.requests("GET", "/v1beta1/projects");
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages[0].query, "pageSize=100");
    EXPECT_EQ(pages[1].query, "pageSize=100&pageToken=t2");

    // No usable token: the command line lists.
    Cli::clearStoredCredentials();
    tools.add("firebase", {.out = R"({"status":"success","result":[{"projectId":"z","displayName":" "},)"
                                  R"({"projectId":"m","displayName":"Beta"},{"projectId":"z","displayName":"Dup"}]})"});
    const QList<FirebaseProjectSummary> fromCli = drive(Cli::listProjects());
    // The same clean-up applies to the command's reply: the first z wins over "Dup", its blank
    // name becomes the id, and "Beta" sorts ahead of it.
    ASSERT_EQ(fromCli.size(), 2);
    EXPECT_EQ(fromCli[0].displayName, "Beta");
    EXPECT_EQ(fromCli[1].displayName, "z");
    EXPECT_EQ(tools.calls("firebase").last().arguments, (QStringList{"--non-interactive", "projects:list", "--json"}));
    // A name that is a number makes the whole reply unusable: the result is an empty list and a
    // log line, not an exception.
    tools.add("firebase", {.out = R"({"result":[{"projectId":"z","displayName":5}]})"});
    test::LogCapture logs;
    EXPECT_TRUE(drive(Cli::listProjects()).isEmpty());
    EXPECT_TRUE(logs.contains("FirebaseCliHelper.listProjects: "));
}

TEST_F(FirebaseProjectsTest, WaitingForAProjectNeverSeenEndsWithItsText)
{
    Cli::clearStoredCredentials();
    // The command fails each time it is run, yet the caller sees the text about visibility below,
    // not the command's error.
    tools.add("firebase", {.exitCode = 1});
    const qint64 start = clock.nowMs();
    try {
        drive(Cli::waitForProject(" shop-app-1 "));
        // Reached only if the wait returns normally, which would otherwise let the test pass
        // without checking the message.
        ADD_FAILURE() << "no failure";
    } catch (const OrvaneError &error) {
        EXPECT_EQ(error.message(), "Firebase project \"shop-app-1\" is not visible yet. Check the Firebase console, then "
                                   "try again.");
    }
    EXPECT_EQ(clock.nowMs() - start, 90000);
}

TEST(FirebaseProjectTextsTest, NamesOutputsAndLogsAreRead)
{
    // Characters outside the accepted set are dropped, runs of white space become one blank, and
    // the result is cut to 30 characters. If too little is left, the id is used, as for "ÄÖÜ";
    // with "ab" the id "a-b" is too short as well, so the fixed name remains.
    const struct {
        const char *name;
        const char *id;
        const char *cleaned;
    } names[] = {
        {"  Shop's \"Best\" App! - v2 ", "x", "Shop's \"Best\" App! - v2"},
        {"ÄÖÜ", "shop-app-1", "shop-app-1"},
        {"ab", "a-b", "Orvane app"},
        {"An extremely long project display name here", "x", "An extremely long project disp"},
        {"Café   au\tlait", "x", "Caf au lait"},
    };
    for (const auto &n : names)
        EXPECT_EQ(Cli::sanitizeGcpProjectDisplayName(QString::fromUtf8(n.name), n.id), QString::fromUtf8(n.cleaned)) << n.name;

    // Text that is not JSON, such as a table, counts as having parameters. JSON must be an object
    // with a non-empty parameters or parameterGroups entry; a group counts even when it is empty
    // itself.
    EXPECT_TRUE(Cli::remoteConfigOutputHasParameters("Key         Value\nisMaintenance  false"));
    EXPECT_FALSE(Cli::remoteConfigOutputHasParameters(R"({"parameters":{}})"));
    EXPECT_TRUE(Cli::remoteConfigOutputHasParameters(R"({"parameterGroups":{"g":{}}})"));
    EXPECT_FALSE(Cli::remoteConfigOutputHasParameters("[1]"));
    EXPECT_FALSE(Cli::remoteConfigOutputHasParameters("  "));

    // Colour codes are removed before matching, and the later line is passed over because it only
    // refers to the log file.
    EXPECT_EQ(Cli::extractFirebaseDebugLogError("\x1b[31mFirebaseError: \x1b[0m one\nFirebaseError: Check firebase-debug.log"),
              QStringLiteral("one"));
    // Without a FirebaseError line, the text after the HTTP status and comma is used.
    EXPECT_EQ(Cli::extractFirebaseDebugLogError("[debug] HTTP Error: 409, Requested entity already exists"),
              QStringLiteral("Requested entity already exists"));
    EXPECT_EQ(Cli::extractFirebaseDebugLogError("nothing telling"), std::nullopt);
}

} // namespace
} // namespace orvane
