/*
 * Computes the horizontal extent of a selection's band on its first line, running minWidth past
 * the line's end.
 */
#include "app/ide/editor/ruruv_ide_selection_layout_helper.h"

namespace orvane {

RuruvIdeSelectionBand RuruvIdeSelectionLayoutHelper::firstLineBand(int lineLength, int startColumn, double startX,
                                                                   double lineEndX, double minWidth, double lineLeftX)
{
    if (lineLength <= 0)
        return minWidth > 0 ? RuruvIdeSelectionBand{lineLeftX, lineLeftX + minWidth}
                            : RuruvIdeSelectionBand{lineLeftX, lineLeftX};
    const double right = lineEndX + minWidth;
    if (startColumn >= lineLength)
        return {lineEndX, right};
    // With lineEndX 80 and minWidth 6, startX 20 gives 20 to 86, while 90 gives 90 to 96.
    if (startX < right)
        return {startX, right};
    return {startX, startX + minWidth};
}

} // namespace orvane
