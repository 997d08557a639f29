/*
 * Converts support tiers to and from text; unknown text reads as free, so "gold" comes back from a
 * round trip as "free".
 */
#include "app/platform/support_tier.h"

namespace orvane::SupportTiers {

SupportTier fromString(const QString &text)
{
    return text.compare(QLatin1String("premium"), Qt::CaseInsensitive) == 0 ? SupportTier::premium
                                                                                      : SupportTier::free;
}

QString toWire(SupportTier tier)
{
    return tier == SupportTier::premium ? QStringLiteral("premium") : QStringLiteral("free");
}

} // namespace orvane::SupportTiers
