#pragma once

#include "app/firebase/connect/firebase_login_bridge_services.h"
#include "app/firebase/tooling/firebase_cli_result.h"

#include <qcoro/qcorotask.h>

namespace orvane {

class ProductAnalyticsHelper;

enum class FirebaseDeployAction { deployAuthProviders };

// Runs a named Firebase action for an app project on behalf of the agent:
// checks the link and the tools' sign-in, runs it, and records the attempt.
class FirebaseDeployActionsHelper {
public:
    static inline const QString loginConfiguredDetail = QStringLiteral(
        "Google, Guest, and email work on Android, iOS, macOS, web, Windows, and Linux. Apple works on iOS and macOS "
        "only \u2014 do not show an Apple button on web, Android, Windows, or Linux. 127.0.0.1 is authorized for "
        "Orvane web preview. Copy SignInView, ControllerAccount, GoogleSignInHelper, and DesktopGoogleSignInHelper "
        "from the templates. Show a short on-screen error if sign-in fails. Never leave a sign-in button that errors. "
        "Do not send the user to the Firebase console.");

    // Always a successful result; a failed action throws
    // FirebaseDeployActionException ("title: detail"). Other errors pass
    // through after the started event.
    static QCoro::Task<FirebaseDeployActionResult> run(FirebaseDeployAction action, QString firebaseProjectId,
                                                       QString packageName, FirebaseServicesPrefs prefs,
                                                       QString projectName, QString projectRoot, QString email,
                                                       ProductAnalyticsHelper &analytics);
    // "deployAuthProviders", as the agent is told which action ran.
    static QString actionName(FirebaseDeployAction action);
    static std::optional<FirebaseDeployAction> actionFromName(const QString &name);

private:
    static QCoro::Task<FirebaseDeployActionResult> _runBody(FirebaseDeployAction action, QString firebaseProjectId,
                                                            QString packageName, QString projectName,
                                                            QString projectRoot, QString email);
    static FirebaseDeployActionResult _fromCli(const FirebaseCliResult &result, const QString &title,
                                               const QString &successDetail);
};

} // namespace orvane
