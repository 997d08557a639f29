#pragma once

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

namespace orvane {

// Opens the Firebase console in the user's browser, on the overview of the
// Firebase project linked to the project open in the editor when there is
// one.
class FirebaseConsoleLauncherHelper {
public:
    // Whether the browser took the address.
    static QCoro::Task<bool> openConsole();

    // The console's own address, or a project's overview in it when
    // `firebaseProjectId` is not blank.
    static QUrl consoleAddress(const QString &firebaseProjectId);
};

} // namespace orvane
