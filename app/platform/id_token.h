#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace orvane {

// What an ID token must show before a session is made from it.
struct IdTokenExpectation {
    QStringList issuers;
    QString audience;
    qint64 nowSeconds = 0;
};

// The claims of a verified ID token.
struct IdTokenClaims {
    QString subject;
    QString email;
    bool emailVerified = false;
    QString name;
    QString picture;
    QJsonObject all;
};

// RS256 ID tokens on OpenSSL: signature against a JSON Web Key Set, then
// issuer, audience and expiry. Throws an OrvaneError naming what failed
// ("id_token_malformed", "id_token_signature", "id_token_issuer",
// "id_token_audience", "id_token_expired").
class IdTokenVerifier {
public:
    static IdTokenClaims verify(const QString &token, const QJsonObject &keySet, const IdTokenExpectation &expect);
};

// An RSA key made in this process (never stored, never built in) that signs
// the ID tokens of the embedded identity provider.
class RsaSigningKey {
public:
    RsaSigningKey();
    ~RsaSigningKey();
    RsaSigningKey(const RsaSigningKey &) = delete;
    RsaSigningKey &operator=(const RsaSigningKey &) = delete;

    const QString &keyId() const { return m_keyId; }
    // {"keys": [the public key]}.
    QJsonObject publicKeySet() const;
    // A compact RS256 token of the claims.
    QString sign(const QJsonObject &claims) const;

private:
    struct Key;
    std::unique_ptr<Key> m_key;
    QString m_keyId;
};

QByteArray base64UrlNoPadding(const QByteArray &bytes);
// Bytes from the system's cryptographically secure source.
QByteArray secureRandomBytes(int count);

} // namespace orvane
