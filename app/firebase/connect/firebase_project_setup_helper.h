#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

namespace orvane {

class FirebaseProjectSetupHelper {
public:
    // The "name:" of the project's pubspec.yaml, else a name made from the
    // project name. The agent can write pubspec.yaml and the name goes to
    // command-line tools, so only a plain Dart package name passes: anything
    // outside ^[a-z][a-z0-9_]*$ becomes "my_app".
    static QString readPackageName(const QString &projectName, const QString &projectRoot);
    static QString _sanitizePackageName(const QString &raw);
    // The project's Firebase configuration document says it is connected
    // and names a Firebase project; false when it cannot be read.
    static QCoro::Task<bool> isFirebaseConnected(QString projectId);
};

} // namespace orvane
