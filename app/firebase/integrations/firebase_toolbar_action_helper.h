#pragma once

#include "app/toolchain/toolchain_ide_port.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QUrl>
#include <QWidget>

namespace orvane {

// What the Firebase button of the session's top bar does.
class FirebaseToolbarActionHelper {
public:
    // Whether the project's link document says connected.
    static QCoro::Task<bool> isConnected(QString projectId);
    // Connected: opens the Firebase console and answers true. Otherwise the
    // Connect Firebase dialog of the project (one per project, however many
    // taps), then a refresh of the integrations for a signed-in user; the
    // answer is the dialog's success, else the link as stored.
    static QCoro::Task<bool> handleTap(QPointer<QWidget> context, ToolchainOpenProject project);
    // "https://console.firebase.google.com/project/<id>/overview", the id
    // percent-encoded so that a stored value cannot change the address.
    static QUrl consoleUrl(const QString &firebaseProjectId);
};

} // namespace orvane
