/*
 * Makes the centred, wrapping labels of the editor's notices, with size, weight and colour set on
 * each label's own font and palette.
 */
#include "app/ide/editor/editor_placeholder_labels.h"

#include <QColor>

namespace orvane {

QLabel *EditorPlaceholderLabels::make(const QString &text, int pixelSize, QRgb colour, bool semibold, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    if (semibold)
        font.setWeight(QFont::DemiBold);
    label->setFont(font);
    QPalette palette = label->palette();
    // fromRgba keeps the colour's alpha; QColor's plain QRgb constructor would drop it.
    palette.setColor(QPalette::WindowText, QColor::fromRgba(colour));
    label->setPalette(palette);
    return label;
}

} // namespace orvane
