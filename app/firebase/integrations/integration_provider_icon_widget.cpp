#include "app/firebase/integrations/integration_provider_icon_widget.h"

#include "app/ui/orvane_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace orvane {

IntegrationProviderIconWidget::IntegrationProviderIconWidget(const QString &providerId, double size, QWidget *parent)
    : QWidget(parent), m_look(lookFor(providerId)), m_size(size)
{
    setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
}

IntegrationProviderIconWidget::Look IntegrationProviderIconWidget::lookFor(const QString &providerId)
{
    const QString id = providerId.trimmed().toLower();
    if (id == QLatin1String("google"))
        return Look{QStringLiteral("local_fire_department"), QColor(0xFB, 0xB0, 0x3A), 0.14};
    if (id == QLatin1String("figma"))
        return Look{QStringLiteral("palette"), QColor(0xA2, 0x59, 0xFF), 0.14};
    return Look{QStringLiteral("extension"), QColor(0xF2, 0x66, 0x23), 0.12};
}

void IntegrationProviderIconWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0.5, 0.5, m_size - 1, m_size - 1);
    const double radius = m_size * 0.28;
    QColor fill = m_look.color;
    fill.setAlphaF(float(m_look.backgroundOpacity));
    QColor border = m_look.color;
    border.setAlphaF(0.35f);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, radius, radius);
    OrvaneIcons::paint(painter, QRectF(0, 0, m_size, m_size), m_look.icon, m_size * 0.52, m_look.color);
}

} // namespace orvane
