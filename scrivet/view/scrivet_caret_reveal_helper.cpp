/*
 * Decides in a fixed order: hold and suppression win, then an empty document permits the scroll,
 * then the selection counts. The flags come by value, so resetting suppressOnce stays with the
 * caller.
 */
#include "scrivet/view/scrivet_caret_reveal_helper.h"

namespace orvane {

bool ScrivetCaretRevealHelper::shouldScrollToCaret(qint64 documentLength, const EditorSelection &selection,
                                                   bool suppressOnce, bool viewportHold)
{
    if (viewportHold || suppressOnce)
        return false;
    if (documentLength <= 0)
        return true;
    if (!selection.isCollapsed() && selection.start() == 0 && selection.end() >= documentLength)
        return false;
    return true;
}

} // namespace orvane
