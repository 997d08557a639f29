#include "app/firebase/tooling/firebase_cli_helper.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Cli = FirebaseCliHelper;

TEST(FirebaseCliErrorTextTest, EachKnownFailureHasItsSentence)
{
    const struct {
        const char *output;
        QString answer;
    } cases[] = {
        {"Error: The caller has exceeded your project quota.",
         "This Google account has no remaining Google Cloud project quota, so a new Firebase project cannot be created. "
         "Use an existing project, delete unused projects at console.cloud.google.com, or request a quota increase."},
        {"FirebaseProjectNotFoundException: x",
         "Firebase project not found on your account. Wait a moment and try again, or pick an existing project."},
        {"Cannot run login in non-interactive mode.", "Could not open Firebase sign-in. Tap “Try again”."},
        {"error (file /x.js, line 3)", "Could not open Firebase sign-in. Tap “Try again”."},
        {"No targets in firebase.json match '--only auth'",
         "Your Firebase CLI is too old to enable sign-in providers. Retry the connection — Orvane will use a newer CLI "
         "automatically."},
        {"Task PROVISION_WEB_OAUTH_CLIENT_TASK failed",
         "Google sign-in is already configured for this Firebase project. Orvane will skip web OAuth setup and continue."},
        {"INVALID_AUTHORIZED_DOMAIN: example.com", "This domain is already authorized for sign-in. Orvane will continue."},
        {"gcloud: command not installed", "Orvane is still setting up cloud tools. Wait a moment and try again."},
        {"No credentialed accounts.", "Sign in to Firebase in Orvane, then try again."},
        {"A lien exists on the project", "Google Cloud blocked deleting the Firebase project because a deletion lock is on "
                                         "it. Sign in as the project owner and try again."},
        {"\x1b[31mHTTP Error: 403, The caller does not have permission\x1b[0m\nwhile trying to create the project",
         "This Google account cannot create that Firebase project. Accept the Google Cloud terms at "
         "console.cloud.google.com, open console.firebase.google.com once, or pick an existing project."},
        {"\x1b[31mHTTP Error: 403, The caller does not have permission\x1b[0m",
         "This Google account cannot delete that Firebase project. You need Owner access on it in Google Cloud."},
        {"Permission was denied for this call", "Your Google account does not have permission to change this Firebase project."},
        {"TOS_NOT_ACCEPTED", "This Google account must accept the Google Cloud terms of service in the Firebase console, "
                             "then try Connect again."},
        {"cloudresourcemanager.googleapis.com: project not found",
         "This Firebase project was already removed or could not be found."},
        {"Project display_name contains invalid characters",
         "The Firebase project name can only use letters, numbers, spaces, and hyphens. Try Connect again."},
        {"Error: An unexpected error has occurred. See firebase-debug.log",
         "Could not create the Firebase project. Use an existing project, or confirm this Google account can create Google "
         "Cloud projects."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Cli::friendlyCliError(QString::fromUtf8(c.output)), c.answer) << c.output;
}

TEST(FirebaseCliErrorTextTest, OtherFailuresGiveTheirMostTellingLine)
{
    const struct {
        const char *output;
        const char *answer;
    } cases[] = {
        {"i  Fetching available Firebase projects...\nError:   Something broke\nRun with --debug for details", "Something broke"},
        {"first line\nsecond line\n(node:123) [DEP0040] DeprecationWarning: punycode", "second line"},
        {"step one\nStateException: bad thing\nclosing hint", "StateException: bad thing"},
        {"  just one line  \n\n", "just one line"},
        {"  \n (node:1) warning\n", "(node:1) warning"},
        {"", ""},
        {"a\nb\nc", "c"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Cli::friendlyCliError(QString::fromUtf8(c.output)), QString::fromUtf8(c.answer)) << c.output;
}

TEST(FirebaseCliErrorTextTest, DeployFailuresAreClassified)
{
    const struct {
        const char *output;
        bool notFound;
        bool duplicateRedirect;
        bool invalidDomain;
    } cases[] = {
        {"Project could not be found on this Firebase account", true, false, false},
        {"Duplicate redirect URI", false, true, false},
        {"PROVISION_WEB_OAUTH_CLIENT_TASK", false, true, false},
        {"invalid authorized domain", false, false, true},
        {"redirect only", false, false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Cli::isFirebaseProjectNotFoundError(c.output), c.notFound) << c.output;
        EXPECT_EQ(Cli::isDuplicateOAuthRedirectError(c.output), c.duplicateRedirect) << c.output;
        EXPECT_EQ(Cli::isInvalidAuthorizedDomainError(c.output), c.invalidDomain) << c.output;
        EXPECT_EQ(Cli::isRecoverableAuthDeployError(c.output), c.duplicateRedirect || c.invalidDomain) << c.output;
    }
}

} // namespace
} // namespace orvane
