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
    // Menus that close only on Escape or their own actions keep a click on
    // the dimmed rest of the window from closing them.
    bool barrierDismissible = true;
};

// Opens a popup panel next to the control that opened it, above or below it,
// inside the window, on a dimmed layer that Escape closes (and a click on it,
// unless the options keep the barrier).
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
