#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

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
    bool emailVerified = false;
    QString phoneNumber;
    // Every provider linked to the account, in the service's order; empty
    // means just providerId.
    QStringList providerIds;
    std::optional<QDateTime> creationTime;
    std::optional<QDateTime> lastSignInTime;

    QStringList providers() const
    {
        if (!providerIds.isEmpty() || providerId.isEmpty())
            return providerIds;
        return {providerId};
    }

    // The private account files' form; none without a uid.
    QJsonObject toJson() const;
    static std::optional<AuthUser> fromJson(const QJsonObject &json);

    bool operator==(const AuthUser &) const = default;
};

// The authentication service's provider ids.
inline constexpr const char *kGoogleAuthProviderId = "google.com";
inline constexpr const char *kAppleAuthProviderId = "apple.com";

} // namespace orvane
