#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

namespace orvane {

// Signs the user in to and out of Figma through the design workbench's
// browser sign-in, keeping the credential in the identity vault.
class FigmaIntegrationAdapter {
public:
    // True when a credential was stored; the sign-in's failures pass on.
    static QCoro::Task<bool> signIn(QString userId);
    static QCoro::Task<void> signOut(QString userId);
};

} // namespace orvane
