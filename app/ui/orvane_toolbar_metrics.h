#pragma once

#include <QMarginsF>

class QWidget;

namespace orvane {

// Sizes of toolbar controls: compact inside the window bar, regular elsewhere.
// The answer depends on where the asking widget sits, so controls ask again
// whenever they are placed or shown.
class OrvaneToolbarMetrics {
public:
    static double controlHeightOf(const QWidget *context);
    static double controlIconSizeOf(const QWidget *context);
    static double labelSizeOf(const QWidget *context);
    static double controlVerticalPaddingOf(const QWidget *context);

    // Inside the window bar the band sets the height, so only the left and
    // right insets survive.
    static QMarginsF windowBarPadding(const QWidget *context, const QMarginsF &insets);
};

} // namespace orvane
