/*
 * Places a popup beside its anchor and waits for its outcome. show() turns the anchor into window
 * coordinates once, place() picks the side, left edge and height limit from them, and
 * popupPlacement() later combines those numbers with the content's size hint. The side is thus
 * settled before the content is built.
 */
#include "app/ui/anchored_popup_helper.h"

#include <qcoro/qcorofuture.h>

namespace orvane {

AnchoredPopupPlacement AnchoredPopupHelper::place(const QRectF &anchor, const QSizeF &overlay, double maxHeight,
                                                  double width, bool preferAbove, double gap)
{
    AnchoredPopupPlacement p;
    p.spaceAbove = anchor.top() - 8.0;
    p.spaceBelow = overlay.height() - anchor.top() - anchor.height() - 8.0;
    // With preferAbove, 120 pixels above are enough; with less, the roomier side wins, so 90 above
    // against 60 below still opens above.
    if (preferAbove)
        p.above = p.spaceAbove >= 120.0 || p.spaceAbove >= p.spaceBelow;
    else
        p.above = !(p.spaceBelow >= 120.0);
    const double rightLimit = overlay.width() - width - 8.0;
    // std::clamp needs its low bound not above its high one, so a window too narrow for the popup
    // pins it at 8.
    p.left = rightLimit < 8.0 ? 8.0 : std::clamp(anchor.left(), 8.0, rightLimit);
    const double room = (p.above ? p.spaceAbove : p.spaceBelow) - gap;
    // The inner max keeps the bounds in order when maxHeight is below 120.
    p.maxHeight = std::clamp(room, 120.0, std::max(120.0, maxHeight));
    return p;
}

namespace {

OrvaneModalRoute::Placement popupPlacement(QRectF anchor, AnchoredPopupPlacement p, double width, double gap)
{
    return [=](const QSize &, const QWidget *content) {
        // Short content shrinks the panel, which still ends one gap above the anchor: anchor top
        // 300, gap 8 and height 100 give top 192.
        const double h = std::min(p.maxHeight, double(content->sizeHint().height()));
        const double top = p.above ? anchor.top() - gap - h : anchor.bottom() + gap;
        return QRectF(p.left, top, width, h).toRect();
    };
}

} // namespace

QCoro::Task<std::optional<QVariant>> AnchoredPopupHelper::show(DialogBuilder builder, QWidget *anchor,
                                                               double maxHeight, double width,
                                                               AnchoredPopupOptions options)
{
    if (!anchor || !anchor->isVisible() || anchor->size().isEmpty())
        co_return std::nullopt;
    QWidget *overlay = anchor->window();
    const QRectF anchorRect(anchor->mapTo(overlay, QPoint(0, 0)), anchor->size());
    const AnchoredPopupPlacement p = place(anchorRect, overlay->size(), maxHeight, width, options.preferAbove, options.gap);
    ModalRouteOptions routeOptions;
    routeOptions.routeName = options.routeSettings;
    routeOptions.barrierDismissible = options.barrierDismissible;
    // The plain, linear fade of popup routes.
    routeOptions.transitionMs = OrvaneModalRoute::popupTransitionMs;
    routeOptions.contentCurve = &OrvaneCurves::linear;
    auto *route = new OrvaneModalRoute(anchor, routeOptions);
    QFuture<std::optional<QVariant>> result = route->result();
    QWidget *content = builder ? builder(route) : nullptr;
    if (content)
        content->setMaximumHeight(int(p.maxHeight));
    route->setContent(content);
    route->setPlacement(popupPlacement(anchorRect, p, width, options.gap));
    route->show();
    co_return co_await result;
}

} // namespace orvane
