#pragma once

#include "app/core/errors.h"

#include <QString>

namespace orvane {

// A Firebase action that failed: its title, ": " and the detail.
class FirebaseDeployActionException : public OrvaneError {
public:
    FirebaseDeployActionException(const QString &title, const QString &detail)
        : OrvaneError(title + QStringLiteral(": ") + detail)
    {
    }
};

} // namespace orvane
