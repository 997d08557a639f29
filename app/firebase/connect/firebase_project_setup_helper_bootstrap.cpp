/*
 * Writes an app's Firebase sign-in and Remote Config settings, in its project folder and, for
 * sign-in, in the linked Firebase project too. Changes to firebase.json go through one section
 * writer, so the auth and remoteconfig sections can be set separately. The sign-in path starts at
 * deployAuthProvidersForProject: it gathers platforms, ids and an account, writes and deploys the
 * auth section, then applies the login settings and local config even if the deploy returned a
 * failure. Remote Config takes a template file and a section pointing to it; nothing here deploys
 * them.
 */
#include "app/firebase/connect/firebase_project_setup_helper.h"

#include "app/core/app_container.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/ordered_json.h"
#include "app/firebase/connect/firebase_project_setup_exception.h"
#include "app/firebase/tooling/firebase_android_sha_helper.h"
#include "app/firebase/tooling/firebase_auth_providers_helper.h"
#include "app/firebase/tooling/firebase_cli_helper.h"
#include "app/firebase/tooling/firebase_login_local_config_helper.h"
#include "app/firebase/tooling/firebase_workspace_text_helper.h"
#include "app/platform/project_files.h"
#include "app/toolchain/flutter_project_template_helper.h"
#include "app/ui/task_progress.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace orvane {
namespace {

const QString kFirebaseJsonPath = QStringLiteral("firebase.json");
const QString kRemoteConfigTemplatePath = QStringLiteral("remoteconfig.template.json");

// Reads firebase.json as an object, sets one section and writes it back;
// every other section keeps its place. Text that is not a JSON object is
// the user's own file gone wrong: it is never overwritten.
QCoro::Task<void> writeFirebaseJsonSection(QString projectRoot, std::string key, Json section)
{
    // Reading and writing are separate awaited steps with the whole file held in between. Two
    // calls on one root must therefore run one after the other, or the later write drops the
    // section the earlier one set.
    ProjectFiles &files = appContainer().port<ProjectFiles>();
    QCoro::Task<std::optional<QString>> reading = files.readFile(projectRoot, kFirebaseJsonPath);
    const std::optional<QString> text = co_await std::move(reading);
    Json object = Json::object();
    // A missing or blank file is no error: the section is then written into a new object.
    if (text && !text->trimmed().isEmpty()) {
        QString error;
        try {
            object = Json::parse(text->toStdString());
            // Valid JSON can still be unusable: [1, 2] parses but has no sections, so it is
            // refused like broken text.
            if (!object.is_object())
                error = QStringLiteral("not a JSON object");
        } catch (const std::exception &parseError) {
            error = QString::fromUtf8(parseError.what());
        }
        if (!error.isEmpty()) {
            // The parser's detail goes to the log only; the exception carries the fixed sentence
            // meant for the user.
            log(QStringLiteral("FirebaseProjectSetupHelper: invalid firebase.json — ") + error);
            throw FirebaseProjectSetupException(FirebaseProjectSetupHelper::invalidFirebaseJsonMessage);
        }
    }
    // The section is replaced whole and not merged, so settings the user added inside this one
    // section are lost.
    object[key] = std::move(section);
    QCoro::Task<bool> writing = files.writeFile(QString::fromStdString(object.dump(2)), projectRoot, kFirebaseJsonPath, true);
    const bool written = co_await std::move(writing);
    // This is a plain OrvaneError with an internal code and not a FirebaseProjectSetupException,
    // so handlers for user-facing messages do not catch it.
    if (!written)
        throw OrvaneError(QStringLiteral("firebase_json_write_failed"), OrvaneError::Kind::FileSystem);
}

} // namespace

// Builds only the value of the auth section; the key itself is set by writeFirebaseJsonSection. No
// input is rejected here, so a blank supportEmail would be written as an empty string.
Json FirebaseProjectSetupHelper::buildAuthProvidersSection(const QString &displayName, const QString &firebaseProjectId,
                                                           bool includeWeb, const QString &supportEmail)
{
    // The brand name must show something, so a blank display name falls back to the project id.
    const QString brand = displayName.trimmed().isEmpty() ? firebaseProjectId : displayName.trimmed();
    Json redirects = Json::array();
    // Gives one handler address per hosting domain, in the order of kHostingDomains.
    for (const QString &domain : kHostingDomains)
        redirects.push_back((QStringLiteral("https://") + firebaseProjectId + QLatin1Char('.') + domain
                             + QStringLiteral("/__/auth/handler"))
                                .toStdString());
    redirects.push_back("http://127.0.0.1:47823");
    redirects.push_back("http://localhost:47823");
    // With the two hosting addresses and the two on port 47823 the list has 4 entries; a web app
    // brings it to 7. Those last three are what the second deploy in _deployAuthProviders leaves
    // out.
    if (includeWeb) {
        redirects.push_back("http://localhost");
        redirects.push_back("http://127.0.0.1");
        redirects.push_back("http://localhost:5000");
    }
    Json google = Json::object();
    google["oAuthBrandDisplayName"] = brand.toStdString();
    google["supportEmail"] = supportEmail.trimmed().toStdString();
    google["authorizedRedirectUris"] = redirects;
    Json providers = Json::object();
    providers["anonymous"] = true;
    providers["emailPassword"] = true;
    providers["googleSignIn"] = google;
    Json auth = Json::object();
    auth["providers"] = providers;
    return auth;
}

