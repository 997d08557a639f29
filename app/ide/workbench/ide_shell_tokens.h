#pragma once

#include <QColor>

#include <optional>

namespace orvane {

// How a workbench panel is painted: fill, a border drawn inside the edge and
// rounded corners.
struct IdePanelDecoration {
    QColor fill;
    QColor border;
    double borderWidth = 0;
    double radius = 0;
};

// Measures every workbench panel shares.
class IdeShellTokens {
public:
    static constexpr double panelBorderRadius = 12;
    static constexpr double panelBorderWidth = 2;

    static IdePanelDecoration panelDecoration(std::optional<QColor> fill = std::nullopt);

    // fraction × total, kept between min and (available − reserve); when the
    // room left is below min, min wins, so a first width is never negative.
    static double splitPanelDefaultSize(double fraction, double min, double total, double reserve, double available);
};

} // namespace orvane
