/*
 * Parses SVG markup in setSvg and paints it in paintEvent through an image that is redrawn only
 * when its pixel size changes or new markup arrives.
 */
#include "app/ai/blocks/mermaid_svg_picture.h"

#include "app/ai/blocks/mermaid_svg_tiny_helper.h"

#include <QPainter>
#include <QSvgRenderer>

namespace orvane {

MermaidSvgPicture::MermaidSvgPicture(QWidget *parent) : QWidget(parent) {}

MermaidSvgPicture::~MermaidSvgPicture() = default;

void MermaidSvgPicture::setSvg(const QString &markup)
{
    delete std::exchange(m_renderer, nullptr);
    m_image = QImage();
    auto *renderer = new QSvgRenderer(MermaidSvgTinyHelper::forQtSvg(markup).toUtf8(), this);
    // The view box gives the size to scale from, so markup without one is refused like invalid
    // markup.
    if (renderer->isValid() && !renderer->viewBoxF().isEmpty())
        m_renderer = renderer;
    else
        delete renderer;
    update();
}

bool MermaidSvgPicture::hasPicture() const { return m_renderer != nullptr; }

void MermaidSvgPicture::paintEvent(QPaintEvent *)
{
    if (!m_renderer || width() <= 0 || height() <= 0)
        return;
    const qreal ratio = devicePixelRatioF();
    // Counted in device pixels: 300x200 at ratio 1.5 needs 450x300, so a move to a denser screen
    // also redraws.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_image.size() != pixels) {
        m_image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_image.fill(Qt::transparent);
        m_image.setDevicePixelRatio(ratio);
        QPainter painter(&m_image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QSizeF natural = m_renderer->viewBoxF().size();
        const QSizeF fitted = natural.scaled(QSizeF(size()), Qt::KeepAspectRatio);
        // Small diagrams stay at their own size rather than blown up.
        const QSizeF drawn = fitted.width() > natural.width() ? natural : fitted;
        // Example: a 200x100 diagram in a 300x300 widget would fit at 300x150, so it stays 200x100
        // and is placed at (50, 100).
        const QRectF target((width() - drawn.width()) / 2, (height() - drawn.height()) / 2, drawn.width(),
                            drawn.height());
        m_renderer->render(&painter, target);
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_image);
}

} // namespace orvane
