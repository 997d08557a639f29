/*
 * Gives each cursor its wire word, which toString only prefixes with the enum's name; a value
 * outside the enum yields "resize".
 */
#include "app/ide/workbench/ide_pointer_hit_cursor.h"

namespace orvane {

QString toWire(IdePointerHitCursor cursor)
{
    switch (cursor) {
    case IdePointerHitCursor::resize:
        return QStringLiteral("resize");
    case IdePointerHitCursor::click:
        return QStringLiteral("click");
    }
    return QStringLiteral("resize");
}

QString toString(IdePointerHitCursor cursor)
{
    return QStringLiteral("IdePointerHitCursor.") + toWire(cursor);
}

} // namespace orvane
