#pragma once

#include "app/ui/orvane_dialogs.h"

#include <QRectF>
#include <QSizeF>

namespace orvane {

struct AnchoredPopupPlacement {
    bool above = false;
    double left = 0;
    double maxHeight = 0;
    double spaceAbove = 0;
    double spaceBelow = 0;
};

struct AnchoredPopupOptions {
    bool preferAbove = true;
    double gap = 8;
    QString routeSettings;
};

// Opens a popup panel next to the control that opened it, above or below it,
// inside the window, on a dimmed, dismissible layer that Escape closes.
class AnchoredPopupHelper {
public:
    static QCoro::Task<std::optional<QVariant>> show(DialogBuilder builder, QWidget *anchor, double maxHeight,
                                                     double width, AnchoredPopupOptions options = {});

    // Where the popup goes for an anchor at `anchor` (window coordinates) in
    // an overlay of `overlay` size.
    static AnchoredPopupPlacement place(const QRectF &anchor, const QSizeF &overlay, double maxHeight, double width,
                                        bool preferAbove, double gap);
};

} // namespace orvane
