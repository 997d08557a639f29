#include "app/support/support_label.h"

#include "app/ui/orvane_colors.h"

#include <QLabel>

namespace orvane {

QLabel *supportLabel(const QString &text, QRgb color, int pixelSize, int weight, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, rgba(color));
    label->setPalette(pal);
    return label;
}

} // namespace orvane
