#pragma once

#include "app/core/ordered_json.h"
#include "app/firebase/connect/firebase_config_model.h"
#include "app/firebase/tooling/firebase_cli_result.h"

#include <qcoro/qcorotask.h>

#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace orvane {

// A successful connect; completing without an exception means the link is saved.
struct FirebaseProjectSetupResult {};

class FirebaseProjectSetupHelper {
public:
    using Progress = std::function<void(const QString &message, double fraction)>;

    static inline const QString signInFirstMessage = QStringLiteral("Sign in from the setup dialog, then try again.");
    static inline const QString invalidFirebaseJsonMessage =
        QStringLiteral("firebase.json is not valid JSON. Fix it, then tap Connect again.");
    static inline const QString saveFailedMessage =
        QStringLiteral("Could not save the Firebase connection. Try again.");
    // Firebase Hosting's two default domains, the older one first.
    static inline const QStringList kHostingDomains = {QStringLiteral("firebaseapp.com"), QStringLiteral("web.app")};
    static constexpr qint64 kSignInGraceMs = 700;
    static constexpr int kCreateAttempts = 3;

    // Links the app project to a new or an existing Firebase project, one
    // step after another; a planned failure is a FirebaseProjectSetupException
    // whose message is for the user. The project counts as being set up
    // until the run ends, however it ends.
    static QCoro::Task<FirebaseProjectSetupResult> connectProject(bool createNew, QString displayName,
                                                                  QString firebaseProjectId, QString projectId,
                                                                  Progress onProgress, QString packageName,
                                                                  QString projectRoot);
    static inline const QString disconnectFailedMessage = QStringLiteral("Could not disconnect Firebase.");
    // Marks the link not connected, keeping which Firebase project it was,
    // its Remote Config flag and app ids, and drops the root's Google
    // binding. A refused write throws FirebaseProjectSetupException and
    // leaves the binding, so nothing signs out over a link still saved.
    static QCoro::Task<void> disconnectFromApp(QString projectId, std::optional<QString> projectRoot);
    // Deletes the linked Google Cloud project; a blank id does nothing, a
    // project already gone counts as deleted. Throws
    // FirebaseProjectSetupException with a sentence for the user.
    static QCoro::Task<void> deleteLinkedFirebaseProject(QString firebaseProjectId);
    static QCoro::Task<bool> willReconnectOnly(bool createNew, QString firebaseProjectId, QString projectId);
    static bool isReconnectToLinkedProject(bool createNew, const std::optional<FirebaseConfigModel> &config,
                                           const QString &firebaseProjectId);
    // One seed always gives the same id, in every process.
    static QString deriveFirebaseProjectId(const QString &displayName, const QString &seed);
    // Replaces the link document; a refused write throws.
    static QCoro::Task<void> _saveFirebaseConfig(QString firebaseProjectId, QString displayName, QString projectId,
                                                 bool remoteConfigSeeded);
    static QCoro::Task<void> _syncBindingCacheAfterSave(FirebaseConfigModel config, QString projectId);
    static QCoro::Task<QString> _createFirebaseProject(QString displayName, QString firebaseProjectId, QString projectId);

    // ---- sign-in providers and Remote Config -----------------------------
    static Json buildAuthProvidersSection(const QString &displayName, const QString &firebaseProjectId, bool includeWeb,
                                          const QString &supportEmail);
    // Text in firebase.json that is not a JSON object is left alone and the
    // step fails with invalidFirebaseJsonMessage.
    static QCoro::Task<void> _ensureFirebaseJsonAuth(QString displayName, QString firebaseProjectId, bool includeWeb,
                                                     QString projectRoot, QString email);
    static QCoro::Task<FirebaseCliResult> _deployAuthProviders(QString displayName, QString firebaseProjectId,
                                                               bool includeWeb, QString projectRoot, QString email);
    static QCoro::Task<void> applyLoginProvidersAndLocalConfig(QPair<QString, QString> nativeIds, QString displayName,
                                                               QString firebaseProjectId, QString packageName,
                                                               QStringList platforms, QString projectRoot);
    // Only a deploy failure that is not recoverable is reported.
    static QCoro::Task<FirebaseCliResult> deployAuthProvidersForProject(QString projectName, QString firebaseProjectId,
                                                                        QString packageName, QString projectRoot,
                                                                        QString email);
    static QCoro::Task<void> _ensureFirebaseJsonRemoteConfig(QString projectRoot);
    static QCoro::Task<void> _writeRemoteConfigTemplate(QString version, QString projectRoot);
    static Json buildRemoteConfigTemplate(const QString &version);
    static Json _stringParam(const QString &value, const QString &description);
    // pubspec.yaml's version without its build number; "1.0.0" without one.
    static QString _readPubspecVersion(const QString &projectRoot);

    // The "name:" of the project's pubspec.yaml on disk, sanitised, else a
    // name made from the project name. The agent can write pubspec.yaml and
    // the name goes to command-line tools, so a name that stays outside
    // ^[a-z][a-z0-9_]*$ after sanitising becomes "my_app".
    static QString readPackageName(const QString &projectName, const QString &projectRoot);
    // The platform folders the project has, in a fixed order; all six when it
    // has none.
    static QStringList detectFlutterPlatforms(const QString &projectRoot);
    // (Android application id, iOS bundle id): those the project's files on
    // disk name when valid, else the ones derived from the package name.
    static QPair<QString, QString> resolveNativeAppIds(const QString &packageName, const QString &projectRoot);
    // FlutterFire for the app, reusing existing web and Windows apps of an
    // existing project; a project Firebase does not list yet is retried (at
    // most kFlutterfireLinkRuns runs, 4 to 12 s apart).
    static QCoro::Task<FirebaseCliResult> _configureFlutterfire(QString androidApplicationId, bool createNew,
                                                                 QString firebaseProjectId, QString iosBundleId,
                                                                 QStringList platforms, QStringList appNameHints,
                                                                 QString projectRoot);
    static constexpr int kFlutterfireLinkRuns = 6;
    // The link document; none when it is missing or cannot be read. A
    // field of the wrong type fails the read.
    static QCoro::Task<std::optional<FirebaseConfigModel>> loadConfig(QString projectId);
    static bool isConfigConnected(const std::optional<FirebaseConfigModel> &config);
    // The link document says it is connected and names a Firebase project;
    // false when it cannot be read.
    static QCoro::Task<bool> isFirebaseConnected(QString projectId);
    // Names the Firebase project whether or not the link is connected.
    static std::optional<FirebaseLinkedProjectInfo> linkedProjectFromConfig(const std::optional<FirebaseConfigModel> &config);
    // The link document's project, else (when allowed) the one the
    // project's own files name.
    static QCoro::Task<std::optional<FirebaseLinkedProjectInfo>> resolveLinkedFirebaseProject(
        std::optional<QString> projectRoot, QString projectId, bool readProjectFiles = true);
    // .firebaserc, then android/app/google-services.json, then
    // lib/firebase_options.dart.
    static QCoro::Task<std::optional<QString>> readLocalFirebaseProjectId(QString projectRoot);
};

} // namespace orvane
