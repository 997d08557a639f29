#pragma once

#include <QString>

namespace orvane {

// A Google credential for the authentication service: either token may be
// missing, not both.
struct GoogleAuthCredential {
    QString accessToken;
    QString idToken;
};

} // namespace orvane
