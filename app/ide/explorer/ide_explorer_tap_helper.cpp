/*
 * Decides from two click times and keys whether they form a double click.
 */
#include "app/ide/explorer/ide_explorer_tap_helper.h"

namespace orvane {

bool IdeExplorerTapHelper::isDoubleTap(qint64 nowMicros, const QString &key, const std::optional<QString> &lastKey,
                                       std::optional<qint64> lastMicros)
{
    if (!lastKey || !lastMicros)
        return false;
    // A clock that stepped back gives a negative gap, which does not count.
    const qint64 gap = nowMicros - *lastMicros;
    return *lastKey == key && gap >= 0 && gap <= kDoubleTapMicros;
}

} // namespace orvane
