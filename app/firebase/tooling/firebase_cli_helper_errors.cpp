/*
 * Sorts raw Firebase and gcloud output into known failures and words them for the user. The
 * predicates strip colour codes and lower-case the text themselves, so they accept raw output, and
 * friendlyCliError reuses some of them inside one long chain of tests. The first match in that
 * chain wins, so narrow tests have to stand before broad ones. Output that matches nothing is cut
 * down to its most telling line.
 */
#include "app/firebase/tooling/firebase_cli_helper.h"

#include "app/core/app_container.h"
#include "app/platform/app_constant.h"
#include "app/ui/ansi_escapes.h"
#include "app/ui/task_progress.h"

namespace orvane {

namespace {

// Both sides must be in lower case, because the search is case-sensitive; a phrase with a capital
// letter would not match.
bool cliTextHasAny(const QString &lower, std::initializer_list<const char *> phrases)
{
    for (const char *phrase : phrases) {
        if (lower.contains(QLatin1String(phrase)))
            return true;
    }
    return false;
}

bool cliTextHas(const QString &lower, const char *phrase) { return lower.contains(QLatin1String(phrase)); }

// The line a person would read first in a failed run's output.
QString cliMostTellingLine(const QString &plain)
{
    // Noise such as blank lines, Node warnings and the project-listing spinner is dropped first,
    // so it can neither be picked nor count as the last line.
    QStringList lines;
    for (const QString &raw : plain.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.contains(QLatin1String("DeprecationWarning")) ||
            line.startsWith(QLatin1String("(node:")) ||
            line.contains(QLatin1String("Fetching available Firebase projects")))
            continue;
        lines.append(line);
    }
    // Nothing but noise was left, so the whole text is returned; for empty output that is an empty
    // string.
    if (lines.isEmpty())
        return plain.trimmed();
    // A lone line is returned whole, even with an Error: prefix.
    if (lines.size() == 1)
        return lines.first();
    // Searching from the end finds the latest error: "Error: A", "Error: B", "Done" gives "B". The
    // index is signed so that the loop can end below zero.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const QString &line = lines[i];
        // Six is the length of "Error:". An Exception: line is kept whole instead, since the text
        // before the colon names the exception.
        if (line.startsWith(QLatin1String("Error:")))
            return line.mid(6).trimmed();
        if (line.contains(QLatin1String("Exception:")))
            return line;
    }
    return lines.last();
}

} // namespace

bool FirebaseCliHelper::isFirebaseProjectNotFoundError(const QString &output)
{
    const QString lower = stripAnsiEscapes(output).toLower();
    return cliTextHasAny(lower, {"firebaseprojectnotfoundexception", "could not be found on this firebase account"});
}

// The task name is enough on its own; otherwise redirect and duplicate must both appear, in either
// order and not necessarily side by side.
bool FirebaseCliHelper::isDuplicateOAuthRedirectError(const QString &output)
{
    const QString lower = stripAnsiEscapes(output).toLower();
    return cliTextHas(lower, "provision_web_oauth_client_task") ||
           (cliTextHas(lower, "redirect") && cliTextHas(lower, "duplicate"));
}

bool FirebaseCliHelper::isInvalidAuthorizedDomainError(const QString &output)
{
    const QString lower = stripAnsiEscapes(output).toLower();
    return cliTextHasAny(lower, {"invalid_authorized_domain", "invalid authorized domain"});
}

// Covers the failures that mean the setting is already in place, for which friendlyCliError tells
// the user that the work goes on.
bool FirebaseCliHelper::isRecoverableAuthDeployError(const QString &output)
{
    return isDuplicateOAuthRedirectError(output) || isInvalidAuthorizedDomainError(output);
}

