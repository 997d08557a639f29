#pragma once

#include "app/firebase/connect/firebase_config_model.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

namespace orvane {

class FirebaseProjectSetupHelper {
public:
    // The "name:" of the project's pubspec.yaml, else a name made from the
    // project name. The agent can write pubspec.yaml and the name goes to
    // command-line tools, so only a plain Dart package name passes: anything
    // outside ^[a-z][a-z0-9_]*$ becomes "my_app".
    static QString readPackageName(const QString &projectName, const QString &projectRoot);
    static QString _sanitizePackageName(const QString &raw);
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
