#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

// The Google OAuth client ids the FlutterFire service files name.
struct FirebaseGoogleClientIds {
    std::optional<QString> iosClientId;
    std::optional<QString> reversedClientId;
    std::optional<QString> webClientId;

    bool operator==(const FirebaseGoogleClientIds &) const = default;
};

// What apply used.
struct FirebaseLoginLocalConfigResult {
    std::optional<QString> reversedClientId;
    std::optional<QString> iosClientId;
    std::optional<QString> webClientId;

    bool operator==(const FirebaseLoginLocalConfigResult &) const = default;
};

// Writes the Google and Apple sign-in settings into the user's Flutter app:
// the iOS and macOS property lists, entitlements, the Xcode project's
// entitlements reference and the generated client-id source. Every edit is
// textual and looks first for what it would add, so a second run with the
// same inputs writes nothing.
//
// The web OAuth client's secret never goes into the project: the generated
// source syncs to the cloud workspace, the other members and web previews.
// It is kept in the secret store under the Firebase project id instead.
class FirebaseLoginLocalConfigHelper {
public:
    static inline const QString clientIdSourcePath = QStringLiteral("lib/utils/helper/google_oauth_client_id.dart");
    static constexpr int kDesktopLoopbackPort = 47823;

    // A file-system error ends it with that error; files already written stay.
    static QCoro::Task<FirebaseLoginLocalConfigResult> apply(QString projectRoot, std::optional<QString> webClientId,
                                                             std::optional<QString> clientSecret,
                                                             QString firebaseProjectId);
    // The secret store's key of a Firebase project's web client secret.
    static QString clientSecretStoreKey(const QString &firebaseProjectId);
    static QCoro::Task<std::optional<QString>> storedClientSecret(QString firebaseProjectId);

    static FirebaseGoogleClientIds readGoogleClientIds(const QString &projectRoot);
    static std::optional<QString> webClientIdFromGoogleServices(const QString &text);
    static std::optional<QString> plistStringValue(const QString &text, const QString &key);
    static QString patchInfoPlist(const QString &text, const std::optional<QString> &iosClientId,
                                  const std::optional<QString> &reversedClientId,
                                  const std::optional<QString> &webClientId);
    // Replaces the key's <string> value, or adds the pair before the root
    // dictionary closes; a key that holds another kind of value is left.
    static QString upsertPlistString(const QString &text, const QString &key, const QString &value);
    static QString ensureGoogleUrlScheme(const QString &text, const QString &scheme);
    static QString insertBeforeRootDictClose(const QString &text, const QString &fragment);
    static QString ensureKeychainAccessGroups(const QString &text);
    static QString ensureAppleSignInEntitlement(const QString &text);
    // Build-settings blocks of the app target gain the entitlements file;
    // the test target's and those naming entitlements of their own do not.
    static QString ensureIosCodeSignEntitlements(const QString &text);
    static QString googleOauthClientIdDart(const std::optional<QString> &webClientId,
                                           const std::optional<QString> &clientSecret);
    static std::optional<QString> parseDartStringConstant(const QString &text);
    static QString emptyEntitlements();

private:
    static bool _ensureMacosReleaseLoginEntitlements(const QString &root);
    static bool _ensureIosAppleEntitlements(const QString &root);
    static QString _dartNullableString(const std::optional<QString> &value);
    static std::optional<QString> _readFile(const QString &path);
    // Writes when the text differs from what was read; true when it wrote.
    static bool _writeIfChanged(const QString &path, const std::optional<QString> &before, const QString &after);
};

} // namespace orvane
