#pragma once

#include <QString>

class QWidget;

namespace orvane {

// Qt guesses rich text in tooltips; names and other outside text must show
// as typed, so the text is escaped into a tooltip that keeps its spacing.
// An empty text removes the tooltip.
QString orvanePlainToolTip(const QString &text);
void setOrvanePlainToolTip(QWidget *widget, const QString &text);

} // namespace orvane
