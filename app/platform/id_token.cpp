/*
 * Checks signed ID tokens against a set of public keys, and makes such tokens with an RSA key of
 * its own. The checking side decodes the three dot-separated parts, looks for a key that fits the
 * signature and only then judges the claims; a failed step throws, so a returned result has passed
 * them all. The signing side publishes its public key in the form the checking side reads. OpenSSL
 * objects sit in owning pointers, so early exits free them.
 */
#include "app/platform/id_token.h"

#include "app/core/errors.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

namespace orvane {

namespace {

[[noreturn]] void refuseToken(const char *code) { throw OrvaneError(QString::fromLatin1(code)); }

struct PkeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};
struct BnFree {
    void operator()(BIGNUM *bn) const { BN_free(bn); }
};
struct ParamBldFree {
    void operator()(OSSL_PARAM_BLD *bld) const { OSSL_PARAM_BLD_free(bld); }
};
struct ParamFree {
    void operator()(OSSL_PARAM *params) const { OSSL_PARAM_free(params); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX *ctx) const { EVP_PKEY_CTX_free(ctx); }
};

using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Decoding is strict: a character outside the base64url alphabet gives nullopt instead of being
// skipped. Empty text is no error and decodes to an empty array, so callers that need content test
// for that themselves.
std::optional<QByteArray> decodeBase64Url(const QString &text)
{
    auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::Base64UrlEncoding |
                                                                      QByteArray::OmitTrailingEquals |
                                                                      QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

std::optional<QJsonObject> decodeJsonPart(const QString &part)
{
    const auto bytes = decodeBase64Url(part);
    if (!bytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

Pkey publicKeyFromJwk(const QJsonObject &jwk)
{
    if (jwk.value(QStringLiteral("kty")).toString() != QLatin1String("RSA"))
        return nullptr;
    const auto n = decodeBase64Url(jwk.value(QStringLiteral("n")).toString());
    const auto e = decodeBase64Url(jwk.value(QStringLiteral("e")).toString());
    if (!n || !e || n->isEmpty() || e->isEmpty())
        return nullptr;
    // The numbers are unsigned and big-endian: the common exponent text AQAB decodes to the bytes
    // 1, 0, 1, which is 65537.
    std::unique_ptr<BIGNUM, BnFree> bnN(
        BN_bin2bn(reinterpret_cast<const unsigned char *>(n->constData()), int(n->size()), nullptr));
    std::unique_ptr<BIGNUM, BnFree> bnE(
        BN_bin2bn(reinterpret_cast<const unsigned char *>(e->constData()), int(e->size()), nullptr));
    // The builder only refers to the pushed numbers until OSSL_PARAM_BLD_to_param copies them, so
    // bnN and bnE must outlive that call.
    std::unique_ptr<OSSL_PARAM_BLD, ParamBldFree> builder(OSSL_PARAM_BLD_new());
    if (!bnN || !bnE || !builder || !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_N, bnN.get()) ||
        !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_E, bnE.get()))
        return nullptr;
    std::unique_ptr<OSSL_PARAM, ParamFree> params(OSSL_PARAM_BLD_to_param(builder.get()));
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY *key = nullptr;
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0 ||
        EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) <= 0)
        return nullptr;
    return Pkey(key);
}

bool verifySignature(EVP_PKEY *key, const QByteArray &signedPart, const QByteArray &signature)
{
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key) <= 0)
        return false;
    // Only 1 means a valid signature; a mismatch gives 0 and other errors may be negative, so a
    // test for non-zero would accept failures.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char *>(signedPart.constData()),
                            size_t(signedPart.size())) == 1;
}

QByteArray bignumBytes(EVP_PKEY *key, const char *name)
{
    // Left null so that OpenSSL allocates the number; bn then owns it.
    BIGNUM *raw = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &raw) <= 0)
        return {};
    std::unique_ptr<BIGNUM, BnFree> bn(raw);
    QByteArray bytes(BN_num_bytes(bn.get()), Qt::Uninitialized);
    BN_bn2bin(bn.get(), reinterpret_cast<unsigned char *>(bytes.data()));
    return bytes;
}

} // namespace

QByteArray secureRandomBytes(int count)
{
    // Rounds up to whole 32-bit words: 12 bytes take 3 words, 13 take 4, of which the last 3 bytes
    // go unused.
    QList<quint32> words((count + 3) / 4);
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char *>(words.constData()), count);
}

