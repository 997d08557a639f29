/*
 * Reduces typed text to a bare code or to none, so separators do not matter: "abcd-2345" becomes
 * "ABCD2345".
 */
#include "app/account/sales_referral_code_helper.h"

namespace orvane {

std::optional<QString> SalesReferralCodeHelper::normalize(const QString &text)
{
    QString code;
    for (const QChar c : text.trimmed().toUpper()) {
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            code.append(c);
    }
    if (code.size() != codeLength)
        return std::nullopt;
    // Look-alikes are refused, not replaced: "ABCD234O" has the right length but gives none.
    for (const QChar lookAlike : {QLatin1Char('0'), QLatin1Char('O'), QLatin1Char('1'), QLatin1Char('I')}) {
        if (code.contains(lookAlike))
            return std::nullopt;
    }
    return code;
}

} // namespace orvane
