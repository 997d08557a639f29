/*
 * Holds the one shared set of view hooks and routes short messages to a window's messenger, or to
 * the log.
 */
#include "app/project/project_view_hooks.h"

#include "app/core/log.h"
#include "app/ui/orvane_scaffold_messenger.h"

namespace orvane {

ProjectViewHooks &ProjectViewHooks::installed()
{
    // Returned by reference, so later changes reach all callers.
    static ProjectViewHooks hooks;
    return hooks;
}

void projectShowSnackBar(QWidget *context, const QString &text)
{
    if (OrvaneScaffoldMessenger *messenger = OrvaneScaffoldMessenger::of(context)) {
        SnackBarRequest request;
        request.content = text;
        messenger->showSnackBar(request);
        return;
    }
    log(QStringLiteral("ProjectViews.snackBar: ") + text);
}

} // namespace orvane
