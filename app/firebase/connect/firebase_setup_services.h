#pragma once

#include "app/firebase/connect/firebase_config_model.h"
#include "app/firebase/connect/firebase_project_setup_helper.h"
#include "app/firebase/tooling/firebase_cli_helper.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class FirebaseLoginSession;

// What the Connect Firebase dialog asks of the Firebase tools, the connect
// workflow and the browser. The dialog only sequences these; tests hand it
// a fake.
class FirebaseSetupServices {
public:
    virtual ~FirebaseSetupServices() = default;

    // A sign-in client is configured on this installation.
    virtual bool loginConfigured() = 0;
    virtual QCoro::Task<bool> hasStoredFirebaseCredentials() = 0;
    virtual QCoro::Task<FirebaseCliAuthState> authState() = 0;
    virtual void cancelActiveLogin() = 0;
    // Fails with an error whose message is for the friendly-text mapper.
    virtual QCoro::Task<std::shared_ptr<FirebaseLoginSession>> beginLogin(bool reauth) = 0;
    // True when signed in; a loopback session takes an empty code and waits.
    virtual QCoro::Task<bool> completeLogin(QString code, std::shared_ptr<FirebaseLoginSession> session) = 0;
    virtual QCoro::Task<bool> prepareLoginTooling(std::function<void(const QString &)> progress) = 0;
    virtual QCoro::Task<bool> isToolingReady() = 0;
    virtual QCoro::Task<bool> ensureFirebaseCliAvailable() = 0;
    virtual QCoro::Task<bool> ensureGcloudAvailable() = 0;
    virtual QCoro::Task<QList<FirebaseProjectSummary>> listProjects() = 0;
    virtual QCoro::Task<bool> openConsole() = 0;
    virtual bool openInBrowser(const QUrl &address) = 0;
    virtual QCoro::Task<std::optional<FirebaseLinkedProjectInfo>> resolveLinkedFirebaseProject(QString projectRoot,
                                                                                              QString projectId) = 0;
    virtual QCoro::Task<bool> willReconnectOnly(bool createNew, QString firebaseProjectId, QString projectId) = 0;
    // Throws FirebaseProjectSetupException with a sentence for the user.
    virtual QCoro::Task<void> connectProject(bool createNew, QString displayName, QString firebaseProjectId,
                                             QString projectId, FirebaseProjectSetupHelper::Progress onProgress,
                                             QString packageName, QString projectRoot) = 0;
    virtual QCoro::Task<void> persistLoginToVault() = 0;
};

// The services of this installation: the Firebase tools' helpers, the
// connect workflow and the desktop's browser.
class FirebaseSetupCliServices final : public FirebaseSetupServices {
public:
    bool loginConfigured() override;
    QCoro::Task<bool> hasStoredFirebaseCredentials() override;
    QCoro::Task<FirebaseCliAuthState> authState() override;
    void cancelActiveLogin() override;
    QCoro::Task<std::shared_ptr<FirebaseLoginSession>> beginLogin(bool reauth) override;
    QCoro::Task<bool> completeLogin(QString code, std::shared_ptr<FirebaseLoginSession> session) override;
    QCoro::Task<bool> prepareLoginTooling(std::function<void(const QString &)> progress) override;
    QCoro::Task<bool> isToolingReady() override;
    QCoro::Task<bool> ensureFirebaseCliAvailable() override;
    QCoro::Task<bool> ensureGcloudAvailable() override;
    QCoro::Task<QList<FirebaseProjectSummary>> listProjects() override;
    QCoro::Task<bool> openConsole() override;
    bool openInBrowser(const QUrl &address) override;
    QCoro::Task<std::optional<FirebaseLinkedProjectInfo>> resolveLinkedFirebaseProject(QString projectRoot,
                                                                                      QString projectId) override;
    QCoro::Task<bool> willReconnectOnly(bool createNew, QString firebaseProjectId, QString projectId) override;
    QCoro::Task<void> connectProject(bool createNew, QString displayName, QString firebaseProjectId, QString projectId,
                                     FirebaseProjectSetupHelper::Progress onProgress, QString packageName,
                                     QString projectRoot) override;
    QCoro::Task<void> persistLoginToVault() override;
};

} // namespace orvane
