/*
 * Provides the label and the short message that the release screens share.
 */
#include "app/release/release_widgets.h"

#include "app/core/log.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/ui/theme_values.h"

#include <QLabel>

namespace orvane {

QLabel *releasePlainLabel(const QString &text, double size, const QColor &color, int weight)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(orvaneFont(size, weight));
    // Starts from the label's own palette and replaces only the text colour, so the other roles
    // keep their values and a caller can add a background afterwards, as the library chips do.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

void releaseShowSnackBar(QWidget *widget, const QString &text)
{
    if (OrvaneScaffoldMessenger *messenger = OrvaneScaffoldMessenger::of(widget)) {
        SnackBarRequest request;
        request.content = text;
        messenger->showSnackBar(request);
        return;
    }
    log(QStringLiteral("Release tool: ") + text);
}

} // namespace orvane
