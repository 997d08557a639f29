/*
 * Signs a real file with a freshly generated key pair and checks that verification succeeds only
 * for the same bytes, the matching public key and the untouched signature. Every other row spoils
 * one of these three inputs, and the answer must then be a plain false, not an exception. A second
 * test covers the text form of keys, which has to decode from base64 to the exact size of its
 * kind.
 */
#include "app/core/release_signature.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// The file is closed when the function returns, so signing and verifying by path see all bytes
// written.
QString writeSignedFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

} // namespace

TEST(ReleaseSignatureTest, OnlyTheSignedBytesUnderTheMatchingKeyVerify)
{
    QTemporaryDir dir;
    const ReleaseSignature::KeyPair keys = ReleaseSignature::generateKeyPair();
    const ReleaseSignature::KeyPair otherKeys = ReleaseSignature::generateKeyPair();
    // Larger than one read, so the parts are fed in several steps.
    const QByteArray bytes = QByteArray(700000, 'r') + "end";
    const QString original = writeSignedFile(dir, QStringLiteral("a.tar.gz"), bytes);
    const QString signature = ReleaseSignature::signFile(original, keys.secretKey);
    // Same length with one byte changed at 350000 of 700003, so a check that looked only at the
    // size, the start or the end would miss it.
    QByteArray tamperedBytes = bytes;
    tamperedBytes[350000] = 's';
    const QString tampered = writeSignedFile(dir, QStringLiteral("b.tar.gz"), tamperedBytes);
    // One bit is flipped in the decoded bytes, which are then encoded again. The result is still
    // valid base64 of the right length, so it can only be refused by the signature check itself.
    QByteArray flipped = QByteArray::fromBase64(signature.toLatin1());
    flipped[5] = char(flipped[5] ^ 1);

    struct Case {
        const char *label;
        QString path;
        QByteArray key;
        QString signature;
        bool verifies;
    };
    // Whitespace around the signature is tolerated, as when it is read from a text file with a
    // final newline. Malformed signatures and keys must be turned down by their form or length.
    const Case cases[] = {
        {"signed file", original, keys.publicKey, signature, true},
        {"signature with spaces around", original, keys.publicKey, QStringLiteral(" ") + signature + "\n", true},
        {"changed byte", tampered, keys.publicKey, signature, false},
        {"other key", original, otherKeys.publicKey, signature, false},
        {"changed signature", original, keys.publicKey, QString::fromLatin1(flipped.toBase64()), false},
        {"not base64", original, keys.publicKey, QStringLiteral("%%%"), false},
        {"short signature", original, keys.publicKey, QString::fromLatin1(QByteArray(10, 'x').toBase64()), false},
        {"empty signature", original, keys.publicKey, QString(), false},
        {"short key", original, keys.publicKey.left(16), signature, false},
        {"missing file", dir.filePath(QStringLiteral("none")), keys.publicKey, signature, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ReleaseSignature::verifyFile(c.path, c.key, c.signature), c.verifies);
    }
}

TEST(ReleaseSignatureTest, KeysAreReadFromBase64OfTheirExactSize)
{
    const ReleaseSignature::KeyPair keys = ReleaseSignature::generateKeyPair();
    const QString publicText = QString::fromLatin1(keys.publicKey.toBase64());
    EXPECT_EQ(ReleaseSignature::decodePublicKey(publicText), std::optional<QByteArray>(keys.publicKey));
    EXPECT_EQ(ReleaseSignature::decodeSecretKey(QString::fromLatin1(keys.secretKey.toBase64())),
              std::optional<QByteArray>(keys.secretKey));
    // Valid base64 of a real key, but of the wrong kind: the decoded length must be compared, not
    // just the encoding.
    EXPECT_FALSE(ReleaseSignature::decodePublicKey(QString::fromLatin1(keys.secretKey.toBase64())));
    // Twenty base64 characters decode cleanly to 15 bytes, so this is refused for its size alone.
    EXPECT_FALSE(ReleaseSignature::decodePublicKey(publicText.left(20)));
    EXPECT_FALSE(ReleaseSignature::decodePublicKey(QStringLiteral("not a key!")));
    EXPECT_FALSE(ReleaseSignature::decodePublicKey(QString()));
}
