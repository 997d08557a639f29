/*
 * Keeps badge text to two characters: 9 gives "9", 10 gives "9+", -1 gives nothing.
 */
#include "app/support/support_unread_badge_helper.h"

namespace orvane {

QString SupportUnreadBadgeHelper::formatUnreadCount(qint64 count)
{
    if (count <= 0)
        return {};
    return count >= 10 ? QStringLiteral("9+") : QString::number(count);
}

} // namespace orvane
