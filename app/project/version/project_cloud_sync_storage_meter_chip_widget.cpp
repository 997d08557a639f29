/*
 * Paints a small chip with a storage bar beside a usage label and calls back when it is clicked.
 * The byte count, gigabyte count and selection are fixed at construction, so new figures or
 * another selection need a new chip; only the hover flag changes later. The label's text and
 * colour and the tooltip are set once in the constructor, while painting asks the colour and
 * fraction getters afresh each time.
 */
#include "app/project/version/project_cloud_sync_storage_meter_chip_widget.h"

#include "app/billing/storage_bundle_pricing_helper.h"
#include "app/ui/orvane_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace orvane {

double cloudSyncStorageFillFraction(qint64 usedBytes, qint64 capBytes)
{
    // A cap of zero or less gives an empty bar instead of a division by zero.
    if (capBytes <= 0)
        return 0.0;
    // Both sides become doubles first, as integer division would give 0 for a part-filled cap. 50
    // of 200 bytes gives 0.25; 300 of 200 gives 1.5, which the last line cuts to 1.0.
    const double fraction = double(usedBytes) / double(capBytes);
    if (std::isnan(fraction) || fraction < 0)
        return 0.0;
    return qMin(1.0, fraction);
}

ProjectCloudSyncStorageMeterChipWidget::ProjectCloudSyncStorageMeterChipWidget(qint64 usedBytes, qint64 gitStorageGb,
                                                                               bool selected,
                                                                               std::function<void()> onTap,
                                                                               QWidget *parent)
    : QWidget(parent), m_usedBytes(usedBytes), m_gitStorageGb(gitStorageGb), m_selected(selected),
      m_onTap(std::move(onTap)), m_label(new QLabel(this))
{
    setObjectName(QStringLiteral("storageMeterChip"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    auto *layout = new QHBoxLayout(this);
    // The left margin of 54 is the bar's inset of 10, its width of 36 and a gap of 8. barRect()
    // uses the same 10 and 36, so change them together or the label will overlap the bar.
    layout->setContentsMargins(10 + 36 + 8, 6, 10, 6);
    layout->setSpacing(0);
    m_label->setObjectName(QStringLiteral("storageMeterLabel"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setText(usageLabel());
    m_label->setMaximumWidth(140);
    QFont font = m_label->font();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    m_label->setFont(font);
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(labelColor().name(QColor::HexArgb)));
    layout->addWidget(m_label);
    setToolTip(usageLabel() + QStringLiteral(". Tap to view storage."));
    setAccessibleName(usageLabel() + QStringLiteral(". View storage."));
}

QString ProjectCloudSyncStorageMeterChipWidget::usageLabel() const
{
    return StorageBundlePricingHelper::gitUsageLabel(m_gitStorageGb, m_usedBytes);
}

double ProjectCloudSyncStorageMeterChipWidget::fillFraction() const
{
    return cloudSyncStorageFillFraction(m_usedBytes, StorageBundlePricingHelper::gitMaxBytes(m_gitStorageGb));
}

QColor ProjectCloudSyncStorageMeterChipWidget::barColor() const
{
    return isFull() ? rgba(OrvaneColors::amber) : rgba(OrvaneColors::accent);
}

QColor ProjectCloudSyncStorageMeterChipWidget::backgroundColor() const
{
    // Selection wins over hover, so a selected chip keeps its tint under the pointer.
    if (m_selected)
        return withAlphaColor(OrvaneColors::accent, 0.28);
    if (_hovered)
        return QColor::fromRgba(0x1FFFFFFF);
    return rgba(OrvaneColors::raisedSurface);
}

QColor ProjectCloudSyncStorageMeterChipWidget::borderColor() const
{
    // A full store gets the highlighted border even when the chip is neither selected nor hovered.
    if (m_selected || _hovered || isFull())
        return withAlphaColor(OrvaneColors::accent, 0.45);
    return rgba(OrvaneColors::hairline);
}

QColor ProjectCloudSyncStorageMeterChipWidget::labelColor() const
{
    return m_selected ? rgba(OrvaneColors::accent) : rgba(OrvaneColors::text);
}

QRectF ProjectCloudSyncStorageMeterChipWidget::barRect() const
{
    // Centred vertically at any height: a chip 30 high puts the 5-high bar at 12.5.
    return QRectF(10, (height() - 5) / 2.0, 36, 5);
}

void ProjectCloudSyncStorageMeterChipWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1-wide outline inside the widget, where its outer half would
    // otherwise be clipped.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(borderColor(), 1));
    painter.setBrush(backgroundColor());
    painter.drawRoundedRect(box, 8, 8);

    const QRectF track = barRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(0x33FFFFFF));
    painter.drawRoundedRect(track, 2.5, 2.5);
    const double fraction = fillFraction();
    if (fraction > 0) {
        painter.setBrush(barColor());
        painter.drawRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * fraction, track.height())), 2.5, 2.5);
    }
}

void ProjectCloudSyncStorageMeterChipWidget::enterEvent(QEnterEvent *event)
{
    setHovered(true);
    QWidget::enterEvent(event);
}

void ProjectCloudSyncStorageMeterChipWidget::leaveEvent(QEvent *event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}

void ProjectCloudSyncStorageMeterChipWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // The release must land inside the chip, so dragging off before letting go cancels the tap. An
    // empty callback is skipped.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

void ProjectCloudSyncStorageMeterChipWidget::setHovered(bool hovered)
{
    // Repaints only on a real change, and ignores hover changes while the chip is hidden.
    if (_hovered == hovered || !isVisible())
        return;
    _hovered = hovered;
    update();
}

} // namespace orvane
