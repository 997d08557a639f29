#pragma once

#include "app/ui/widget_state.h"

#include <QColor>

namespace orvane {

struct ScrollbarThemeData {
    bool thumbVisibility = false;
    bool trackVisibility = false;
    double thickness = 6.0;
    double radius = 3.0;
    StateProperty<QColor> thumbColor;
    double crossAxisMargin = 3.0;
    double mainAxisMargin = 8.0;
    double minThumbLength = 48.0;
};

// The scrollbar look; the code editor reuses data(), thumbColorFor() and
// thumbBorderRadius for its own scrollbars.
class OrvaneScrollbarTheme {
public:
    static constexpr double thumbRadius = 3.0;
    // Radius of all four thumb corners.
    static constexpr double thumbBorderRadius = 3.0;

    static ScrollbarThemeData data();
    static QColor thumbColorFor(WidgetStates states);
};

} // namespace orvane
