#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QUrl>
#include <QWidget>

namespace orvane {

// What the Firebase button of the session's top bar does.
class FirebaseToolbarActionHelper {
public:
    static QString notConfiguredMessage() { return QStringLiteral("Firebase is not configured on this installation."); }

    // Whether the project reads as connected here: never on an installation
    // without Firebase, else as its configuration document says.
    static QCoro::Task<bool> isConnected(QString projectId);
    // Connected: opens the project's Firebase console and answers true.
    // Otherwise the connect flow would start; this installation has none, so
    // the user is told Firebase is not configured and the answer is false.
    // False as well when the context is gone.
    static QCoro::Task<bool> handleTap(QPointer<QWidget> context, QString projectId);
    // "https://console.firebase.google.com/project/<id>/overview", the id
    // percent-encoded so that a stored value cannot change the address.
    static QUrl consoleUrl(const QString &firebaseProjectId);
};

} // namespace orvane
