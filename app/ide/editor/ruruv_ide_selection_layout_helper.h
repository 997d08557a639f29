#pragma once

namespace orvane {

// A horizontal extent of a selection box, in pixels.
struct RuruvIdeSelectionBand {
    double left = 0;
    double right = 0;
    friend bool operator==(const RuruvIdeSelectionBand &, const RuruvIdeSelectionBand &) = default;
};

class RuruvIdeSelectionLayoutHelper {
public:
    // The first line of a multi-line selection: from the start to past the
    // text end by minWidth, so the selected line break shows.
    static RuruvIdeSelectionBand firstLineBand(int lineLength, int startColumn, double startX, double lineEndX,
                                               double minWidth, double lineLeftX);
};

} // namespace orvane
