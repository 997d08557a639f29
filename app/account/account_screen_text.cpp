/*
 * Builds a label whose plain-text format is set before the text arrives, so markup in a name shows
 * as typed characters; the font is left to the caller.
 */
#include "app/account/account_screen_text.h"

#include <QColor>
#include <QLabel>

namespace orvane {

QLabel *accountScreenLabel(const QString &text, QWidget *parent, QRgb color, Qt::Alignment align, bool wordWrap)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(align);
    label->setWordWrap(wordWrap);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(pal);
    label->setText(text);
    return label;
}

} // namespace orvane
