#pragma once

#include <QDateTime>
#include <QString>

namespace orvane {

// Dates and times in the interface's one locale, English (United States),
// from CLDR skeletons ("jm", "E", "MMMd", "yMMMMd").
class LocaleDateFormat {
public:
    // The skeleton's best pattern for the locale, the time shown in local time
    // (the zone the process runs in, as Qt reads TZ). Empty when ICU fails.
    static QString format(const char *skeleton, const QDateTime &time);
    // The same at a fixed offset from UTC.
    static QString formatAtOffset(const char *skeleton, qint64 epochMs, int offsetSeconds);
};

} // namespace orvane
