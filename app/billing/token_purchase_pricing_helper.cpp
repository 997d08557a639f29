/*
 * Reads dollar amounts typed by a user, prices them in tokens and writes them back as grouped
 * text. The field methods and amountError() go through parseUsdInput(), and the money texts go
 * through groupedUsdAmount(), so a displayed amount such as "1 234.50" can be parsed again. None
 * means "nothing to change" or "nothing to report" in some methods and "unusable input" in others.
 */
#include "app/billing/token_purchase_pricing_helper.h"

#include "app/ai/markup/conversation_context_helper.h"

#include <cmath>

namespace orvane {

namespace {

// The whole part grouped by threes; two decimals unless the amount is whole.
QString groupedUsdAmount(double amount)
{
    // Rounding to whole cents comes before the split, so a carry reaches the dollars: 19.999
    // becomes 2000 cents and prints as "20". 1234.5 becomes 123450 cents, that is 1234 and 50.
    const double cents = std::round(amount * 100.0);
    const bool negative = cents < 0;
    const double magnitude = std::fabs(cents);
    const qint64 whole = qint64(magnitude / 100.0);
    const qint64 fraction = qint64(std::fmod(magnitude, 100.0));
    QString text = (negative ? QStringLiteral("-") : QString()) + ConversationContextHelper::_formatGroupedNumber(whole);
    if (fraction != 0)
        text += QStringLiteral(".") + QStringLiteral("%1").arg(fraction, 2, 10, QLatin1Char('0'));
    return text;
}

} // namespace

std::optional<double> TokenPurchasePricingHelper::parseUsdInput(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QString digits;
    for (const QChar c : trimmed) {
        if (c == QLatin1Char('$') || c == QLatin1Char(',') || c.isSpace())
            continue;
        digits += c;
    }
    if (digits.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = digits.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<TokenPurchaseQuote> TokenPurchasePricingHelper::quoteUsd(double usd)
{
    if (!std::isfinite(usd) || usd < minimumUsd)
        return std::nullopt;
    // 5.5 dollars buy 550000 tokens. The upper bound lies just under the largest qint64, so the
    // cast below cannot overflow.
    const double tokens = std::floor(double(tokensPerDollar) * usd);
    if (!(tokens > 0) || tokens >= 9.2e18)
        return std::nullopt;
    return TokenPurchaseQuote{usd, qint64(tokens)};
}

QString TokenPurchasePricingHelper::formatUsdInputDisplay(double usd) { return groupedUsdAmount(usd); }

std::optional<QString> TokenPurchasePricingHelper::fieldTextWhileTyping(const QString &typed)
{
    if (typed.contains(QLatin1Char('.')))
        return std::nullopt;
    return fieldTextWhenEditingEnds(typed);
}

std::optional<QString> TokenPurchasePricingHelper::fieldTextWhenEditingEnds(const QString &typed)
{
    const auto usd = parseUsdInput(typed);
    if (!usd || !std::isfinite(*usd))
        return std::nullopt;
    const QString display = formatUsdInputDisplay(*usd);
    // Text already in display form yields none, so applying a result and asking again settles:
    // "1234" gives "1 234", which gives none.
    if (display == typed)
        return std::nullopt;
    return display;
}

std::optional<QString> TokenPurchasePricingHelper::amountError(const QString &text)
{
    const auto usd = parseUsdInput(text);
    if (!usd) {
        // A blank field is not an error, though it has no amount either.
        if (text.trimmed().isEmpty())
            return std::nullopt;
        return QStringLiteral("Enter a valid dollar amount.");
    }
    if (*usd < minimumUsd)
        return QStringLiteral("Minimum purchase is ") + formatUsd(minimumUsd) + QStringLiteral(".");
    return std::nullopt;
}

QString TokenPurchasePricingHelper::formatUsd(double amount)
{
    return QStringLiteral("$") + groupedUsdAmount(amount);
}

} // namespace orvane
