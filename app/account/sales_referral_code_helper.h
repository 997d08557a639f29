#pragma once

#include <QString>

#include <optional>

namespace orvane {

// Sales referral codes as users type them.
class SalesReferralCodeHelper {
public:
    static constexpr int codeLength = 8;
    // Trimmed, upper-cased and stripped to A-Z and 0-9; a code only with
    // exactly eight characters and none of the look-alikes 0, O, 1 and I.
    static std::optional<QString> normalize(const QString &text);
};

} // namespace orvane
