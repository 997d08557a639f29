#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

namespace orvane {

// Joins the Firebase tools' sign-in to the user's integration identities.
class FirebaseIntegrationAdapter {
public:
    // The signed-in user's id, trimmed; none without one.
    static std::optional<QString> currentOrvaneUid();
    // The tools' stored sign-in becomes the user's active Google identity and
    // is stamped on the open project's Firebase binding. Catches nothing.
    static QCoro::Task<void> persistLoginToVault();
    static QCoro::Task<void> clearGoogleIdentities(QString userId);
};

} // namespace orvane
