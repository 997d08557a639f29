/*
 * Builds the dashboard's text labels with their font and colour.
 */
#include "app/project/dashboard/dashboard_text.h"

#include "app/ui/orvane_colors.h"
#include "app/ui/theme_values.h"

#include <QLabel>

namespace orvane {

QLabel *dashboardPlainLabel(const QString &text, QWidget *parent, QRgb color, double size, int weight)
{
    auto *label = new QLabel(parent);
    // Set before the text, because a label's default format would render a name such as <b>x</b>
    // as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(orvaneFont(size, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, rgba(color));
    label->setPalette(palette);
    return label;
}

} // namespace orvane
