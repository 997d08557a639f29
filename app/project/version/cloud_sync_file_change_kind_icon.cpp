/*
 * Draws a small hexagon badge whose colour and inner mark tell added, deleted and modified files
 * apart. The widget picks the colour and leaves the drawing to CloudSyncChangeKindPainter, which
 * works from back to front: blurred glow, faint fill, outline, mark. Shapes and stroke widths are
 * fractions of the box and scale with it, while the blur stays at 1.4 logical pixels. Nothing is
 * cached, so the blur runs on each paint.
 */
#include "app/project/version/cloud_sync_file_change_kind_icon.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QtMath>

#include <cmath>
#include <vector>

namespace orvane {

namespace {

QColor changeKindAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// A separable Gaussian blur of a premultiplied image; the glow is a few
// pixels wide, so a direct kernel is cheap enough.
QImage changeKindGaussianBlur(const QImage &source, double sigma)
{
    // Three sigmas hold nearly all of the curve's weight. A sigma of 1.4 gives a radius of 5 and
    // 11 weights. Sigma must be above zero, as the weights divide by it.
    const int radius = qMax(1, int(std::ceil(sigma * 3)));
    std::vector<double> kernel(size_t(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        kernel[size_t(i + radius)] = std::exp(-(i * i) / (2 * sigma * sigma));
        sum += kernel[size_t(i + radius)];
    }
    // Scaling the weights to a sum of 1 keeps the blur from brightening or dimming the image.
    for (double &k : kernel)
        k /= sum;

    const int w = source.width();
    const int h = source.height();
    auto pass = [&](const QImage &in, bool horizontal) {
        QImage out(in.size(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                double a = 0, r = 0, g = 0, b = 0;
                for (int i = -radius; i <= radius; ++i) {
                    const int sx = horizontal ? x + i : x;
                    const int sy = horizontal ? y : y + i;
                    // Samples beyond the edge count as transparent and the weights are not
                    // rescaled, so the glow fades towards the border.
                    if (sx < 0 || sy < 0 || sx >= w || sy >= h)
                        continue;
                    const QRgb p = reinterpret_cast<const QRgb *>(in.constScanLine(sy))[sx];
                    const double k = kernel[size_t(i + radius)];
                    a += qAlpha(p) * k;
                    r += qRed(p) * k;
                    g += qGreen(p) * k;
                    b += qBlue(p) * k;
                }
                // All four channels use the same weights, so no colour ends up above its alpha, as
                // the premultiplied format requires.
                reinterpret_cast<QRgb *>(out.scanLine(y))[x] =
                    qRgba(int(std::lround(r)), int(std::lround(g)), int(std::lround(b)), int(std::lround(a)));
            }
        }
        return out;
    };
    // The passes read pixels as 32-bit premultiplied values, so the conversion has to come first.
    // Two passes take 22 samples per pixel at radius 5, where a square kernel would take 121.
    const QImage premultiplied = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return pass(pass(premultiplied, true), false);
}

} // namespace

CloudSyncFileChangeKindIcon::CloudSyncFileChangeKindIcon(CloudPushFileChangeKind kind, int size, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_size(size)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
}

QColor CloudSyncFileChangeKindIcon::colorFor(CloudPushFileChangeKind kind)
{
    switch (kind) {
    case CloudPushFileChangeKind::added:
        return QColor(0x3F, 0xB9, 0x50);
    case CloudPushFileChangeKind::deleted:
        return QColor(0xEF, 0x44, 0x44);
    case CloudPushFileChangeKind::modified:
        break;
    }
    // Modified ends up here. The switch has no default, so the compiler can warn when a new kind
    // is not handled.
    return QColor(0xFB, 0xB0, 0x3A);
}

void CloudSyncFileChangeKindIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    CloudSyncChangeKindPainter(m_kind, colorFor(m_kind)).paint(painter, QSizeF(size()));
}

// Starts at the top corner (-90 degrees) and goes clockwise, since y grows downwards. In an 18 px
// box the radius is 7.56 and the first corner lies at (9, 1.44). The rest of the box leaves room
// for half the outline's width.
QPainterPath CloudSyncChangeKindPainter::hexagonPath(const QSizeF &size)
{
    const double w = size.width();
    const QPointF centre(w / 2, size.height() / 2);
    const double radius = 0.42 * w;
    QPainterPath path;
    for (int k = 0; k < 6; ++k) {
        const double angle = qDegreesToRadians(k * 60.0 - 90.0);
        const QPointF corner = centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
        if (k == 0)
            path.moveTo(corner);
        else
            path.lineTo(corner);
    }
    path.closeSubpath();
    return path;
}

void CloudSyncChangeKindPainter::paint(QPainter &painter, const QSizeF &size) const
{
    const double w = size.width();
    // The marks change the pen and brush, so the caller's painter state is saved here and restored
    // at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath hexagon = hexagonPath(size);
    paintGlow(painter, size, hexagon);

    painter.fillPath(hexagon, changeKindAlpha(m_color, 0.14));

    QPen outline(changeKindAlpha(m_color, 0.92), 0.075 * w);
    outline.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(hexagon, outline);

    switch (m_kind) {
    case CloudPushFileChangeKind::added:
        drawPlus(painter, size);
        break;
    case CloudPushFileChangeKind::deleted:
        drawMinus(painter, size);
        break;
    case CloudPushFileChangeKind::modified:
        drawEditSpark(painter, size);
        break;
    }
    painter.restore();
}

void CloudSyncChangeKindPainter::paintGlow(QPainter &painter, const QSizeF &size, const QPainterPath &hexagon) const
{
    // The blur runs on an offscreen image at the device's pixel density.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Rounding up keeps a partial pixel: 18 at a ratio of 1.25 is 22.5 and becomes 23. The minimum
    // of 1 avoids a null image for an empty box.
    const QSize pixels(qMax(1, int(std::ceil(size.width() * ratio))), qMax(1, int(std::ceil(size.height() * ratio))));
    QImage glow(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, which would otherwise show up in the blur.
    glow.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the image is blurred and replaced; an image
        // must not be swapped out while it is being painted on.
        QPainter offscreen(&glow);
        offscreen.setRenderHint(QPainter::Antialiasing);
        offscreen.scale(ratio, ratio);
        offscreen.strokePath(hexagon, QPen(changeKindAlpha(m_color, 0.28), 0.16 * size.width()));
    }
    // Sigma is scaled to device pixels so that the glow looks equally wide at each density.
    glow = changeKindGaussianBlur(glow, 1.4 * ratio);
    // With the ratio set, drawImage paints the image at its logical size instead of enlarging it.
    glow.setDevicePixelRatio(ratio);
    painter.drawImage(QPointF(0, 0), glow);
}

void CloudSyncChangeKindPainter::drawPlus(QPainter &painter, const QSizeF &size) const
{
    drawMinus(painter, size);
    const double w = size.width();
    const double h = size.height();
    QPen pen(m_color, 0.09 * w);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // The vertical arm is also measured in widths, so both strokes stay equally long in a box that
    // is not square. At 18 px it runs from 6.12 to 11.88.
    painter.drawLine(QPointF(w / 2, h / 2 - 0.16 * w), QPointF(w / 2, h / 2 + 0.16 * w));
}

void CloudSyncChangeKindPainter::drawMinus(QPainter &painter, const QSizeF &size) const
{
    const double w = size.width();
    const double h = size.height();
    QPen pen(m_color, 0.09 * w);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.drawLine(QPointF(w / 2 - 0.16 * w, h / 2), QPointF(w / 2 + 0.16 * w, h / 2));
}

void CloudSyncChangeKindPainter::drawEditSpark(QPainter &painter, const QSizeF &size) const
{
    const double w = size.width();
    const double h = size.height();
    QPen pen(m_color, 0.09 * w);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // In a square box this stroke, the third one and the dot share one diagonal (x + y = 0.9 of
    // the size) and read as a single shaft; the second stroke bends off as its tip.
    painter.drawLine(QPointF(0.62 * w, 0.28 * h), QPointF(0.34 * w, 0.56 * h));
    painter.drawLine(QPointF(0.34 * w, 0.56 * h), QPointF(0.28 * w, 0.72 * h));
    painter.drawLine(QPointF(0.58 * w, 0.32 * h), QPointF(0.72 * w, 0.18 * h));
    // Without a pen the dot keeps its exact radius instead of growing by half a stroke.
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(QPointF(0.66 * w, 0.24 * h), 0.045 * w, 0.045 * w);
}

} // namespace orvane
