/*
 * Looks up the messenger around a widget and hands it the text as a floating request, dropping it
 * when none is found.
 */
#include "app/ui/orvane_snack_bar_text.h"

#include "app/ui/orvane_scaffold_messenger.h"

namespace orvane {

void showOrvaneSnackBarText(const QWidget *from, const QString &text)
{
    OrvaneScaffoldMessenger *host = OrvaneScaffoldMessenger::of(from);
    if (!host)
        return;
    SnackBarRequest request;
    request.content = text;
    request.behavior = SnackBarBehavior::Floating;
    host->showSnackBar(request);
}

} // namespace orvane
