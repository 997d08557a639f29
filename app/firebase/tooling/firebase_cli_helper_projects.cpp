#include "app/firebase/tooling/firebase_cli_helper.h"

#include "app/core/app_container.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/app_constant.h"
#include "app/ui/ansi_escapes.h"
#include "app/ui/task_progress.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

namespace orvane {

namespace {

QUrl projectsApiUrl(const QString &base, const QString &path)
{
    return QUrl(base + path);
}

QString projectsEncodedId(const QString &projectId) { return QString::fromLatin1(QUrl::toPercentEncoding(projectId)); }

QUrl firebaseManagementUrl(const QString &path)
{
    return projectsApiUrl(AppConstant::firebaseManagementBaseUrl(), QStringLiteral("/v1beta1/") + path);
}

QUrl resourceManagerUrl(const QString &path)
{
    return projectsApiUrl(AppConstant::cloudResourceManagerBaseUrl(), QStringLiteral("/v1/") + path);
}

void projectsSortByName(QList<FirebaseProjectSummary> &projects)
{
    std::stable_sort(projects.begin(), projects.end(),
                     [](const FirebaseProjectSummary &a, const FirebaseProjectSummary &b) {
                         return a.displayName < b.displayName;
                     });
}

QString projectsFailureText(const FirebaseCliResult &result)
{
    return stripAnsiEscapes(result.combinedOutput()).toLower();
}

bool projectsTextHasAny(const QString &lower, std::initializer_list<const char *> phrases)
{
    for (const char *phrase : phrases) {
        if (lower.contains(QLatin1String(phrase)))
            return true;
    }
    return false;
}

bool projectsAlreadyExists(const FirebaseCliResult &result)
{
    return projectsTextHasAny(projectsFailureText(result), {"already exists", "already_exists",
                                                            "requested entity already exists",
                                                            "project id is already taken"});
}

bool projectsParentRequired(const FirebaseCliResult &result)
{
    const QString lower = projectsFailureText(result);
    return projectsTextHasAny(lower, {"parent type is required", "field 'parent' is required",
                                      "field \"parent\" is required", "must specify a parent"}) ||
           (lower.contains(QLatin1String("parent")) && lower.contains(QLatin1String("required")));
}

bool projectsQuotaOrTerms(const FirebaseCliResult &result)
{
    return projectsTextHasAny(projectsFailureText(result), {"quota", "terms of service", "tos_not_accepted"});
}

QString projectsLifecycleState(const QString &body)
{
    const std::optional<Json> object = FirebaseCliHelper::_decodeJsonMap(body);
    if (!object)
        return QString();
    QString state = jsonText(*object, "lifecycleState");
    if (state.isEmpty())
        state = jsonText(*object, "state");
    return state.toUpper().trimmed();
}

QString projectsCleanName(const QString &text)
{
    static const QRegularExpression outside(QStringLiteral("[^A-Za-z0-9 '\"!\\-]+"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QString cleaned = text.trimmed();
    cleaned.replace(outside, QStringLiteral(" "));
    cleaned.replace(spaces, QStringLiteral(" "));
    cleaned = cleaned.trimmed();
    if (cleaned.size() > 30)
        cleaned = cleaned.left(30).trimmed();
    return cleaned;
}

FirebaseCliResult projectsOk() { return FirebaseCliResult{0, QString(), QString()}; }

// A create or addFirebase answer that names a running operation is waited
// for; any other answer is the result as it is.
QCoro::Task<FirebaseCliResult> projectsAwaitIfRunning(FirebaseCliResult result, QString token, bool management)
{
    if (result.exitCode != 0)
        co_return result;
    const std::optional<QString> operation = FirebaseCliHelper::googleOperationName(result.stdoutText);
    if (!operation || FirebaseCliHelper::googleOperationIsDone(result.stdoutText))
        co_return result;
    const QUrl url = management ? firebaseManagementUrl(*operation) : resourceManagerUrl(*operation);
    QCoro::Task<FirebaseCliResult> waiting = FirebaseCliHelper::_awaitGoogleJsonOperation(token, url);
    const FirebaseCliResult done = co_await std::move(waiting);
    co_return done;
}

// Polls until the check passes or the limit passes; never fails.
QCoro::Task<void> projectsPollUntil(std::function<QCoro::Task<bool>()> check, qint64 limitMs)
{
    const qint64 deadline = Clock::instance().nowMs() + limitMs;
    while (Clock::instance().nowMs() < deadline) {
        QCoro::Task<bool> checking = check();
        const bool passed = co_await std::move(checking);
        if (passed)
            co_return;
        co_await Clock::delay(FirebaseCliHelper::kOperationPollMs);
    }
}

} // namespace

bool FirebaseCliHelper::isValidFirebaseProjectId(const QString &projectId)
{
    static const QRegularExpression valid(QStringLiteral("^[a-z][a-z0-9-]{4,28}[a-z0-9]\\z"));
    return valid.match(projectId).hasMatch();
}

QString FirebaseCliHelper::sanitizeGcpProjectDisplayName(const QString &displayName, const QString &projectId)
{
    QString name = projectsCleanName(displayName);
    if (name.size() < 4)
        name = projectsCleanName(projectId);
    if (name.size() < 4)
        name = QStringLiteral("Orvane app");
    return name;
}

QCoro::Task<std::optional<QList<FirebaseProjectSummary>>> FirebaseCliHelper::_listProjectsViaApi(QString accessToken)
{
    QList<FirebaseProjectSummary> projects;
    QSet<QString> seen;
    QString pageToken;
    for (int page = 0; page < 20; ++page) {
        QString path = QStringLiteral("projects?pageSize=100");
        if (page > 0)
            path += QStringLiteral("&pageToken=") + QString::fromLatin1(QUrl::toPercentEncoding(pageToken));
        QCoro::Task<FirebaseCliResult> reading = _httpJson("GET", accessToken, firebaseManagementUrl(path));
        const FirebaseCliResult result = co_await std::move(reading);
        if (result.exitCode != 0) {
            if (page == 0)
                co_return std::nullopt;
            break;
        }
        const std::optional<Json> body = _decodeJsonMap(result.stdoutText);
        static const Json kNoResults;
        const Json &results = body ? jsonMember(*body, "results") : kNoResults;
        if (results.is_array()) {
            for (const Json &entry : results) {
                if (!entry.is_object())
                    continue;
                const QString id = jsonText(entry, "projectId");
                if (id.isEmpty() || seen.contains(id))
                    continue;
                seen.insert(id);
                const QString name = jsonText(entry, "displayName");
                projects.append({id, name.isEmpty() ? id : name});
            }
        }
        pageToken = body ? jsonText(*body, "nextPageToken") : QString();
        if (pageToken.isEmpty())
            break;
    }
    projectsSortByName(projects);
    co_return projects;
}

QCoro::Task<QList<FirebaseProjectSummary>> FirebaseCliHelper::listProjects()
{
    QCoro::Task<std::optional<QString>> token = accessTokenFromFirebaseCredentials();
    const std::optional<QString> accessToken = co_await std::move(token);
    if (accessToken) {
        QCoro::Task<std::optional<QList<FirebaseProjectSummary>>> listing = _listProjectsViaApi(*accessToken);
        const std::optional<QList<FirebaseProjectSummary>> listed = co_await std::move(listing);
        if (listed)
            co_return *listed;
    }
    QCoro::Task<FirebaseCliResult> running = runFirebase({QStringLiteral("projects:list"), QStringLiteral("--json")});
    const FirebaseCliResult result = co_await std::move(running);
    if (result.exitCode != 0)
        co_return {};
    try {
        const Json object = Json::parse(result.stdoutText.toStdString());
        if (!object.is_object())
            throw OrvaneError(OrvaneError::Kind::Format, QStringLiteral("the listing is not an object"));
        const Json &results = jsonMember(object, "result");
        if (!results.is_null() && !results.is_array())
            throw OrvaneError(OrvaneError::Kind::Format, QStringLiteral("\"result\" is not a list"));
        QList<FirebaseProjectSummary> projects;
        QSet<QString> seen;
        for (const Json &entry : results.is_array() ? results : Json::array()) {
            if (!entry.is_object())
                throw OrvaneError(OrvaneError::Kind::Format, QStringLiteral("an entry is not an object"));
            for (const char *key : {"projectId", "displayName"}) {
                if (entry.contains(key) && !entry[key].is_string())
                    throw OrvaneError(OrvaneError::Kind::Format, QStringLiteral("\"%1\" is not text").arg(QLatin1String(key)));
            }
            const QString id = jsonText(entry, "projectId");
            if (id.isEmpty() || seen.contains(id))
                continue;
            seen.insert(id);
            const QString name = jsonText(entry, "displayName");
            projects.append({id, name.trimmed().isEmpty() ? id : name});
        }
        projectsSortByName(projects);
        co_return projects;
    } catch (...) {
        log(QStringLiteral("FirebaseCliHelper.listProjects: ") + errorText(std::current_exception()));
        co_return {};
    }
}

QCoro::Task<bool> FirebaseCliHelper::_isReadableViaApi(QString projectId)
{
    QCoro::Task<std::optional<QString>> token = accessTokenFromFirebaseCredentials();
    const std::optional<QString> accessToken = co_await std::move(token);
    if (!accessToken)
        co_return false;
    QCoro::Task<FirebaseCliResult> reading =
        _httpJson("GET", *accessToken, firebaseManagementUrl(QStringLiteral("projects/") + projectsEncodedId(projectId)));
    const FirebaseCliResult result = co_await std::move(reading);
    co_return result.exitCode == 0;
}

QCoro::Task<bool> FirebaseCliHelper::projectExists(QString rawProjectId)
{
    const QString projectId = rawProjectId.trimmed();
    if (projectId.isEmpty())
        co_return false;
    QCoro::Task<bool> reading = _isReadableViaApi(projectId);
    const bool readable = co_await std::move(reading);
    if (readable)
        co_return true;
    QCoro::Task<QList<FirebaseProjectSummary>> listing = listProjects();
    const QList<FirebaseProjectSummary> projects = co_await std::move(listing);
    co_return std::any_of(projects.cbegin(), projects.cend(),
                          [&projectId](const FirebaseProjectSummary &p) { return p.projectId == projectId; });
}

QCoro::Task<void> FirebaseCliHelper::waitForProject(QString rawProjectId)
{
    const QString projectId = rawProjectId.trimmed();
    const qint64 deadline = Clock::instance().nowMs() + kProjectWaitMs;
    bool everReadable = false;
    while (Clock::instance().nowMs() < deadline) {
        QCoro::Task<bool> reading = _isReadableViaApi(projectId);
        const bool readable = co_await std::move(reading);
        if (readable) {
            QCoro::Task<QList<FirebaseProjectSummary>> listing = listProjects();
            const QList<FirebaseProjectSummary> projects = co_await std::move(listing);
            const bool listed = std::any_of(projects.cbegin(), projects.cend(), [&projectId](const auto &p) {
                return p.projectId == projectId;
            });
            if (listed)
                co_return;
            everReadable = true;
        }
        co_await Clock::delay(kProjectWaitPollMs);
    }
    if (everReadable)
        co_return;
    QCoro::Task<bool> last = _isReadableViaApi(projectId);
    const bool readableAtLast = co_await std::move(last);
    if (!readableAtLast)
        throw OrvaneError(OrvaneError::Kind::State, QStringLiteral("Firebase project \"") + projectId +
                                                        QStringLiteral("\" is not visible yet. Check the Firebase "
                                                                       "console, then try again."));
}

QCoro::Task<FirebaseCliResult> FirebaseCliHelper::createFirebaseProject(QString displayName, QString rawProjectId)
{
    if (appContainer().hasPort<TaskProgress>())
        appContainer().port<TaskProgress>().updateMessage(QStringLiteral("Creating Firebase project…"));
    const QString projectId = rawProjectId.trimmed();
    const QString name = sanitizeGcpProjectDisplayName(displayName, projectId);
    if (projectId.isEmpty())
        co_return FirebaseCliResult{1, QString(), QStringLiteral("Enter a Firebase project ID.")};
    // The id reaches Google's addresses and the command line: only the form
    // Google accepts passes.
    if (!isValidFirebaseProjectId(projectId))
        co_return FirebaseCliResult{1, QString(), invalidProjectIdMessage};
    QCoro::Task<std::optional<QString>> token = accessTokenFromFirebaseCredentials();
    const std::optional<QString> accessToken = co_await std::move(token);
    if (!accessToken) {
        QCoro::Task<FirebaseCliResult> viaCli = _createViaCli(projectId, name);
        const FirebaseCliResult cli = co_await std::move(viaCli);
        co_return cli;
    }
    QCoro::Task<FirebaseCliResult> viaApi = _createViaApi(*accessToken, projectId, name);
    const FirebaseCliResult api = co_await std::move(viaApi);
    if (api.exitCode == 0)
        co_return api;
    const QString apiText = api.combinedOutput().toLower();
    const bool cliCannotHelp = api.exitCode == 400 || api.exitCode == 403 || api.exitCode == 409 ||
                               api.exitCode == 412 || api.exitCode == 429 ||
                               projectsTextHasAny(apiText, {"quota", "terms of service", "tos_not_accepted",
                                                            "permission", "parent"});
    if (cliCannotHelp)
        co_return api;
    QCoro::Task<FirebaseCliResult> viaCli = _createViaCli(projectId, name);
    const FirebaseCliResult cli = co_await std::move(viaCli);
    if (cli.exitCode == 0)
        co_return cli;
    if (!api.stderrText.trimmed().isEmpty() && !api.stderrText.toLower().contains(QLatin1String("firebase-debug.log")))
        co_return api;
    co_return cli;
}

QCoro::Task<FirebaseCliResult> FirebaseCliHelper::_createViaApi(QString token, QString projectId, QString displayName)
{
    const QString encoded = projectsEncodedId(projectId);
    QCoro::Task<FirebaseCliResult> existing = _httpJson("GET", token, firebaseManagementUrl(QStringLiteral("projects/") + encoded));
    const FirebaseCliResult firebaseProject = co_await std::move(existing);
    if (firebaseProject.exitCode == 0)
        co_return projectsOk();

    QCoro::Task<FirebaseCliResult> cloudReading = _httpJson("GET", token, resourceManagerUrl(QStringLiteral("projects/") + encoded));
    const FirebaseCliResult cloudProject = co_await std::move(cloudReading);
    if (cloudProject.exitCode != 0 || projectsLifecycleState(cloudProject.stdoutText) != QLatin1String("ACTIVE")) {
        Json body{{"projectId", projectId.toStdString()}, {"name", displayName.toStdString()}};
        QCoro::Task<FirebaseCliResult> posting =
            _httpJson("POST", token, resourceManagerUrl(QStringLiteral("projects")), body, kCreateProjectPostTimeoutMs);
        FirebaseCliResult creation = co_await std::move(posting);
        QCoro::Task<FirebaseCliResult> settling = projectsAwaitIfRunning(creation, token, false);
        creation = co_await std::move(settling);
        const auto failedForGood = [](const FirebaseCliResult &r) {
            return r.exitCode != 0 && !projectsAlreadyExists(r) && r.exitCode != 409;
        };
        if (failedForGood(creation) &&
            (projectsParentRequired(creation) || (creation.exitCode == 403 && !projectsQuotaOrTerms(creation)))) {
            QCoro::Task<FirebaseCliResult> organisations =
                _httpJson("GET", token, resourceManagerUrl(QStringLiteral("organizations")));
            const FirebaseCliResult orgs = co_await std::move(organisations);
            std::optional<QString> parentId;
            if (orgs.exitCode == 0) {
                const std::optional<Json> object = _decodeJsonMap(orgs.stdoutText);
                static const Json kNoOrganisations;
                const Json &list = object ? jsonMember(*object, "organizations") : kNoOrganisations;
                if (list.is_array() && list.size() == 1 && list[0].is_object()) {
                    const QString orgName = jsonText(list[0], "name").trimmed();
                    const QString rest = orgName.mid(14).trimmed();
                    if (orgName.startsWith(QLatin1String("organizations/")) && !rest.isEmpty())
                        parentId = rest;
                }
            }
            if (parentId) {
                body["parent"] = Json{{"type", "organization"}, {"id", parentId->toStdString()}};
                QCoro::Task<FirebaseCliResult> again = _httpJson("POST", token, resourceManagerUrl(QStringLiteral("projects")),
                                                                 body, kCreateProjectPostTimeoutMs);
                creation = co_await std::move(again);
                QCoro::Task<FirebaseCliResult> settlingAgain = projectsAwaitIfRunning(creation, token, false);
                creation = co_await std::move(settlingAgain);
            }
        }
        if (failedForGood(creation))
            co_return creation;
        if (creation.exitCode == 0) {
            QCoro::Task<void> active = projectsPollUntil(
                [token, encoded]() -> QCoro::Task<bool> {
                    QCoro::Task<FirebaseCliResult> polling =
                        _httpJson("GET", token, resourceManagerUrl(QStringLiteral("projects/") + encoded));
                    const FirebaseCliResult poll = co_await std::move(polling);
                    co_return poll.exitCode == 0 &&
                        projectsLifecycleState(poll.stdoutText) == QLatin1String("ACTIVE");
                },
                kReadinessWaitMs);
            co_await std::move(active);
        }
    }

    const qint64 firstAttempt = Clock::instance().nowMs();
    const qint64 deadline = firstAttempt + kAddFirebaseDeadlineMs;
    FirebaseCliResult last;
    bool added = false;
    for (int attempt = 0; attempt < 10 && !added; ++attempt) {
        if (attempt > 0)
            co_await Clock::delay(2000LL * attempt);
        QCoro::Task<FirebaseCliResult> adding =
            _httpJson("POST", token, firebaseManagementUrl(QStringLiteral("projects/") + encoded + QStringLiteral(":addFirebase")));
        last = co_await std::move(adding);
        if (last.exitCode == 0) {
            QCoro::Task<FirebaseCliResult> settling = projectsAwaitIfRunning(last, token, true);
            const FirebaseCliResult settled = co_await std::move(settling);
            if (settled.exitCode != 0)
                co_return settled;
            added = true;
            break;
        }
        const QString text = projectsFailureText(last);
        if (last.exitCode == 409 || projectsAlreadyExists(last)) {
            added = true;
            break;
        }
        if (last.exitCode == 404 || projectsTextHasAny(text, {"not found", "try again later", "is not yet ready"}))
            continue;
        if (last.exitCode == 403) {
            if (Clock::instance().nowMs() < deadline)
                continue;
            co_return FirebaseCliResult{403, QString(),
                                        QStringLiteral("Google Cloud created the project, but Firebase could not be "
                                                       "added. Open ") +
                                            AppConstant::firebaseConsoleHost() +
                                            QStringLiteral(" once to accept the terms, then use “Use existing” or "
                                                           "Connect again.")};
        }
        co_return last;
    }
    if (!added)
        co_return last;

    QCoro::Task<void> readable = projectsPollUntil(
        [token, encoded]() -> QCoro::Task<bool> {
            QCoro::Task<FirebaseCliResult> polling =
                _httpJson("GET", token, firebaseManagementUrl(QStringLiteral("projects/") + encoded));
            const FirebaseCliResult poll = co_await std::move(polling);
            co_return poll.exitCode == 0;
        },
        kReadinessWaitMs);
    co_await std::move(readable);
    co_return projectsOk();
}

QCoro::Task<FirebaseCliResult> FirebaseCliHelper::_createViaCli(QString projectId, QString displayName)
{
    // Removed when the run ends, whichever way it ends.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/orvane_firebase_create_XXXXXX"));
    if (!folder.isValid())
        co_return FirebaseCliResult{1, QString(), folder.errorString()};
    RunOptions options;
    options.timeoutMs = kCreateViaCliTimeoutMs;
    options.workingDirectory = folder.path();
    options.reportProgress = true;
    // The name travels inside its option, so no text of the user's can
    // read as an option of its own.
    QCoro::Task<FirebaseCliResult> running =
        runFirebase({QStringLiteral("--debug"), QStringLiteral("projects:create"), projectId,
                     QStringLiteral("--display-name=") + displayName},
                    options);
    const FirebaseCliResult result = co_await std::move(running);
    if (result.exitCode == 0)
        co_return result;
    // Only this run's log: the home and current folders hold earlier runs'.
    QString logs;
    QFile debugLog(folder.path() + QStringLiteral("/firebase-debug.log"));
    if (debugLog.open(QIODevice::ReadOnly))
        logs = QString::fromUtf8(debugLog.readAll());
    const QString joined = logs.trimmed().isEmpty() ? result.combinedOutput() : result.combinedOutput() + QLatin1Char('\n') + logs;
    const std::optional<QString> line = extractFirebaseDebugLogError(joined);
    if (!line)
        co_return result;
    QStringList message;
    if (!result.stderrText.trimmed().isEmpty())
        message.append(result.stderrText.trimmed());
    message.append(*line);
    co_return FirebaseCliResult{result.exitCode, result.stdoutText, message.join(QLatin1Char('\n'))};
}

std::optional<QString> FirebaseCliHelper::extractFirebaseDebugLogError(const QString &logText)
{
    static const QRegularExpression firebaseError(QStringLiteral("FirebaseError:\\s*(.+)"));
    static const QRegularExpression httpError(QStringLiteral("HTTP Error:\\s*\\d+,\\s*(.+)"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QString plain = stripAnsiEscapes(logText);
    for (const QRegularExpression *pattern : {&firebaseError, &httpError}) {
        QStringList found;
        QRegularExpressionMatchIterator it = pattern->globalMatch(plain);
        while (it.hasNext())
            found.append(it.next().captured(1).trimmed());
        for (qsizetype i = found.size() - 1; i >= 0; --i) {
            if (!found[i].isEmpty() && !found[i].toLower().contains(QLatin1String("firebase-debug.log")))
                return found[i];
        }
    }
    return std::nullopt;
}

QCoro::Task<bool> FirebaseCliHelper::remoteConfigHasParameters(QString rawProjectId)
{
    const QString projectId = rawProjectId.trimmed();
    if (projectId.isEmpty())
        co_return false;
    try {
        RunOptions options;
        options.timeoutMs = 45000;
        QCoro::Task<FirebaseCliResult> reading =
            runFirebase({QStringLiteral("remoteconfig:get"), QStringLiteral("--project"), projectId}, options);
        const FirebaseCliResult result = co_await std::move(reading);
        if (result.exitCode != 0)
            co_return false;
        co_return remoteConfigOutputHasParameters(result.stdoutText);
    } catch (...) {
        log(QStringLiteral("FirebaseCliHelper.remoteConfigHasParameters: ") + errorText(std::current_exception()));
        co_return false;
    }
}

bool FirebaseCliHelper::remoteConfigOutputHasParameters(const QString &output)
{
    if (output.trimmed().isEmpty())
        return false;
    const Json parsed = Json::parse(output.toStdString(), nullptr, false);
    if (!parsed.is_discarded()) {
        if (!parsed.is_object())
            return false;
        for (const char *key : {"parameters", "parameterGroups"}) {
            const Json &value = jsonMember(parsed, key);
            if (value.is_object() && !value.empty())
                return true;
        }
        return false;
    }
    const QString lower = output.toLower();
    return lower.contains(QLatin1String("ismaintenance")) || lower.contains(QLatin1String("appversionandroid")) ||
           lower.contains(QLatin1String("\"parameters\""));
}

} // namespace orvane
