/*
 * Validates a checkout reply and turns it into what is needed to open the payment page. Session,
 * public token and price are required, and a token purchase also needs its token count; without
 * them there is no launch.
 */
#include "app/billing/token_checkout_launch.h"

#include "app/billing/checkout_wire_reader.h"
#include "app/platform/app_constant.h"

#include <QUrl>

namespace orvane {

namespace {

QString checkoutReplyText(const QVariantMap &reply, const QString &key)
{
    // Missing, unreadable and blank values all become an empty text, so callers need a single
    // isEmpty check.
    return CheckoutWireReader::text(reply.value(key)).value_or(QString()).trimmed();
}

QString defaultCheckoutPage(const QString &sessionId, const QString &publicToken)
{
    QString origin = AppConstant::tokenCheckoutPageOrigin();
    // Trailing slashes are removed so that the path's own slash is not doubled.
    while (origin.endsWith(QLatin1Char('/')))
        origin.chop(1);
    // Encoding keeps reserved characters inside their parameter: "a&b" is sent as "a%26b" and does
    // not start a new one.
    return origin + QStringLiteral("/buy-tokens/index.html?s=") + QString::fromLatin1(QUrl::toPercentEncoding(sessionId)) +
           QStringLiteral("&t=") + QString::fromLatin1(QUrl::toPercentEncoding(publicToken));
}

} // namespace

std::optional<TokenCheckoutLaunch> TokenCheckoutLaunch::fromMap(const QVariantMap &reply)
{
    TokenCheckoutLaunch launch;
    launch.sessionId = checkoutReplyText(reply, QStringLiteral("sessionId"));
    const QString publicToken = checkoutReplyText(reply, QStringLiteral("publicToken"));
    // The public token is required even when the reply brings its own page address, although it is
    // used just for the default one.
    if (launch.sessionId.isEmpty() || publicToken.isEmpty())
        return std::nullopt;
    launch.checkoutUrl = checkoutReplyText(reply, QStringLiteral("checkoutUrl"));
    if (launch.checkoutUrl.isEmpty())
        launch.checkoutUrl = defaultCheckoutPage(launch.sessionId, publicToken);

    const auto usd = CheckoutWireReader::usd(reply.value(QStringLiteral("usd")));
    if (!usd)
        return std::nullopt;
    launch.usd = *usd;
    launch.purpose = CheckoutPurposes::fromWire(CheckoutWireReader::text(reply.value(QStringLiteral("purpose"))));
    const auto tokens = CheckoutWireReader::count(reply.value(QStringLiteral("totalTokens")));
    // The purpose must be read before this test, since other purchases may lack a count and then
    // get 0.
    if (launch.purpose == CheckoutPurpose::token && !tokens)
        return std::nullopt;
    launch.totalTokens = tokens.value_or(0);
    launch.summaryLine = CheckoutWireReader::text(reply.value(QStringLiteral("summaryLine")));
    launch.successMessage = CheckoutWireReader::text(reply.value(QStringLiteral("successMessage")));
    // For other purposes the composition receives 0 tokens, even if the reply carried a count that
    // launch.totalTokens keeps.
    launch.composition = CheckoutComposition::fromCheckoutMap(
        reply, launch.purpose, launch.summaryLine, launch.purpose == CheckoutPurpose::token ? launch.totalTokens : 0,
        launch.usd);
    return launch;
}

} // namespace orvane
