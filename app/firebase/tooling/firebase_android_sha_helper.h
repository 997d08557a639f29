#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

// One signing-certificate fingerprint: upper-case hexadecimal digits, and
// the Firebase Management API's type name ("SHA_1" or "SHA_256").
struct FirebaseAndroidShaCert {
    QString hash;
    QString certType;

    bool operator==(const FirebaseAndroidShaCert &) const = default;
};

// Google sign-in on Android needs the debug keystore's fingerprints on the
// Firebase Android app: they are read with keytool and the missing ones
// registered through the Firebase Management API.
class FirebaseAndroidShaHelper {
public:
    static constexpr qint64 kKeytoolTimeoutMs = 30000;
    static constexpr qint64 kUploadTimeoutMs = 45000;

    // True when at least one fingerprint was newly registered; never fails.
    static QCoro::Task<bool> ensureDebugShaRegistered(QString firebaseProjectId, QString projectRoot);
    // The fingerprints of the first keystore that yields any: the project's
    // android/app/debug.keystore, then the user's ~/.android/debug.keystore.
    static QCoro::Task<QList<FirebaseAndroidShaCert>> readDebugKeystoreFingerprints(QString projectRoot);
    // Up to two, SHA-1 first.
    static QList<FirebaseAndroidShaCert> parseKeytoolFingerprints(const QString &output);
    static QString normalizeShaHash(const QString &text);
    static QSet<QString> certificateHashesFromGoogleServices(const QString &text);
    static std::optional<QString> androidAppIdFromGoogleServices(const QString &text);
    static QString shaUploadPath(const QString &androidAppId, const QString &firebaseProjectId);

private:
    static QCoro::Task<std::optional<QString>> _keytoolExecutable();
    static QCoro::Task<bool> _upload(QString token, QString androidAppId, QString firebaseProjectId,
                                     FirebaseAndroidShaCert cert);
};

} // namespace orvane
