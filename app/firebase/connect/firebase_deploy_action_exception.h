#pragma once

#include "app/core/errors.h"

#include <QString>

namespace orvane {

// A Firebase action that failed: its title, then ": " and the trimmed detail
// when there is one.
class FirebaseDeployActionException : public OrvaneError {
public:
    FirebaseDeployActionException(const QString &title, const QString &detail)
        : OrvaneError(detail.trimmed().isEmpty() ? title : title + QStringLiteral(": ") + detail.trimmed())
    {
    }
};

} // namespace orvane
