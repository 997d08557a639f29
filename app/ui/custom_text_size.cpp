#include "app/ui/custom_text_size.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace orvane {

double CustomTextSize::heightOf(const QWidget *context)
{
    if (const double h = heightFromContext(context); h > 0)
        return h;
    if (const double h = viewHeight(); h > 0)
        return h;
    return 800.0;
}

double CustomTextSize::heightFromContext(const QWidget *context)
{
    if (!context)
        return 0;
    const QWidget *top = context->window();
    QWindow *handle = top ? top->windowHandle() : nullptr;
    // A widget whose window was never created is not part of a shown tree.
    if (!handle)
        return 0;
    // The window's logical size as the widget tree sees it; 0 while the
    // window is being created or is minimised.
    if (top->height() > 0 && !top->isMinimized())
        return top->height();
    const double dpr = handle->devicePixelRatio() > 0 ? handle->devicePixelRatio() : 1.0;
    const double physical = handle->height() * dpr;
    return physical > 0 ? physical / dpr : 0;
}

double CustomTextSize::viewHeight()
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        const Qt::WindowType type = window->type();
        if (!window->isVisible() || (type != Qt::Window && type != Qt::Dialog))
            continue;
        const double dpr = window->devicePixelRatio() > 0 ? window->devicePixelRatio() : 1.0;
        const double physical = window->height() * dpr;
        return physical > 0 ? physical / dpr : 0;
    }
    return 0;
}

} // namespace orvane
