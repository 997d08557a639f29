#pragma once

#include "scrivet/core/editor_selection.h"

#include <QtGlobal>

namespace orvane {

// Whether a caret reveal may scroll: never while the view is held or the
// reveal was suppressed once, and never for a whole-document selection, so
// Select All leaves the view where it is.
class ScrivetCaretRevealHelper {
public:
    static bool shouldScrollToCaret(qint64 documentLength, const EditorSelection &selection, bool suppressOnce,
                                    bool viewportHold);
};

} // namespace orvane
