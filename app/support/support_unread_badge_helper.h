#pragma once

#include <QString>

namespace orvane {

class SupportUnreadBadgeHelper {
public:
    // Empty for 0 or less, the number up to 9, "9+" above.
    static QString formatUnreadCount(qint64 count);
};

} // namespace orvane