QCoro::Task<void> FirebaseProjectSetupHelper::_ensureFirebaseJsonAuth(QString displayName, QString firebaseProjectId,
                                                                      bool includeWeb, QString projectRoot, QString email)
{
    QCoro::Task<void> writing = writeFirebaseJsonSection(
        projectRoot, "auth", buildAuthProvidersSection(displayName, firebaseProjectId, includeWeb, email));
    co_await std::move(writing);
}

QCoro::Task<FirebaseCliResult> FirebaseProjectSetupHelper::_deployAuthProviders(QString displayName,
                                                                                QString firebaseProjectId,
                                                                                bool includeWeb, QString projectRoot,
                                                                                QString email)
{
    // The auth section must already be in firebase.json, because the first deploy runs without
    // writing it.
    QCoro::Task<FirebaseCliResult> deploying = FirebaseCliHelper::deployAuthProviders(firebaseProjectId, projectRoot);
    const FirebaseCliResult first = co_await std::move(deploying);
    // A second try makes sense only if it can differ: without web there are no addresses to drop,
    // and an error that is not recoverable would stay.
    if (first.exitCode == 0 || !includeWeb || !FirebaseCliHelper::isRecoverableAuthDeployError(first.combinedOutput()))
        co_return first;
    // The web-only loopback addresses are what the console most often refuses.
    QCoro::Task<void> rewriting = _ensureFirebaseJsonAuth(displayName, firebaseProjectId, false, projectRoot, email);
    co_await std::move(rewriting);
    // The shorter list stays in firebase.json after this, whatever the second deploy returns.
    QCoro::Task<FirebaseCliResult> again = FirebaseCliHelper::deployAuthProviders(firebaseProjectId, projectRoot);
    const FirebaseCliResult second = co_await std::move(again);
    co_return second;
}

