#include "app/ai/blocks/media_preview_widget.h"

#include "app/platform/cloud_workspace_helper.h"
#include "app/project/project_workspace_helper.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/workspace/cloud_workspace_file_cache.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

namespace orvane {

MediaPreviewWidget::MediaPreviewWidget(const QString &path, const std::optional<QString> &projectRoot,
                                       const QColor &background, QWidget *parent)
    : QWidget(parent), m_path(path), m_background(background), m_image(readImage(path, projectRoot))
{
    setObjectName(QStringLiteral("mediaPreview"));
    setMinimumSize(120, 120);
}

QImage MediaPreviewWidget::readImage(const QString &path, const std::optional<QString> &projectRoot)
{
    if (!projectRoot || !ProjectWorkspaceHelper::isImageAssetPath(path))
        return {};
    if (CloudWorkspaceHelper::isVirtualRoot(*projectRoot)) {
        std::optional<QByteArray> bytes = CloudWorkspaceFileCache::bytes(path);
        if (!bytes)
            return {};
        QBuffer buffer(&*bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        return reader.read();
    }
    const std::optional<QString> absolute = ProjectWorkspaceHelper::absoluteFilePath(*projectRoot, path);
    if (!absolute)
        return {};
    QImageReader reader(*absolute);
    return reader.read();
}

void MediaPreviewWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    if (m_image.isNull()) {
        const QString glyph = ProjectWorkspaceHelper::isImageAssetPath(m_path) ? QStringLiteral("warning_amber")
                                                                               : QStringLiteral("description");
        const QRectF box(width() / 2.0 - 24, height() / 2.0 - 40, 48, 48);
        OrvaneIcons::paint(painter, box, glyph, 48, rgba(OrvaneColors::mutedText));
        painter.setPen(rgba(OrvaneColors::text));
        painter.drawText(QRectF(0, box.bottom() + 8, width(), 24), Qt::AlignHCenter | Qt::TextSingleLine,
                         ProjectWorkspaceHelper::fileNameForPath(m_path));
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize fitted = m_image.size().scaled(size().shrunkBy(QMargins(12, 12, 12, 12)), Qt::KeepAspectRatio);
    const QSize shown = m_image.width() <= fitted.width() && m_image.height() <= fitted.height() ? m_image.size() : fitted;
    const QRect target(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
    painter.drawImage(target, m_image);
}

} // namespace orvane
