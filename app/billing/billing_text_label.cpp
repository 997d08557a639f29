/*
 * Builds a label that shows markup characters literally and sets its font and colour on the label
 * itself.
 */
#include "app/billing/billing_text_label.h"

#include <QLabel>

namespace orvane {

QLabel *billingTextLabel(const QString &text, QWidget *parent, int pixelSize, int weight, QRgb color)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    QPalette palette = label->palette();
    // fromRgba() keeps the alpha byte of the colour; the QColor(QRgb) constructor would make it
    // opaque.
    palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(palette);
    return label;
}

} // namespace orvane
