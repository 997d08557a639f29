/*
 * Draws a pulsing outline of a file's kind with the file's name shimmering below it, both centred.
 * The path alone decides the kind, so no file content is needed. The constructor picks the shape
 * once, gives the pulse widget a fixed size for it and hands it a callback, which draws the shape
 * in the colour passed at each call. The size table and the drawing code repeat the same measures
 * and must be changed together.
 */
#include "app/ide/editor/file_type_skeleton_widget.h"

#include "app/project/project_workspace_helper.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_shimmer.h"
#include "app/ui/orvane_skeleton.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orvane {
namespace {

QSize skeletonShapeSize(FileTypeSkeletonWidget::Shape shape)
{
    switch (shape) {
    case FileTypeSkeletonWidget::Shape::image:
        return {280, 180};
    case FileTypeSkeletonWidget::Shape::video:
        return {320, 180};
    case FileTypeSkeletonWidget::Shape::audio:
        // A 48 pixel circle, a gap of 16 and six bars of 8 with 6 after each: 148 by 48. The last
        // gap stays empty, so the bars end at 142.
        return {48 + 16 + 6 * (8 + 6), 48};
    case FileTypeSkeletonWidget::Shape::text:
        break;
    }
    // Six lines of 10 with 12 below each give a height of 132; the width is that of the longest
    // line.
    return {280, 6 * (10 + 12)};
}

void paintSkeletonShape(QPainter &painter, FileTypeSkeletonWidget::Shape shape, const QRectF &area,
                        const QColor &pulse)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor faint = pulse;
    // Scaled from the pulse's own alpha, so the backdrop fades in step with the shape on top of
    // it: a pulse at 0.6 gives 0.21.
    faint.setAlphaF(pulse.alphaF() * 0.35);
    switch (shape) {
    case FileTypeSkeletonWidget::Shape::image:
    case FileTypeSkeletonWidget::Shape::video: {
        painter.setBrush(faint);
        painter.drawRoundedRect(area, 12, 12);
        painter.setBrush(pulse);
        if (shape == FileTypeSkeletonWidget::Shape::image)
            painter.drawEllipse(QRectF(area.left() + 16, area.top() + 16, 36, 36));
        else
            painter.drawEllipse(QRectF(area.center().x() - 22, area.center().y() - 22, 44, 44));
        return;
    }
    case FileTypeSkeletonWidget::Shape::audio: {
        painter.setBrush(pulse);
        painter.drawEllipse(QRectF(area.left(), area.center().y() - 24, 48, 48));
        double x = area.left() + 48 + 16;
        for (const int height : {18, 32, 14, 40, 22, 28}) {
            // Each bar is centred on the circle's middle line; the tallest, 40, stays within the
            // area's height of 48.
            painter.drawRoundedRect(QRectF(x, area.center().y() - height / 2.0, 8, height), 4, 4);
            x += 8 + 6;
        }
        return;
    }
    case FileTypeSkeletonWidget::Shape::text:
        break;
    }
    painter.setBrush(pulse);
    double y = area.top();
    for (const int width : {220, 280, 160, 240, 120, 200}) {
        painter.drawRoundedRect(QRectF(area.left(), y, width, 10), 5, 5);
        y += 10 + 12;
    }
}

} // namespace

// The first match wins, and a path that is no image, video or audio asset gets the text lines.
FileTypeSkeletonWidget::Shape FileTypeSkeletonWidget::shapeFor(const QString &path)
{
    if (ProjectWorkspaceHelper::isImageAssetPath(path))
        return Shape::image;
    if (ProjectWorkspaceHelper::isVideoAssetPath(path))
        return Shape::video;
    if (ProjectWorkspaceHelper::isAudioAssetPath(path))
        return Shape::audio;
    return Shape::text;
}

// The name is what follows the last slash, with backslashes turned first: "web\img\logo.png" gives
// "logo.png". A path ending in a slash gives an empty name, and then neither the label nor its
// spacing is added.
FileTypeSkeletonWidget::FileTypeSkeletonWidget(const QString &path, QWidget *parent)
    : QWidget(parent), m_shape(shapeFor(path)),
      m_fileName(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).section(QLatin1Char('/'), -1).trimmed())
{
    auto *column = new QVBoxLayout(this);
    column->addStretch(1);
    // Copied so that the paint callback holds the value and does not reach back into this widget.
    const Shape shape = m_shape;
    auto *pulse = new OrvaneSkeletonPulse(
        [shape](QPainter &painter, const QRectF &area, const QColor &colour) {
            paintSkeletonShape(painter, shape, area, colour);
        },
        this);
    pulse->setFixedSize(skeletonShapeSize(shape));
    column->addWidget(pulse, 0, Qt::AlignHCenter);
    if (!m_fileName.isEmpty()) {
        column->addSpacing(16);
        auto *name = new OrvaneShimmerText(m_fileName, this);
        name->label()->setTextFormat(Qt::PlainText);
        QPalette palette = name->label()->palette();
        palette.setColor(QPalette::WindowText, QColor::fromRgba(OrvaneColors::mutedText));
        name->label()->setPalette(palette);
        column->addWidget(name, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
}

} // namespace orvane
