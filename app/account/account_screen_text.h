#pragma once

#include <QRgb>
#include <QString>
#include <Qt>

class QLabel;
class QWidget;

namespace orvane {

// A label of the account screens: always plain text (names and e-mails come
// from outside), in one colour of the theme.
QLabel *accountScreenLabel(const QString &text, QWidget *parent, QRgb color, Qt::Alignment align = Qt::AlignLeft,
                           bool wordWrap = false);

} // namespace orvane
