/*
 * Deletes a Google Cloud project and treats one that is already gone, or on its way out, as
 * success. The REST route comes first: look the project up, send the delete, wait for any
 * operation it starts, and if a lien blocks it, remove the liens and try once more. When that
 * route fails or has no token, a signed-in gcloud gets a turn. Replies are judged by exit code, by
 * the JSON lifecycle state and by phrases in the text, and the same checks are used after each
 * step.
 */
#include "app/firebase/tooling/firebase_cli_helper.h"

#include "app/core/app_container.h"
#include "app/core/log.h"
#include "app/core/ordered_json.h"
#include "app/platform/app_constant.h"
#include "app/ui/ansi_escapes.h"
#include "app/ui/task_progress.h"

#include <QUrlQuery>

namespace orvane {

namespace {

// The path is appended as it stands, so callers pass a full resource name such as liens/abc and
// escape whatever needs it.
QUrl deletionResourceUrl(const QString &path)
{
    return QUrl(AppConstant::cloudResourceManagerBaseUrl() + QStringLiteral("/v1/") + path);
}

// Escaping keeps the id within one path segment: a/b becomes a%2Fb.
QUrl deletionProjectUrl(const QString &projectId)
{
    return deletionResourceUrl(QStringLiteral("projects/") + QString::fromLatin1(QUrl::toPercentEncoding(projectId)));
}

// The search is case-sensitive, so the text must already be lower-cased and the phrases written in
// lower case.
bool deletionHasAny(const QString &lower, std::initializer_list<const char *> phrases)
{
    for (const char *phrase : phrases) {
        if (lower.contains(QLatin1String(phrase)))
            return true;
    }
    return false;
}

FirebaseCliResult deletionOk() { return FirebaseCliResult{0, QString(), QString()}; }

// Gone means a 404, a lifecycle state that says deletion is under way, or an error text that says
// so. The first two settle it before any text is read; for the text, a lien match outranks the
// already-deleted phrases.
bool deletionShowsGone(const FirebaseCliResult &result)
{
    if (result.exitCode == 404 || FirebaseCliHelper::googleCloudProjectIsPendingDelete(result.stdoutText))
        return true;
    const QString output = result.combinedOutput();
    return !FirebaseCliHelper::isGoogleProjectDeleteBlockedByLien(output) &&
           FirebaseCliHelper::isGoogleProjectAlreadyDeletedError(output);
}

// Turns the reply to a delete call into a final outcome. Exit code 0 is not enough, because the
// reply may describe an operation that is still running or one that has finished with an error.
QCoro::Task<FirebaseCliResult> deletionFinish(FirebaseCliResult result, QString token)
{
    if (deletionShowsGone(result))
        co_return deletionOk();
    if (result.exitCode == 0) {
        const std::optional<QString> operation = FirebaseCliHelper::googleOperationName(result.stdoutText);
        // An operation still running is polled to its end; a name such as operations/x is resolved
        // against the same base address as the project.
        if (operation && !FirebaseCliHelper::googleOperationIsDone(result.stdoutText)) {
            QCoro::Task<FirebaseCliResult> waiting = FirebaseCliHelper::_awaitGoogleJsonOperation(
                token, deletionResourceUrl(*operation), FirebaseCliHelper::deleteTimeoutMessage);
            const FirebaseCliResult waited = co_await std::move(waiting);
            if (deletionShowsGone(waited))
                co_return deletionOk();
            co_return waited;
        }
        const std::optional<QString> error = FirebaseCliHelper::googleOperationErrorMessage(result.stdoutText);
        if (error && !error->isEmpty()) {
            if (FirebaseCliHelper::isGoogleProjectAlreadyDeletedError(*error))
                co_return deletionOk();
            // The call itself succeeded but its operation did not, so the exit code becomes 1 and
            // the message moves to the error text, where callers can match it for a lien.
            co_return FirebaseCliResult{1, result.stdoutText, *error};
        }
    }
    co_return result;
}

// Best effort: failures are logged and not returned, because the caller repeats the delete anyway
// and that reply shows whether the lock is off.
QCoro::Task<void> deletionRemoveLiens(QString token, QString projectId)
{
    QUrl listing = deletionResourceUrl(QStringLiteral("liens"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("parent"), QStringLiteral("projects/") + projectId);
    listing.setQuery(query);
    QCoro::Task<FirebaseCliResult> listingCall = FirebaseCliHelper::_httpJson("GET", token, listing);
    const FirebaseCliResult listed = co_await std::move(listingCall);
    if (listed.exitCode != 0) {
        log(QStringLiteral("FirebaseCliHelper: could not list project liens \u2014 ") + listed.combinedOutput());
        co_return;
    }
    for (const QString &name : FirebaseCliHelper::projectLienNamesFromListJson(listed.stdoutText)) {
        QCoro::Task<FirebaseCliResult> removing =
            FirebaseCliHelper::_httpJson("DELETE", token, deletionResourceUrl(name));
        const FirebaseCliResult removed = co_await std::move(removing);
        const QString output = removed.combinedOutput();
        // A lien that has already disappeared counts as removed. One that cannot be removed is
        // logged, and the loop goes on to the next.
        if (removed.exitCode == 0 || removed.exitCode == 404 ||
            FirebaseCliHelper::googleCloudProjectIsPendingDelete(removed.stdoutText) ||
            (!FirebaseCliHelper::isGoogleProjectDeleteBlockedByLien(output) &&
             FirebaseCliHelper::isGoogleProjectAlreadyDeletedError(output)))
            continue;
        QStringList parts;
        for (const QString &part : {removed.stdoutText, removed.stderrText}) {
            if (!part.trimmed().isEmpty())
                parts << part;
        }
        log(QStringLiteral("FirebaseCliHelper: could not delete lien ") + name + QStringLiteral(" \u2014 ") +
            parts.join(QLatin1Char('\n')));
    }
}

QCoro::Task<FirebaseCliResult> deletionViaApi(QString token, QString projectId)
{
    const QUrl project = deletionProjectUrl(projectId);
    QCoro::Task<FirebaseCliResult> reading = FirebaseCliHelper::_httpJson("GET", token, project);
    const FirebaseCliResult read = co_await std::move(reading);
    // A project already gone needs no delete call. Any other failed lookup is not final: the
    // delete is still sent and its reply decides.
    if (deletionShowsGone(read))
        co_return deletionOk();
    QCoro::Task<FirebaseCliResult> deleting = FirebaseCliHelper::_httpJson(
        "DELETE", token, project, std::nullopt, FirebaseCliHelper::kProjectDeleteTimeoutMs);
    const FirebaseCliResult deleted = co_await std::move(deleting);
    QCoro::Task<FirebaseCliResult> finishing = deletionFinish(deleted, token);
    const FirebaseCliResult finished = co_await std::move(finishing);
    if (finished.exitCode == 0 || deletionShowsGone(finished))
        co_return deletionOk();
    // Removing liens helps with just this kind of failure, so other errors go straight back to the
    // caller.
    if (!FirebaseCliHelper::isGoogleProjectDeleteBlockedByLien(finished.combinedOutput()))
        co_return finished;
    QCoro::Task<void> unlocking = deletionRemoveLiens(token, projectId);
    co_await std::move(unlocking);
    // The second delete goes through the same finish step as the first. There is no third, so a
    // lock that remains is reported as the failure.
    QCoro::Task<FirebaseCliResult> again = FirebaseCliHelper::_httpJson(
        "DELETE", token, project, std::nullopt, FirebaseCliHelper::kProjectDeleteTimeoutMs);
    const FirebaseCliResult retried = co_await std::move(again);
    QCoro::Task<FirebaseCliResult> finishingAgain = deletionFinish(retried, token);
    const FirebaseCliResult last = co_await std::move(finishingAgain);
    if (last.exitCode == 0 || deletionShowsGone(last))
        co_return deletionOk();
    co_return last;
}

} // namespace

// Colour codes are stripped first, since one in the middle of a phrase would hide it. The bare
// not-found wording needs a companion word: "Error: project not found" matches, while "gcloud:
// command not found" does not, so a missing tool is not taken for a deleted project.
bool FirebaseCliHelper::isGoogleProjectAlreadyDeletedError(const QString &text)
{
    const QString lower = stripAnsiEscapes(text).toLower();
    if (deletionHasAny(lower, {"delete_requested", "delete_in_progress", "scheduled for deletion", "has been deleted",
                               "already deleted"}))
        return true;
    return deletionHasAny(lower, {"not found", "notfound", "not_found"}) && deletionHasAny(lower, {"error", "404", "status"});
}

bool FirebaseCliHelper::isGoogleProjectDeleteBlockedByLien(const QString &text)
{
    const QString lower = stripAnsiEscapes(text).toLower();
    if (lower.contains(QLatin1String("lien")))
        return true;
    // A failed precondition counts when the text also speaks of deleting or carries the generic
    // "precondition check failed".
    return lower.contains(QLatin1String("failed_precondition")) &&
           deletionHasAny(lower, {"delete", "precondition check failed"});
}

// Reads lifecycleState and falls back to state when that is empty. Text that is not a JSON object
// gives false, so error output can be passed in as it is.
bool FirebaseCliHelper::googleCloudProjectIsPendingDelete(const QString &body)
{
    const std::optional<Json> object = _decodeJsonMap(body);
    if (!object)
        return false;
    QString state = jsonText(*object, "lifecycleState");
    if (state.isEmpty())
        state = jsonText(*object, "state");
    state = state.trimmed().toUpper();
    return state == QLatin1String("DELETE_REQUESTED") || state == QLatin1String("DELETE_IN_PROGRESS");
}

QStringList FirebaseCliHelper::projectLienNamesFromListJson(const QString &body)
{
    QStringList names;
    const std::optional<Json> object = _decodeJsonMap(body);
    if (!object)
        return names;
    const Json &liens = jsonMember(*object, "liens");
    if (!liens.is_array())
        return names;
    for (const Json &lien : liens) {
        if (!lien.is_object())
            continue;
        const QString name = jsonText(lien, "name").trimmed();
        if (name.isEmpty())
            continue;
        // Names are brought to one form, so abc and liens/abc both give liens/abc, ready for
        // deletionResourceUrl.
        names << (name.startsWith(QLatin1String("liens/")) ? name : QStringLiteral("liens/") + name);
    }
    return names;
}

QCoro::Task<FirebaseCliResult> FirebaseCliHelper::deleteGoogleCloudProject(QString rawProjectId)
{
    const QString projectId = rawProjectId.trimmed();
    if (projectId.isEmpty())
        co_return FirebaseCliResult{1, QString(), missingProjectIdMessage};
    // Progress display is optional; without the port the deletion runs silently.
    if (appContainer().hasPort<TaskProgress>())
        appContainer().port<TaskProgress>().updateMessage(QStringLiteral("Removing linked Firebase project\u2026"));

    std::optional<FirebaseCliResult> failed;
    QCoro::Task<std::optional<QString>> tokenRead = accessTokenFromFirebaseCredentials();
    const std::optional<QString> token = co_await std::move(tokenRead);
    if (token) {
        QCoro::Task<FirebaseCliResult> viaApi = deletionViaApi(*token, projectId);
        const FirebaseCliResult api = co_await std::move(viaApi);
        if (api.exitCode == 0 || isGoogleProjectAlreadyDeletedError(api.combinedOutput()))
            co_return deletionOk();
        log(QStringLiteral("FirebaseCliHelper.deleteGoogleCloudProject: REST delete failed \u2014 ") +
            api.combinedOutput());
        // Kept rather than returned, because gcloud may be signed in to another account that is
        // allowed to delete.
        failed = api;
    }

    const std::optional<QString> gcloud = _resolveGcloudExecutable();
    if (gcloud) {
        QCoro::Task<std::optional<QString>> gcloudToken = _gcloudAccessToken();
        const std::optional<QString> signedIn = co_await std::move(gcloudToken);
        if (signedIn) {
            // The quiet flag stops gcloud from asking for a confirmation that nobody could answer
            // here.
            QCoro::Task<FirebaseCliResult> running =
                _runCommand({QStringLiteral("projects"), QStringLiteral("delete"), projectId, QStringLiteral("--quiet")},
                            *gcloud, kGcloudDeleteTimeoutMs);
            const FirebaseCliResult ran = co_await std::move(running);
            if (ran.exitCode == 0 || isGoogleProjectAlreadyDeletedError(ran.combinedOutput()))
                co_return deletionOk();
            // Once gcloud has run, its result replaces the REST failure, which by then is just in
            // the log.
            co_return ran;
        }
    }
    // Reached when gcloud is missing or signed out. No stored failure means there was no token
    // either, so the user is asked to sign in; otherwise the REST failure is returned.
    if (!failed)
        co_return FirebaseCliResult{1, QString(), deleteSignInMessage};
    co_return *failed;
}

} // namespace orvane