QCoro::Task<void> FirebaseProjectSetupHelper::applyLoginProvidersAndLocalConfig(QPair<QString, QString> nativeIds,
                                                                                QString displayName,
                                                                                QString firebaseProjectId,
                                                                                QString packageName,
                                                                                QStringList platforms,
                                                                                QString projectRoot)
{
    // The results of the provider and domain steps are dropped on purpose of flow: a false from
    // either does not stop the steps that follow.
    QCoro::Task<bool> enabling = FirebaseAuthProvidersHelper::enableEmailPasswordAndAnonymous(firebaseProjectId);
    (void)co_await std::move(enabling);
    QCoro::Task<bool> domains = FirebaseAuthProvidersHelper::ensureAuthorizedDomains(firebaseProjectId);
    (void)co_await std::move(domains);
    // Apple sign-in is tied to the iOS bundle id, the second of the pair. A refusal is only
    // logged, and the other providers still go ahead.
    QCoro::Task<bool> apple = FirebaseAuthProvidersHelper::enableAppleSignIn(firebaseProjectId, nativeIds.second);
    const bool appleEnabled = co_await std::move(apple);
    if (!appleEnabled)
        log(QStringLiteral("FirebaseProjectSetupHelper: Apple Sign-In was not auto-enabled."));
    bool registered = false;
    // Debug signing fingerprints concern Android alone; without that platform registered stays
    // false and cannot cause a refresh.
    if (platforms.contains(QStringLiteral("android"))) {
        QCoro::Task<bool> sha = FirebaseAndroidShaHelper::ensureDebugShaRegistered(firebaseProjectId, projectRoot);
        registered = co_await std::move(sha);
    }
    QCoro::Task<FirebaseGoogleIdpCredentials> fetching = FirebaseAuthProvidersHelper::fetchGoogleIdpCredentials(firebaseProjectId);
    const FirebaseGoogleIdpCredentials before = co_await std::move(fetching);
    // No client id from Firebase suggests the local files may lack it too, but a
    // google-services.json that already names a web client id makes the refresh needless.
    bool refresh = !before.clientId;
    if (refresh) {
        QFile services(QDir(projectRoot).filePath(QStringLiteral("android/app/google-services.json")));
        if (services.open(QIODevice::ReadOnly)
            && FirebaseLoginLocalConfigHelper::webClientIdFromGoogleServices(QString::fromUtf8(services.readAll())))
            refresh = false;
    }
    // A true result from the fingerprint step forces the refresh even when a client id is already
    // known, as the local files may predate the registration.
    if (registered || refresh) {
        if (appContainer().hasPort<TaskProgress>())
            appContainer().port<TaskProgress>().updateMessage(QStringLiteral("Refreshing FlutterFire after login…"));
        // Passing false for createNew makes the run look up existing web and Windows apps first,
        // with the display name and package name as hints. Its result is ignored, so a failed
        // refresh still lets the local config be written.
        QCoro::Task<FirebaseCliResult> linking = _configureFlutterfire(nativeIds.first, false, firebaseProjectId,
                                                                        nativeIds.second, platforms,
                                                                        {displayName, packageName}, projectRoot);
        (void)co_await std::move(linking);
    }
    // The credentials are fetched again because the steps since the first fetch may have changed
    // them; the earlier copy served only to decide on the refresh.
    QCoro::Task<FirebaseGoogleIdpCredentials> refetching = FirebaseAuthProvidersHelper::fetchGoogleIdpCredentials(firebaseProjectId);
    const FirebaseGoogleIdpCredentials credentials = co_await std::move(refetching);
    QCoro::Task<int> helpers = FlutterProjectTemplateHelper::materializeLoginHelpers(packageName, projectRoot);
    (void)co_await std::move(helpers);
    // The client id and secret are handed on as fetched and may be unset, since nothing above
    // requires them.
    QCoro::Task<FirebaseLoginLocalConfigResult> applying = FirebaseLoginLocalConfigHelper::apply(
        projectRoot, credentials.clientId, credentials.clientSecret, firebaseProjectId);
    (void)co_await std::move(applying);
}

QCoro::Task<FirebaseCliResult> FirebaseProjectSetupHelper::deployAuthProvidersForProject(QString projectName,
                                                                                         QString firebaseProjectId,
                                                                                         QString packageName,
                                                                                         QString projectRoot,
                                                                                         QString email)
{
    const QStringList platforms = detectFlutterPlatforms(projectRoot);
    // A package name given by the caller wins and is only trimmed; the one in pubspec.yaml is read
    // when none is given.
    const QString package =
        packageName.trimmed().isEmpty() ? readPackageName(projectName, projectRoot) : packageName.trimmed();
    const QPair<QString, QString> nativeIds = resolveNativeAppIds(package, projectRoot);
    QString account = email.trimmed();
    // The auth section needs a support email, so a blank one is replaced by the account the
    // Firebase command line is signed in with.
    if (account.isEmpty()) {
        QCoro::Task<std::optional<QString>> asking = FirebaseCliHelper::loggedInAccountEmail();
        const std::optional<QString> found = co_await std::move(asking);
        account = found.value_or(QString()).trimmed();
    }
    FirebaseCliResult deploy;
    // Without an account the auth section is neither written nor deployed, and deploy keeps its
    // default value; the login steps below still run.
    if (!account.isEmpty()) {
        const bool web = platforms.contains(QStringLiteral("web"));
        try {
            QCoro::Task<void> writing = _ensureFirebaseJsonAuth(projectName, firebaseProjectId, web, projectRoot, account);
            co_await std::move(writing);
        } catch (const FirebaseProjectSetupException &error) {
            // A firebase.json that cannot be used becomes a result with exit code 1 and the user's
            // message as its error text. This returns before the login steps, and other exceptions
            // pass through to the caller.
            co_return FirebaseCliResult{1, QString(), error.message()};
        }
        QCoro::Task<FirebaseCliResult> deploying =
            _deployAuthProviders(projectName, firebaseProjectId, web, projectRoot, account);
        deploy = co_await std::move(deploying);
    }
    // This runs before the deploy result is judged, so a refused deploy does not keep the app from
    // getting its login files.
    QCoro::Task<void> applying =
        applyLoginProvidersAndLocalConfig(nativeIds, projectName, firebaseProjectId, package, platforms, projectRoot);
    co_await std::move(applying);
    // Example: a failed deploy whose output counts as recoverable falls through to the default
    // result, while another failure is returned with its own output.
    if (deploy.exitCode != 0 && !FirebaseCliHelper::isRecoverableAuthDeployError(deploy.combinedOutput()))
        co_return deploy;
    co_return FirebaseCliResult{};
}

