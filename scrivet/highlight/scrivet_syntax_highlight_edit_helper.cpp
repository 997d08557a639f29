/*
 * Tells a replaced document from an ordinary edit.
 */
#include "scrivet/highlight/scrivet_syntax_highlight_edit_helper.h"

namespace orvane {

bool ScrivetSyntaxHighlightEditHelper::isFullDocumentReplace(qint64 changeEnd, qint64 changeStart, bool fileRebound,
                                                             qint64 newLength, qint64 oldLength)
{
    if (fileRebound)
        return true;
    // A change covering 0 to 132 of a document that was 100 long counts; at 131 it doesn't.
    return changeStart == 0 && changeEnd == newLength && qAbs(newLength - oldLength) >= 32;
}

} // namespace orvane
