/*
 * Decodes one image in setSource and paints it scaled to the widget, moved and enlarged by the
 * user's pan and zoom. The mouse and wheel handlers change only those two values and ask for a
 * repaint; the decoded image itself is never rescaled. When decoding fails, a child panel covers
 * the empty ground until a later source succeeds.
 */
#include "app/ai/blocks/media_image_view.h"

#include "app/ai/blocks/media_preview_panels.h"
#include "app/project/project_workspace_helper.h"
#include "app/ui/custom_text_size.h"

#include <QBuffer>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace orvane {

MediaImageView::MediaImageView(const QString &path, const QColor &background, QWidget *parent)
    : QWidget(parent), m_path(path), m_background(background)
{
    setObjectName(QStringLiteral("mediaImageView"));
    // Holds nothing but the error panel; the image is painted directly on the widget.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void MediaImageView::setSource(const std::optional<QByteArray> &bytes, const std::optional<QString> &localFile)
{
    QImage decoded;
    // Bytes that are present but cannot be decoded do not fall back to the file; with neither
    // source the image stays null and the error panel appears.
    if (bytes) {
        QByteArray held = *bytes;
        QBuffer buffer(&held);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        decoded = reader.read();
    } else if (localFile) {
        QImageReader reader(*localFile);
        decoded = reader.read();
    }
    m_image = decoded;
    // A new source starts fitted and centred again, whatever the user did with the last one.
    m_zoom = 1.0;
    m_pan = {};
    // The panel exists exactly when the last source gave no image; a second failure in a row
    // reuses it.
    if (m_image.isNull() && !m_error) {
        m_error = MediaPreviewPanels::previewError(QStringLiteral("Could not load image"), m_path, this);
        layout()->addWidget(m_error);
    } else if (!m_image.isNull() && m_error) {
        // Deleting the widget also takes it out of the layout.
        delete m_error;
        m_error = nullptr;
    }
    update();
}

void MediaImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    if (m_image.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Fits first, then zooms: a 200x100 image in a 400x400 view becomes 400x200, and at zoom 2 it
    // is 800x400 with its left edge at -200 before the pan. Small images are enlarged to fit.
    const QSizeF fitted = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio) * m_zoom;
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2) + m_pan, fitted);
    painter.drawImage(target, m_image);

    const QString name = ProjectWorkspaceHelper::fileNameForPath(m_path);
    QFont font = painter.font();
    font.setPixelSize(qMax(1, qRound(CustomTextSize::size10(this))));
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    // The badge is sized from the text plus 8 pixels at each side and 4 above and below. Drawn
    // after the image and placed from the widget's corner, it ignores pan and zoom.
    const QSizeF badge(metrics.horizontalAdvance(name) + 16, metrics.height() + 8);
    const QRectF box(12, height() - 12 - badge.height(), badge.width(), badge.height());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, qRound(255 * 0.55)));
    painter.drawRoundedRect(box, 6, 6);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, name);
}

void MediaImageView::wheelEvent(QWheelEvent *event)
{
    if (m_image.isNull())
        return;
    // A usual wheel notch reports 120, so one notch zooms by 1.1 and three by 1.331; finer devices
    // give fractions of a step.
    const double steps = event->angleDelta().y() / 120.0;
    m_zoom = std::clamp(m_zoom * std::pow(1.1, steps), kMinScale, kMaxScale);
    update();
    event->accept();
}

void MediaImageView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragFrom = event->position();
}

void MediaImageView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragFrom)
        return;
    m_pan += event->position() - *m_dragFrom;
    // Moving the anchor along makes each event add only the distance since the last one; otherwise
    // earlier movement would be counted again.
    m_dragFrom = event->position();
    update();
}

// Ends the drag but keeps the pan; moves without an anchor are then ignored.
void MediaImageView::mouseReleaseEvent(QMouseEvent *)
{
    m_dragFrom.reset();
}

} // namespace orvane
