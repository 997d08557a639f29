/*
 * Signs and verifies files with libsodium's multi-part calls. Signing and verifying each start the
 * library, check the key's length, then take a fresh state through init, the shared file reader
 * and a final call. Base64 keys and signatures go through one strict decoder. Signing reports
 * trouble by throwing, verifying by returning false.
 */
#include "app/core/release_signature.h"

#include "app/core/errors.h"

#include <QFile>

#include <sodium.h>

namespace orvane {
namespace {

void ensureSodiumReady()
{
    // Safe to call from any thread, any number of times.
    static const int ready = sodium_init();
    // sodium_init gives 0 on the first start and 1 when already started, so only a negative result
    // is a failure.
    if (ready < 0)
        throw OrvaneError(OrvaneError::Kind::State, QStringLiteral("The cryptography library could not start"));
}

std::optional<QByteArray> decodeExactBase64(const QString &text, int bytes)
{
    // Whitespace around the text, such as a final newline, is dropped; other stray characters fail
    // the decoding instead of being skipped.
    const auto decoded = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // A 32-byte public key is refused where a secret key is wanted, but secret keys and signatures
    // are both 64 bytes, so length cannot tell those apart.
    if (!decoded || decoded.decoded.size() != bytes)
        return std::nullopt;
    return decoded.decoded;
}

// Feeds the file to the signing state part by part.
bool feedReleaseFile(crypto_sign_state &state, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        // A read error must not pass for the end of the file, or a partly read file would be
        // signed as if whole.
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        // Only the n bytes just read count: 600 KiB may come as 256, 256 and 88, leaving old bytes
        // behind them in the buffer.
        crypto_sign_update(&state, reinterpret_cast<const unsigned char *>(buffer.constData()),
                           static_cast<unsigned long long>(n));
    }
}

} // namespace

ReleaseSignature::KeyPair ReleaseSignature::generateKeyPair()
{
    ensureSodiumReady();
    KeyPair pair;
    pair.publicKey.resize(kPublicKeyBytes);
    pair.secretKey.resize(kSecretKeyBytes);
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(pair.publicKey.data()),
                        reinterpret_cast<unsigned char *>(pair.secretKey.data()));
    return pair;
}

std::optional<QByteArray> ReleaseSignature::decodePublicKey(const QString &base64)
{
    return decodeExactBase64(base64, kPublicKeyBytes);
}

std::optional<QByteArray> ReleaseSignature::decodeSecretKey(const QString &base64)
{
    return decodeExactBase64(base64, kSecretKeyBytes);
}

QString ReleaseSignature::signFile(const QString &path, const QByteArray &secretKey)
{
    static_assert(crypto_sign_BYTES == kSignatureBytes && crypto_sign_SECRETKEYBYTES == kSecretKeyBytes &&
                  crypto_sign_PUBLICKEYBYTES == kPublicKeyBytes);
    ensureSodiumReady();
    // The final call reads the key through a bare pointer with no length, so a short key must be
    // stopped here.
    if (secretKey.size() != kSecretKeyBytes)
        throw OrvaneError(OrvaneError::Kind::Argument, QStringLiteral("Not a signing key"));
    crypto_sign_state state;
    crypto_sign_init(&state);
    if (!feedReleaseFile(state, path))
        throw OrvaneError(OrvaneError::Kind::FileSystem, QStringLiteral("Cannot read file, path = '%1'").arg(path));
    QByteArray signature(kSignatureBytes, Qt::Uninitialized);
    crypto_sign_final_create(&state, reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(secretKey.constData()));
    return QString::fromLatin1(signature.toBase64());
}

bool ReleaseSignature::verifyFile(const QString &path, const QByteArray &publicKey, const QString &signatureBase64)
{
    try {
        ensureSodiumReady();
    } catch (...) {
        return false;
    }
    const std::optional<QByteArray> signature = decodeExactBase64(signatureBase64, kSignatureBytes);
    if (!signature || publicKey.size() != kPublicKeyBytes)
        return false;
    crypto_sign_state state;
    crypto_sign_init(&state);
    if (!feedReleaseFile(state, path))
        return false;
    // libsodium answers 0 for a match and -1 otherwise.
    return crypto_sign_final_verify(&state, reinterpret_cast<const unsigned char *>(signature->constData()),
                                    reinterpret_cast<const unsigned char *>(publicKey.constData())) == 0;
}

} // namespace orvane