QString FirebaseProjectSetupHelper::_readPubspecVersion(const QString &projectRoot)
{
    // As the pattern is tied to the line start, an indented version: key of a dependency is not
    // mistaken for the app's own.
    static const QRegularExpression versionLine(QStringLiteral("^version:\\s*(\\S+)"), QRegularExpression::MultilineOption);
    const std::optional<QString> pubspec = FirebaseWorkspaceTextHelper::readTextSync(projectRoot, QStringLiteral("pubspec.yaml"));
    if (!pubspec || pubspec->isEmpty())
        return QStringLiteral("1.0.0");
    const QRegularExpressionMatch match = versionLine.match(*pubspec);
    if (!match.hasMatch())
        return QStringLiteral("1.0.0");
    // The part before the first plus sign is kept: 1.4.2+17 gives 1.4.2. A value such as +17
    // leaves nothing and gives 1.0.0.
    const QString version = match.captured(1).section(QLatin1Char('+'), 0, 0).trimmed();
    return version.isEmpty() ? QStringLiteral("1.0.0") : version;
}

Json FirebaseProjectSetupHelper::_stringParam(const QString &value, const QString &description)
{
    Json param = Json::object();
    // Remote Config wraps a default in an object, so 1.4.2 becomes {"value": "1.4.2"} and not a
    // bare string.
    param["defaultValue"] = Json{{"value", value.toStdString()}};
    param["description"] = description.toStdString();
    param["valueType"] = "STRING";
    return param;
}

Json FirebaseProjectSetupHelper::buildRemoteConfigTemplate(const QString &version)
{
    Json maintenance = Json::object();
    // Remote Config carries values as text, so this is the string "false"; valueType is what marks
    // it as a boolean.
    maintenance["defaultValue"] = Json{{"value", "false"}};
    maintenance["description"] = "When true, app shows maintenance screen";
    maintenance["valueType"] = "BOOLEAN";
    Json versions = Json::object();
    // These keys are the parameter names in the template, so app code that reads them must use the
    // same spelling. Linux has no entry.
    const struct {
        const char *key;
        const char *description;
    } platforms[] = {{"appVersionAndroid", "Minimum required Android version (semver)"},
                     {"appVersionIos", "Minimum required iOS version (semver)"},
                     {"appVersionWeb", "Minimum required web version (semver)"},
                     {"appVersionWindows", "Minimum required Windows version (semver)"},
                     {"appVersionMacOS", "Minimum required macOS version (semver)"}};
    // All five start from the same version: with 1.4.2 each platform's minimum is 1.4.2, and each
    // can be changed separately afterwards.
    for (const auto &platform : platforms)
        versions[platform.key] = _stringParam(version, QString::fromLatin1(platform.description));
    Json group = Json::object();
    group["description"] = "Minimum required app versions per platform (semver)";
    group["parameters"] = versions;
    Json templateJson = Json::object();
    // isMaintenance stands at the top level, while the version parameters sit inside their group.
    templateJson["parameters"] = Json{{"isMaintenance", maintenance}};
    templateJson["parameterGroups"] = Json{{"App Version", group}};
    return templateJson;
}

QCoro::Task<void> FirebaseProjectSetupHelper::_writeRemoteConfigTemplate(QString version, QString projectRoot)
{
    // Unlike firebase.json, the template is not read first: its content is replaced whole, and
    // edits made in the file are not carried over.
    QCoro::Task<bool> writing = appContainer().port<ProjectFiles>().writeFile(
        QString::fromStdString(buildRemoteConfigTemplate(version).dump(2)), projectRoot, kRemoteConfigTemplatePath, true);
    const bool written = co_await std::move(writing);
    if (!written)
        throw OrvaneError(QStringLiteral("remote_config_template_write_failed"), OrvaneError::Kind::FileSystem);
}

QCoro::Task<void> FirebaseProjectSetupHelper::_ensureFirebaseJsonRemoteConfig(QString projectRoot)
{
    // Uses the same path constant as _writeRemoteConfigTemplate, so the section and the file
    // agree. This does not create the template; that is a separate call. A firebase.json that is
    // not an object makes this throw as well.
    QCoro::Task<void> writing =
        writeFirebaseJsonSection(projectRoot, "remoteconfig", Json{{"template", kRemoteConfigTemplatePath.toStdString()}});
    co_await std::move(writing);
}

} // namespace orvane
