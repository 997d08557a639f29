/*
 * Builds a plain-text label with its own font and colour; the parent, if given, owns it.
 */
#include "app/ai/composer_bar/ai_composer_text_label.h"

#include <QLabel>

#include <algorithm>

namespace orvane {

QLabel *AiComposerTextLabel::create(const QString &text, double size, bool bold, QRgb color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    QFont font = label->font();
    // The cast drops the fraction, so 12.5 becomes 12, and the floor of 1 matters because Qt
    // rejects pixel sizes of zero or less.
    font.setPixelSize(std::max(1, int(size)));
    font.setBold(bold);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(pal);
    return label;
}

} // namespace orvane
