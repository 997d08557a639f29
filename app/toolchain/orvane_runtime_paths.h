#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace orvane {

// The program's application-data folder and the folders it keeps there.
class OrvaneRuntimePaths {
public:
    // The platform's folder for the program's data; also binds it as the
    // root of the git trust file on every call.
    static QString appDataRoot();
    // The same folder without binding it.
    static QString defaultAppDataRoot();
    static QString gradleUserHomePath(const QString &root);
    // Earlier releases filled it; now it is only deleted.
    static QString runtimeRootPath(const QString &root);
    // The program's pinned copy of the Firebase tools lives under
    // <root>/tools; its commands are in the bin folder.
    static QString firebaseToolsPrefixPath(const QString &root);
    static QString firebaseToolsBinPath(const QString &root);
    // Deletes a leftover runtimes folder. Never fails.
    static QCoro::Task<void> deleteLeftoverManagedRuntimes();
};

} // namespace orvane
