#pragma once

namespace orvane {

// Widths a two-pane split may give its panes, for one split width and one
// window width.
struct SplitLimits {
    // The box's width and the room kept for the other pane by a default width.
    double total = 0;
    double reserve = 0;
    double available = 0;
    double leadingMin = 0;
    double trailingMin = 0;

    double leadingMaxLayout() const;
    double clampLeadingForDrag(double proposed) const;
    double clampLeadingForLayout(double proposed) const { return clampLeadingForDrag(proposed); }

    // A window too narrow for every minimum crosses the bounds; the upper one
    // wins then, so a pane never reaches past the room there is. Anything not
    // finite is taken as the lower bound.
    static double boundedClamp(double value, double lower, double upper);
};

} // namespace orvane
