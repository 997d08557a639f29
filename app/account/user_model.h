#pragma once

#include "app/account/user_role.h"
#include "app/ai/model/ai_composer_settings.h"
#include "app/platform/auth_user.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace orvane {

// Identity of the user as the authentication service knows it.
struct UserProvider {
    QString uid;
    QString displayName;
    std::optional<QString> email;
    bool emailVerified = false;
    bool isAnonymous = false;
    std::optional<QString> phoneNumber;
    std::optional<QString> photoURL;
    std::optional<QString> photoPath;
    std::optional<QDateTime> creationTime;
    std::optional<QDateTime> lastSignInTime;
    std::optional<QDateTime> lastAutoSignInTime;

    // Reads either stored form. The document form needs the auth user (it
    // throws without one); the local form ignores it and the photo path, and
    // throws when "uid", "displayName" or "isAnonymous" has the wrong type.
    static UserProvider fromMap(const std::optional<AuthUser> &authUser, bool local, const QVariantMap &map,
                                const QDateTime &now, const std::optional<QString> &photoPath);
    static UserProvider signUp(const AuthUser &authUser, const std::optional<QString> &photoPath);
    // Document form (timestamps) or local form (ISO-8601 texts).
    QVariantMap toMap(bool local) const;

    static std::optional<QString> _normalizeEmail(const std::optional<QString> &email);
    static bool isApplePrivateRelayEmail(const std::optional<QString> &email);
    static bool isUsableContactEmail(const std::optional<QString> &email);
    static std::optional<QString> _contactEmailFromAuth(const std::optional<QString> &email);

    bool operator==(const UserProvider &) const = default;
};

// The record of one user: the document of "Users" named by the user's id,
// and the local copy.
struct UserModel {
    std::optional<UserProvider> userProvider;
    QString provider = QStringLiteral("guest");
    std::optional<QString> sessionId;
    // Readers set the current time; a record built by hand starts at the epoch.
    QDateTime createdAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    QDateTime updatedAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    UserRole userRole = UserRole::member;
    qint64 tokenBalance = 0;
    double marketplaceEarningsUsd = 0.0;
    std::optional<QDateTime> aiAccessExpiresAt;
    int aiModelDiscountPercent = 0;
    // A secret of the user: lives only in memory and in the user's document,
    // which staff and the back end write; the client never writes or prints it.
    std::optional<QString> personalCursorApiKey;
    // The short form under which staff see that a key is assigned; staff
    // never read the key itself.
    std::optional<QString> personalCursorApiKeyFingerprint;
    bool isBanned = false;
    std::optional<QString> companyName;
    std::optional<QString> city;
    std::optional<QString> country;
    std::optional<QString> jobTitle;
    bool complete = false;
    std::optional<AiComposerSettings> composerSettings;
    // Sales figures: maintained by the back end, read only here.
    std::optional<QString> portfolioOwnerUid;
    std::optional<QString> referralCode;
    std::optional<QDateTime> referralCodeExpiresAt;
    qint64 portfolioMemberCount = 0;
    std::optional<QString> monthKey;
    double monthPurchaseVolumeUsd = 0.0;
    QMap<QString, double> monthDailyVolumeUsd;
    QMap<QString, double> monthlyVolumeUsd;
    int repCommissionPercent = 5;
    std::optional<QString> teamOverrideMonthKey;
    double teamOverrideMonthPurchaseVolumeUsd = 0.0;
    QMap<QString, double> teamOverrideMonthDailyVolumeUsd;
    QMap<QString, double> teamOverrideMonthlyVolumeUsd;

    // Reads either form; throws when a required value has the wrong type (a
    // missing or non-map "userProvider", a non-text "userRole", an unparseable
    // local date). The auth user and photo path are ignored when local.
    static UserModel fromMap(const std::optional<AuthUser> &authUser, bool local, const QVariantMap &map,
                             const QDateTime &now, const std::optional<QString> &photoPath);
    static UserModel signUp(const AuthUser &authUser, const QDateTime &now, const std::optional<QString> &photoPath);
    // Another user's record from the user directory (staff views). The
    // directory's copy of a personal agent key is not taken over; its
    // fingerprint is.
    static UserModel fromDirectoryMap(const QVariantMap &map, const QDateTime &now);

    // The record as the program shows and caches it. Neither form carries the
    // personal agent key; the local form has ISO-8601 dates.
    QVariantMap toMap(bool local) const;
    // What the client may merge into its own document: identity, provider,
    // session, dates, profile and composer settings, plus delete markers for
    // the legacy flat profile keys. Role, balances, discount, access expiry,
    // ban, agent key and sales figures belong to staff and the back end.
    QVariantMap toFirestoreMap() const;
    QString toString() const;

    static bool hasFirestoreProfile(const std::optional<QVariantMap> &map);
    static QString resolveProvider(const std::optional<AuthUser> &authUser, const std::optional<QString> &stored);

    // Lenient readers shared by other records.
    static std::optional<qint64> _readInt(const QVariant &value);
    static std::optional<double> _readDouble(const QVariant &value);
    static std::optional<QString> _readOptionalString(const QVariant &value);
    static std::optional<QDateTime> _readOptionalDateTime(const QVariant &value, bool local);
    static QDateTime _readFirestoreDateTime(const QVariant &value, const QDateTime &fallback);
    static std::optional<QDateTime> _readDirectoryDateTime(const QVariant &value);
    static QMap<QString, double> _readDailyVolumeMap(const QVariant &value);
    static QVariantMap _childMap(const QVariantMap &map, const QString &key);
    static std::optional<AiComposerSettings> _readComposerSettings(const QVariantMap &map);
};

} // namespace orvane
