#pragma once

#include <QRgb>
#include <QString>

class QLabel;
class QWidget;

namespace orvane {

// The plain-text labels of the composer's toolbar and panels: one size in
// pixels, bold or regular, one colour.
class AiComposerTextLabel {
public:
    static QLabel *create(const QString &text, double size, bool bold, QRgb color, QWidget *parent);
};

} // namespace orvane
