/*
 * Appends the unclean-finish notice to a reply, unless the text already carries it or already
 * reports a delivery failure.
 */
#include "app/ai/markup/ai_reliability_notice_helper.h"

namespace orvane {

QString AiReliabilityNoticeHelper::appendDirtyFinishNotice(const QString &text)
{
    // This phrase is part of the notice itself, so a second call returns its input unchanged.
    if (text.contains(QLatin1String("Play will still show errors")) || isDeliveryFailureCopy(text))
        return text;
    return text.trimmed() + QStringLiteral("\n\n") + notice;
}

bool AiReliabilityNoticeHelper::isDeliveryFailureCopy(const QString &text)
{
    const QString lower = text.toLower();
    for (const char *phrase :
         {"connection went quiet", "connection dropped", "tap retry", "tap resume", "took too long", "couldn't finish"}) {
        if (lower.contains(QLatin1String(phrase)))
            return true;
    }
    return false;
}

} // namespace orvane
