#include "app/project/project_view_widgets.h"

#include "app/ui/theme_values.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace orvane {

QLabel *projectViewLabel(const QString &text, double size, int weight, QRgb color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(orvaneFont(size, weight));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(pal);
    return label;
}

void ProjectTintedBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    QColor fill = m_tone;
    fill.setAlphaF(0.10);
    QColor border = m_tone;
    border.setAlphaF(0.35);
    painter.fillPath(path, fill);
    painter.setPen(QPen(border, 1.0));
    painter.drawPath(path);
}

} // namespace orvane
