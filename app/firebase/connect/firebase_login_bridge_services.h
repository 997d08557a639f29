#pragma once

#include "app/firebase/connect/firebase_services_prefs.h"
#include "app/firebase/connect/firebase_services_provision_helper.h"
#include "app/firebase/integrations/integration_binding_model.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

struct FirebaseDeployActionResult {
    bool success = false;
    QString title;
    // The explanation; on failure the reason.
    std::optional<QString> successDetail;
};

// One Firebase action of the agent's bridge and what it works on.
struct FirebaseDeployActionRequest {
    QString action;
    QString firebaseProjectId;
    QString packageName;
    FirebaseServicesPrefs prefs;
    QString projectName;
    QString projectRoot;
    QString accountEmail;
};

// The request of the agent's Firebase bridge. The system issues one: sign-in
// set-up ("deployAuthProviders"), with no services and no locations.
struct OrvaneFirebaseServicesBridgeRequest {
    QString projectRoot;
    QStringList firebaseLocations;
    QStringList requestedServices;
    QString action;
};

// The Firebase work the login bridge hands off: the Connect Firebase dialog,
// the tools' preflight, the reload of the user's integrations, the linked
// project's binding and the Firebase actions themselves.
class FirebaseLoginBridgeServices {
public:
    virtual ~FirebaseLoginBridgeServices() = default;

    // True only when the user connected the project in the dialog.
    virtual QCoro::Task<bool> awaitConnectDialog(QString projectId) = 0;
    // None when nothing stands in the way; else what the user must do.
    virtual QCoro::Task<std::optional<FirebaseServicesProvisionResult>>
    preflight(QString firebaseProjectId, FirebaseServicesPrefs prefs, QStringList services) = 0;
    virtual QCoro::Task<void> refreshIntegrations(QString userId, QString projectId) = 0;
    virtual QCoro::Task<std::optional<IntegrationBindingModel>> linkedFirebaseBinding(QString projectId,
                                                                                      QString projectRoot) = 0;
    // Throws FirebaseDeployActionException when the action failed.
    virtual QCoro::Task<FirebaseDeployActionResult> run(FirebaseDeployActionRequest request) = 0;
};

// The installation's services: the Connect Firebase dialog through the
// connect gate, the tools' preflight, the integrations controller's refresh,
// the bindings file and the deploy actions runner.
class FirebaseLoginBridgeCliServices final : public FirebaseLoginBridgeServices {
public:
    QCoro::Task<bool> awaitConnectDialog(QString projectId) override;
    QCoro::Task<std::optional<FirebaseServicesProvisionResult>> preflight(QString firebaseProjectId,
                                                                          FirebaseServicesPrefs prefs,
                                                                          QStringList services) override;
    QCoro::Task<void> refreshIntegrations(QString userId, QString projectId) override;
    QCoro::Task<std::optional<IntegrationBindingModel>> linkedFirebaseBinding(QString projectId,
                                                                              QString projectRoot) override;
    QCoro::Task<FirebaseDeployActionResult> run(FirebaseDeployActionRequest request) override;
};

} // namespace orvane
