#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace orvane {

// Detached signatures of release archives: multi-part Ed25519 (the file is
// hashed as it is read, so neither side holds the archive in memory), passed
// around as base64. The updater verifies with the public key; the release
// tool signs with the secret key.
class ReleaseSignature {
public:
    static constexpr int kPublicKeyBytes = 32;
    static constexpr int kSecretKeyBytes = 64;
    static constexpr int kSignatureBytes = 64;

    struct KeyPair {
        QByteArray publicKey;
        QByteArray secretKey;
    };
    static KeyPair generateKeyPair();

    // The raw key from its base64 text; none when it is not a key of that kind.
    static std::optional<QByteArray> decodePublicKey(const QString &base64);
    static std::optional<QByteArray> decodeSecretKey(const QString &base64);

    // Base64 signature of the file's bytes; fails with a FileSystem error
    // when the file cannot be read, an Argument error for a bad key.
    static QString signFile(const QString &path, const QByteArray &secretKey);
    // False for any signature text that is not one, a file that cannot be
    // read, or a signature that does not match; never throws.
    static bool verifyFile(const QString &path, const QByteArray &publicKey, const QString &signatureBase64);
};

} // namespace orvane
