/*
 * Builds a pre-formatted paragraph whose tag makes Qt read the string as rich text while escaped
 * characters show literally; a null widget is ignored.
 */
#include "app/ui/orvane_plain_tooltip.h"

#include <QWidget>

namespace orvane {

QString orvanePlainToolTip(const QString &text)
{
    if (text.isEmpty())
        return QString();
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

void setOrvanePlainToolTip(QWidget *widget, const QString &text)
{
    if (widget)
        widget->setToolTip(orvanePlainToolTip(text));
}

} // namespace orvane
