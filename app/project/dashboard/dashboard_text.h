#pragma once

#include <QRgb>
#include <QString>

class QLabel;
class QWidget;

namespace orvane {

// A label of the dashboard's views. Its text is always plain: project names,
// e-mails and the like come from documents and are shown as typed.
QLabel *dashboardPlainLabel(const QString &text, QWidget *parent, QRgb color, double size, int weight = 400);

} // namespace orvane
