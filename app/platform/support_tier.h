#pragma once

#include <QString>

namespace orvane {

// The support plan of a project or ticket. Lives low because the project
// record reads it too.
enum class SupportTier { free, premium };

namespace SupportTiers {
// "premium" in any letter case is premium; everything else is free.
SupportTier fromString(const QString &text);
QString toWire(SupportTier tier);
} // namespace SupportTiers

} // namespace orvane
