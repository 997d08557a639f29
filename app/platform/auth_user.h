#pragma once

#include <QString>

namespace orvane {

// The signed-in user as the authentication service knows it.
struct AuthUser {
    QString uid;
    QString displayName;
    QString email;
    QString photoUrl;
    bool isAnonymous = false;
    // Sign-in provider id, for example "google.com" or "password".
    QString providerId;

    bool operator==(const AuthUser &) const = default;
};

} // namespace orvane
