#pragma once

#include "app/firebase/connect/firebase_config_model.h"
#include "app/firebase/tooling/firebase_cli_result.h"

#include <qcoro/qcorotask.h>

#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

class FirebaseProjectSetupHelper {
public:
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