QByteArray base64UrlNoPadding(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

IdTokenClaims IdTokenVerifier::verify(const QString &token, const QJsonObject &keySet, const IdTokenExpectation &expect)
{
    // split() keeps empty pieces, so a token that ends in its second dot still has three parts and
    // needs the separate test for an empty signature.
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3 || parts[2].isEmpty())
        refuseToken("id_token_malformed");
    const auto header = decodeJsonPart(parts[0]);
    const auto payload = decodeJsonPart(parts[1]);
    const auto signature = decodeBase64Url(parts[2]);
    if (!header || !payload || !signature)
        refuseToken("id_token_malformed");
    // The algorithm is fixed here; the header can only agree with it, not choose another one or
    // none.
    if (header->value(QStringLiteral("alg")).toString() != QLatin1String("RS256"))
        refuseToken("id_token_signature");
    const QString keyId = header->value(QStringLiteral("kid")).toString();
    // The signature covers the two encoded parts as they arrived, so the text is rejoined;
    // encoding the decoded JSON again could change its bytes.
    const QByteArray signedPart = (parts[0] + QLatin1Char('.') + parts[1]).toLatin1();
    bool verified = false;
    for (const QJsonValue &value : keySet.value(QStringLiteral("keys")).toArray()) {
        const QJsonObject jwk = value.toObject();
        // A token that names a key is tested only against entries with that name; without a name
        // each entry is tried until one fits. A missing or empty key list leaves verified false.
        if (!keyId.isEmpty() && jwk.value(QStringLiteral("kid")).toString() != keyId)
            continue;
        Pkey key = publicKeyFromJwk(jwk);
        if (key && verifySignature(key.get(), signedPart, *signature)) {
            verified = true;
            break;
        }
    }
    if (!verified)
        refuseToken("id_token_signature");
    if (!expect.issuers.contains(payload->value(QStringLiteral("iss")).toString()))
        refuseToken("id_token_issuer");
    const QJsonValue audience = payload->value(QStringLiteral("aud"));
    const bool audienceMatches = audience.isArray() ? audience.toArray().contains(QJsonValue(expect.audience))
                                                    : audience.toString() == expect.audience;
    // An absent aud reads as an empty string and would equal an empty expectation, so an empty
    // expected audience is refused outright.
    if (expect.audience.isEmpty() || !audienceMatches)
        refuseToken("id_token_audience");
    const QJsonValue expiry = payload->value(QStringLiteral("exp"));
    // Fractions are cut off and no leeway is given: with nowSeconds at 1000, an exp of 1000 or
    // 1000.9 has expired and 1001 passes.
    if (!expiry.isDouble() || qint64(expiry.toDouble()) <= expect.nowSeconds)
        refuseToken("id_token_expired");
    IdTokenClaims claims;
    claims.subject = payload->value(QStringLiteral("sub")).toString();
    if (claims.subject.isEmpty())
        refuseToken("id_token_malformed");
    claims.email = payload->value(QStringLiteral("email")).toString();
    const QJsonValue verifiedFlag = payload->value(QStringLiteral("email_verified"));
    // The flag may come as a boolean or as the text "true"; anything else, an absent claim
    // included, counts as not verified.
    claims.emailVerified = verifiedFlag.isBool() ? verifiedFlag.toBool() : verifiedFlag.toString() == QLatin1String("true");
    claims.name = payload->value(QStringLiteral("name")).toString();
    claims.picture = payload->value(QStringLiteral("picture")).toString();
    claims.all = *payload;
    return claims;
}

struct RsaSigningKey::Key {
    Pkey pkey;
};

RsaSigningKey::RsaSigningKey() : m_key(std::make_unique<Key>())
{
    m_key->pkey.reset(EVP_RSA_gen(2048));
    if (!m_key->pkey)
        throw OrvaneError(QStringLiteral("rsa_key_generation_failed"));
    // 12 random bytes encode to 16 characters with no padding to strip.
    m_keyId = QString::fromLatin1(base64UrlNoPadding(secureRandomBytes(12)));
}

// Must stay in this file, where Key is complete, because unique_ptr cannot delete an incomplete
// type.
RsaSigningKey::~RsaSigningKey() = default;

QJsonObject RsaSigningKey::publicKeySet() const
{
    QJsonObject jwk{{QStringLiteral("kty"), QStringLiteral("RSA")},
                    {QStringLiteral("alg"), QStringLiteral("RS256")},
                    {QStringLiteral("use"), QStringLiteral("sig")},
                    {QStringLiteral("kid"), m_keyId},
                    {QStringLiteral("n"), QString::fromLatin1(base64UrlNoPadding(bignumBytes(m_key->pkey.get(), OSSL_PKEY_PARAM_RSA_N)))},
                    {QStringLiteral("e"), QString::fromLatin1(base64UrlNoPadding(bignumBytes(m_key->pkey.get(), OSSL_PKEY_PARAM_RSA_E)))}};
    return QJsonObject{{QStringLiteral("keys"), QJsonArray{jwk}}};
}

// The claims are signed as given: verify() accepts the result only if the caller has put in
// fitting iss, aud, exp and sub members.
QString RsaSigningKey::sign(const QJsonObject &claims) const
{
    const QJsonObject header{{QStringLiteral("alg"), QStringLiteral("RS256")},
                             {QStringLiteral("typ"), QStringLiteral("JWT")},
                             {QStringLiteral("kid"), m_keyId}};
    const QByteArray signedPart = base64UrlNoPadding(QJsonDocument(header).toJson(QJsonDocument::Compact)) + '.' +
                                  base64UrlNoPadding(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    size_t length = 0;
    // The first EVP_DigestSign call has no output buffer and just reports the size needed, 256
    // bytes for a 2048-bit key; the second one signs.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, m_key->pkey.get()) <= 0 ||
        EVP_DigestSign(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char *>(signedPart.constData()),
                       size_t(signedPart.size())) <= 0)
        throw OrvaneError(QStringLiteral("id_token_signing_failed"));
    QByteArray signature(qsizetype(length), Qt::Uninitialized);
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
                       reinterpret_cast<const unsigned char *>(signedPart.constData()), size_t(signedPart.size())) <= 0)
        throw OrvaneError(QStringLiteral("id_token_signing_failed"));
    signature.resize(qsizetype(length));
    return QString::fromLatin1(signedPart + '.' + base64UrlNoPadding(signature));
}

} // namespace orvane
