#pragma once

#include <QString>

#include <optional>

namespace orvane {

// What an amount in dollars buys.
struct TokenPurchaseQuote {
    double usd = 0;
    qint64 tokens = 0;
};

// The rate, the amount rules and the money texts of token top-ups.
class TokenPurchasePricingHelper {
public:
    static constexpr qint64 tokensPerDollar = 100000;
    static constexpr double minimumUsd = 5;
    static constexpr double quickAmounts[] = {20, 50, 70, 100};

    // Trimmed, without "$", "," and blanks, as a decimal number.
    static std::optional<double> parseUsdInput(const QString &text);
    // At least the minimum; the tokens rounded down.
    static std::optional<TokenPurchaseQuote> quoteUsd(double usd);
    // What the field shows for an amount: "1 000", "1 234.50".
    static QString formatUsdInputDisplay(double usd);
    // The field's text after a keystroke: the display form when it differs
    // from what was typed, else none. A text holding "." is left alone until
    // editing ends, or cents could never be typed ("12." would turn "12").
    static std::optional<QString> fieldTextWhileTyping(const QString &typed);
    // The field's text once editing ends: the display form of any amount.
    static std::optional<QString> fieldTextWhenEditingEnds(const QString &typed);
    // "Enter a valid dollar amount.", "Minimum purchase is $5." or none.
    static std::optional<QString> amountError(const QString &text);

    // "$" and the amount with its whole part grouped by threes: $20,
    // $1 000, $1 234.50.
    static QString formatUsd(double amount);
};

} // namespace orvane
