#include "app/platform/pkce_helper.h"

#include "app/platform/id_token.h"

#include <QCryptographicHash>
#include <QUrl>

namespace orvane {

QString PkceHelper::createCodeVerifier()
{
    static const QByteArray alphabet = "0123456789-._~abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QString verifier;
    verifier.reserve(128);
    while (verifier.size() < 128) {
        // Rejection keeps every character equally likely: 198 = 3 × 66.
        for (const char raw : secureRandomBytes(128)) {
            const uchar byte = uchar(raw);
            if (byte < 198 && verifier.size() < 128)
                verifier.append(QLatin1Char(alphabet.at(int(byte % 66))));
        }
    }
    return verifier;
}

QString PkceHelper::hexCodeVerifier() { return QString::fromLatin1(secureRandomBytes(32).toHex()); }

QString PkceHelper::codeChallengeS256(const QString &verifier)
{
    return QString::fromLatin1(
        base64UrlNoPadding(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)));
}

QString PkceHelper::randomState() { return QString::fromLatin1(base64UrlNoPadding(secureRandomBytes(24))); }

QString PkceHelper::randomUuid(bool withHyphens)
{
    QByteArray bytes = secureRandomBytes(16);
    bytes[6] = char((uchar(bytes[6]) & 0x0f) | 0x40);
    bytes[8] = char((uchar(bytes[8]) & 0x3f) | 0x80);
    const QString hex = QString::fromLatin1(bytes.toHex());
    if (!withHyphens)
        return hex;
    return hex.left(8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4) + QLatin1Char('-') +
           hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20);
}

bool PkceHelper::sameState(const QString &expected, const QString &given)
{
    const QByteArray a = expected.toUtf8();
    const QByteArray b = given.toUtf8();
    unsigned difference = unsigned(a.size() ^ b.size());
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= unsigned(uchar(a[i]) ^ uchar(i < b.size() ? b[i] : 0));
    return difference == 0 && !a.isEmpty();
}

QByteArray PkceHelper::formEncode(const QList<QPair<QString, QString>> &fields)
{
    const auto encode = [](const QString &text) {
        return QUrl::toPercentEncoding(text).replace("%20", "+");
    };
    QByteArray body;
    for (const auto &[name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += encode(name) + '=' + encode(value);
    }
    return body;
}

} // namespace orvane
