#pragma once

#include <QString>

namespace orvane {

// Tells the user that the disk is full, at most once per 20 s however many
// writes fail meanwhile.
class DiskSpaceNoticeHelper {
public:
    static inline const QString message =
        QStringLiteral("This computer is out of disk space. Free some space and try again.");
    static constexpr qint64 minimumIntervalMs = 20000;

    // Shows the notice on the root navigator's context unless one was due
    // less than 20 s ago. The time counts even when there is no context to
    // show it on. Never fails.
    static void maybeNotifyUser();

    static void resetForTest();
};

} // namespace orvane
