#pragma once

#include "app/core/errors.h"

#include <QString>

namespace orvane {

// A failure of the linked cloud project's set-up or removal whose message is
// meant for the user as it stands (such as a demand to sign in first).
class FirebaseProjectSetupException : public OrvaneError {
public:
    explicit FirebaseProjectSetupException(const QString &message) : OrvaneError(message) {}
};

} // namespace orvane
