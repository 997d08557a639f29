#pragma once

#include "app/core/after_frame.h"

#include <QPointer>
#include <QWidget>

namespace orvane {

// Once `view` is drawn, `focusFirst()` gives the keyboard to its first
// control, unless the user already put the keyboard inside the view. A
// screen shown while the previous screen's button still holds the keyboard
// would otherwise leave it there. Nothing happens once the view is gone or
// hidden.
template<typename FocusFirst>
void giveKeyboardAfterFrame(QWidget *view, FocusFirst focusFirst)
{
    const QPointer<QWidget> self(view);
    afterFrame(view, [self, focusFirst] {
        if (!self || !self->isVisible())
            return;
        const QWidget *focused = self->window()->focusWidget();
        if (focused && focused->isVisible() && self->isAncestorOf(focused))
            return;
        focusFirst();
    });
}

} // namespace orvane
