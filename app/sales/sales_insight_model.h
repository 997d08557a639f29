/*
 * Plain value types for the sales suggestions: a model joins its texts with one action and a tone,
 * and a snapshot carries up to two models.
 */
#pragma once

#include <QString>

#include <optional>

namespace orvane {

enum class SalesInsightId { expiredCode, expiringSoon, noReferrals, noVolume, downVsPrior, upVsPrior, keepSharing };
enum class SalesInsightAction { rotateCode, copyCode, viewReferrals };
enum class SalesInsightTone { warning, success, opportunity };

// One suggestion of the Earnings page.
struct SalesInsightModel {
    SalesInsightId id = SalesInsightId::keepSharing;
    QString title;
    QString message;
    SalesInsightAction action = SalesInsightAction::copyCode;
    QString actionLabel;
    SalesInsightTone tone = SalesInsightTone::opportunity;

    friend bool operator==(const SalesInsightModel &, const SalesInsightModel &) = default;
};

// The slots are independent: secondary can be filled while primary is empty.
struct SalesInsightsSnapshot {
    std::optional<SalesInsightModel> primary;
    std::optional<SalesInsightModel> secondary;
};

} // namespace orvane
