/*
 * Sets the label's text, font and colour once, in the constructor, changing copies of the current
 * font and palette so that their other properties are kept.
 */
#include "app/ai/blocks/meta_badge.h"

#include "app/ui/orvane_colors.h"

namespace orvane {

MetaBadge::MetaBadge(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("metaBadge"));
    setTextFormat(Qt::PlainText);
    setText(QStringLiteral("New file"));
    QFont small = font();
    small.setPixelSize(10);
    small.setWeight(QFont::DemiBold);
    setFont(small);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, rgba(OrvaneColors::mutedText));
    setPalette(colours);
}

} // namespace orvane
