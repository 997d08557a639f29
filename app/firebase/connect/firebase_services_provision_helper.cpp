/*
 * Reads and writes the preferences file under a project root and checks the Firebase CLI sign-in
 * before provisioning. Reading is synchronous and swallows problems by returning defaults, while
 * writing is a coroutine that throws. Both normalize the root first and share prefsPath, so they
 * meet at the same file.
 */
#include "app/firebase/connect/firebase_services_provision_helper.h"

#include "app/core/app_container.h"
#include "app/core/errors.h"
#include "app/firebase/tooling/firebase_cli_helper.h"
#include "app/firebase/tooling/firebase_workspace_text_helper.h"
#include "app/platform/project_files.h"

namespace orvane {

FirebaseServicesPrefs FirebaseServicesProvisionHelper::readPrefs(const QString &projectRoot)
{
    const QString root = FirebaseWorkspaceTextHelper::normalizeRoot(projectRoot);
    if (root.isEmpty() || !FirebaseWorkspaceTextHelper::pathExistsSync(root, prefsPath))
        return {};
    const std::optional<QString> text = FirebaseWorkspaceTextHelper::readTextSync(root, prefsPath);
    if (!text)
        return {};
    // With exceptions switched off, a syntax error yields a discarded value, which is not an
    // object, so broken JSON ends in the defaults just as an array would.
    const Json parsed = Json::parse(text->toStdString(), nullptr, false);
    if (!parsed.is_object())
        return {};
    return FirebaseServicesPrefs::fromJson(parsed);
}

QString FirebaseServicesProvisionHelper::prefsText(const FirebaseServicesPrefs &prefs)
{
    // Default preferences give "{}" and a line feed.
    return QString::fromStdString(prefs.toJson().dump(2)) + QLatin1Char('\n');
}

// The arguments are taken by value so the coroutine frame owns them while the write is pending. A
// throw reaches the caller at its co_await, not at the call.
QCoro::Task<void> FirebaseServicesProvisionHelper::writePrefs(FirebaseServicesPrefs prefs, QString projectRoot)
{
    const QString root = FirebaseWorkspaceTextHelper::normalizeRoot(projectRoot);
    if (root.isEmpty())
        throw OrvaneError(QStringLiteral("firebase_services_prefs_no_root"));
    QCoro::Task<bool> writing = appContainer().port<ProjectFiles>().writeFile(prefsText(prefs), root, prefsPath, true);
    const bool written = co_await std::move(writing);
    if (!written)
        throw OrvaneError(QStringLiteral("firebase_services_prefs_write_failed"), OrvaneError::Kind::FileSystem);
}

QCoro::Task<std::optional<FirebaseServicesProvisionResult>>
FirebaseServicesProvisionHelper::preflight(QString firebaseProjectId, FirebaseServicesPrefs prefs,
                                           QSet<FirebaseProvisionableService> services)
{
    Q_UNUSED(firebaseProjectId);
    Q_UNUSED(prefs);
    Q_UNUSED(services);
    QCoro::Task<FirebaseCliAuthState> asking = FirebaseCliHelper::authState();
    const FirebaseCliAuthState state = co_await std::move(asking);
    // Without a default label the compiler can warn about an unhandled state; one that slipped
    // through would reach the nullopt below and count as ready.
    switch (state) {
    case FirebaseCliAuthState::notLoggedIn:
        co_return FirebaseServicesProvisionResult{
            FirebaseServicesUserAction::firebaseLogin, QStringLiteral("Firebase CLI not signed in."),
            QStringLiteral("Orvane is opening sign-in — choose your Google account. Orvane continues automatically "
                           "after you connect.")};
    case FirebaseCliAuthState::needsReauth:
        co_return FirebaseServicesProvisionResult{
            FirebaseServicesUserAction::firebaseReauth, QStringLiteral("Firebase credentials need re-auth."),
            QStringLiteral("Orvane is opening sign-in — sign in again with your Google account. Orvane continues "
                           "automatically afterward.")};
    case FirebaseCliAuthState::authenticated:
        break;
    }
    co_return std::nullopt;
}

} // namespace orvane
