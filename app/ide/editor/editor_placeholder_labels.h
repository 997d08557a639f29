#pragma once

#include <QLabel>
#include <QRgb>

namespace orvane {

// A centred plain-text line of the editor's notices: file names and paths
// come from outside and are never taken as markup.
class EditorPlaceholderLabels {
public:
    static QLabel *make(const QString &text, int pixelSize, QRgb colour, bool semibold, QWidget *parent);
};

} // namespace orvane
