/*
 * Maps an item's kind to a rough slot height; a value outside the listed kinds gets 28, as an
 * explore item does.
 */
#include "app/ai/blocks/ai_feed_slot.h"

namespace orvane {

double AiFeedSlot::_tileExtent(const AiActivityItem &item)
{
    switch (item.kind()) {
    case AiActivityKind::explore:
        return 28;
    case AiActivityKind::fileDiff:
        return 188;
    case AiActivityKind::command:
        return 88;
    case AiActivityKind::codeReference:
        return 48;
    case AiActivityKind::status:
        return 24;
    }
    return 28;
}

} // namespace orvane
