#pragma once

#include "app/firebase/connect/firebase_services_prefs.h"

#include <qcoro/qcorotask.h>

#include <QSet>
#include <QString>

#include <optional>

namespace orvane {

// The next step a user must take before Firebase work can go on.
enum class FirebaseServicesUserAction {
    none,
    firebaseLogin,
    firebaseReauth,
    firebaseLinkProject,
    needsRegion,
    countryForRegion,
    retryAfterFailure
};

// Why the sign-in gate blocks.
struct FirebaseServicesProvisionResult {
    FirebaseServicesUserAction userAction = FirebaseServicesUserAction::none;
    QString error;
    QString userPrompt;

    friend bool operator==(const FirebaseServicesProvisionResult &, const FirebaseServicesProvisionResult &) = default;
};

enum class FirebaseProvisionableService { firestore, realtimeDatabase, storage, cloudFunctions };

class FirebaseServicesProvisionHelper {
public:
    static inline const QString prefsPath = QStringLiteral(".orvane/firebase-services.json");

    // The preferences under the project root; the defaults when the file is
    // missing, unreadable or not a JSON object.
    static FirebaseServicesPrefs readPrefs(const QString &projectRoot);
    // Two-space JSON and a line feed; a write that fails throws.
    static QCoro::Task<void> writePrefs(FirebaseServicesPrefs prefs, QString projectRoot);
    static QString prefsText(const FirebaseServicesPrefs &prefs);
    // None when the Firebase tools can act for the user; else the sign-in
    // the user must make first. Only the tools' sign-in state decides.
    static QCoro::Task<std::optional<FirebaseServicesProvisionResult>>
    preflight(QString firebaseProjectId, FirebaseServicesPrefs prefs, QSet<FirebaseProvisionableService> services);
};

} // namespace orvane
