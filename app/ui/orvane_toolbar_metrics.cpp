/*
 * Answers each size question by testing at call time whether the given widget sits in an active
 * window bar, and stores nothing between calls.
 */
#include "app/ui/orvane_toolbar_metrics.h"

#include "app/platform/orvane_window_bar.h"
#include "app/ui/custom_text_size.h"

namespace orvane {

double OrvaneToolbarMetrics::controlHeightOf(const QWidget *context)
{
    return OrvaneWindowBarStyle::isActive(context) ? 28.0 : 34.0;
}

double OrvaneToolbarMetrics::controlIconSizeOf(const QWidget *) { return 16.0; }

double OrvaneToolbarMetrics::labelSizeOf(const QWidget *context)
{
    // The bar label is fixed at 13, while elsewhere the size comes from the text size setting for
    // this widget.
    return OrvaneWindowBarStyle::isActive(context) ? 13.0 : CustomTextSize::size12(context);
}

double OrvaneToolbarMetrics::controlVerticalPaddingOf(const QWidget *context)
{
    return OrvaneWindowBarStyle::isActive(context) ? 0.0 : 8.0;
}

QMarginsF OrvaneToolbarMetrics::windowBarPadding(const QWidget *context, const QMarginsF &insets)
{
    if (!OrvaneWindowBarStyle::isActive(context))
        return insets;
    // Insets of 10, 8, 10, 8 become 10, 0, 10, 0 in the bar.
    return QMarginsF(insets.left(), 0.0, insets.right(), 0.0);
}

} // namespace orvane