QString FirebaseCliHelper::friendlyCliError(const QString &output)
{
    const QString plain = stripAnsiEscapes(output);
    const QString lower = plain.toLower();
    const QString cloudConsole = AppConstant::googleCloudConsoleHost();
    const QString firebaseConsole = AppConstant::firebaseConsoleHost();
    // The looser pair catches other word orders, such as "Project quota exceeded", which neither
    // full phrase matches.
    if (cliTextHasAny(lower, {"allotted project quota", "exceeded your project quota"}) ||
        (cliTextHas(lower, "project quota") && cliTextHas(lower, "exceed")))
        return QStringLiteral("This Google account has no remaining Google Cloud project quota, so a new Firebase "
                              "project cannot be created. Use an existing project, delete unused projects at ") +
               cloudConsole + QStringLiteral(", or request a quota increase.");
    if (isFirebaseProjectNotFoundError(plain))
        return QStringLiteral(
            "Firebase project not found on your account. Wait a moment and try again, or pick an existing project.");
    if (cliTextHasAny(lower, {"cannot run login in non-interactive mode", "tcgetattr/ioctl",
                              "operation not supported on socket", "invalid command name"}) ||
        (cliTextHas(lower, "(file ") && cliTextHas(lower, "line ")))
        return QStringLiteral("Could not open Firebase sign-in. Tap “Try again”.");
    // This matches one exact CLI sentence in lower case, quotes included, so a change in its
    // wording would send the output further down the chain.
    if (cliTextHas(lower, "no targets in firebase.json match '--only auth'"))
        return QStringLiteral("Your Firebase CLI is too old to enable sign-in providers. Retry the connection — "
                              "Orvane will use a newer CLI automatically.");
    if (isDuplicateOAuthRedirectError(plain))
        return QStringLiteral("Google sign-in is already configured for this Firebase project. Orvane will skip web "
                              "OAuth setup and continue.");
    if (isInvalidAuthorizedDomainError(plain))
        return QStringLiteral("This domain is already authorized for sign-in. Orvane will continue.");
    if (cliTextHas(lower, "google cloud sdk") || (cliTextHas(lower, "gcloud") && cliTextHas(lower, "not installed")))
        return QStringLiteral("Orvane is still setting up cloud tools. Wait a moment and try again.");
    if (cliTextHasAny(lower, {"do not currently have an active account", "no credentialed accounts"}))
        return QStringLiteral("Sign in to Firebase in Orvane, then try again.");
    if (cliTextHas(lower, "lien"))
        return QStringLiteral("Google Cloud blocked deleting the Firebase project because a deletion lock is on it. "
                              "Sign in as the project owner and try again.");
    // Has to stand before the general permission test below, which permission_denied would also
    // satisfy. The word create chooses between the two messages; without it the text is taken to
    // come from a delete.
    if (cliTextHasAny(lower, {"caller does not have permission", "permission_denied"})) {
        if (cliTextHas(lower, "create"))
            return QStringLiteral("This Google account cannot create that Firebase project. Accept the Google Cloud "
                                  "terms at ") +
                   cloudConsole + QStringLiteral(", open ") + firebaseConsole +
                   QStringLiteral(" once, or pick an existing project.");
        return QStringLiteral(
            "This Google account cannot delete that Firebase project. You need Owner access on it in Google Cloud.");
    }
    if (cliTextHas(lower, "permission") && cliTextHasAny(lower, {"denied", "forbidden"}))
        return QStringLiteral("Your Google account does not have permission to change this Firebase project.");
    if (cliTextHasAny(lower, {"terms of service", "tos_not_accepted"}))
        return QStringLiteral("This Google account must accept the Google Cloud terms of service in the Firebase "
                              "console, then try Connect again.");
    // Both parts are needed, since not found alone could refer to anything; the service name ties
    // it to the project lookup.
    if (cliTextHas(lower, "cloudresourcemanager") && cliTextHas(lower, "not found"))
        return QStringLiteral("This Firebase project was already removed or could not be found.");
    if (cliTextHas(lower, "invalid characters") && cliTextHasAny(lower, {"display_name", "display name"}))
        return QStringLiteral(
            "The Firebase project name can only use letters, numbers, spaces, and hyphens. Try Connect again.");
    // Mentioning the log file says nothing about the cause, so this stands after the specific
    // tests; any earlier and it would hide them.
    if (cliTextHas(lower, "firebase-debug.log"))
        return QStringLiteral("Could not create the Firebase project. Use an existing project, or confirm this Google "
                              "account can create Google Cloud projects.");
    return cliMostTellingLine(plain);
}

} // namespace orvane
