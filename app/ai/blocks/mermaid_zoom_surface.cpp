/*
 * Shows one SVG picture in a graphics view, using two separate scales. The item's own scale fits
 * the picture to the viewport, while the view's transform holds the user's zoom, so a resize can
 * refit the picture without losing that zoom. setSvg replaces renderer and item together, and both
 * are null while there is no picture. Ctrl+wheel changes the transform and emits
 * userTransformChanged; setUserTransform changes it silently.
 */
#include "app/ai/blocks/mermaid_zoom_surface.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QSvgRenderer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

class MermaidZoomSvgItem final : public QGraphicsItem {
public:
    // The renderer is borrowed and must outlive the item, which reads it in boundingRect and
    // paint.
    explicit MermaidZoomSvgItem(QSvgRenderer *renderer) : m_renderer(renderer) {}

    QRectF boundingRect() const override { return QRectF(QPointF(0, 0), m_renderer->viewBoxF().size()); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        painter->setRenderHint(QPainter::Antialiasing);
        m_renderer->render(painter, boundingRect());
    }

private:
    QSvgRenderer *m_renderer;
};

double mermaidZoomLargestScale(const QTransform &transform)
{
    // Takes the length of each axis vector rather than m11 alone, so the scale is also right under
    // rotation.
    return std::max(std::hypot(transform.m11(), transform.m12()), std::hypot(transform.m21(), transform.m22()));
}

} // namespace

MermaidZoomSurface::MermaidZoomSurface(QWidget *parent) : QGraphicsView(parent), m_scene(new QGraphicsScene(this))
{
    setScene(m_scene);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setTransformationAnchor(QGraphicsView::AnchorViewCenter);
    setResizeAnchor(QGraphicsView::AnchorViewCenter);
    // Hidden bars still hold the scroll position, which is what hand dragging moves.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setRenderHint(QPainter::Antialiasing);
    setBackgroundBrush(Qt::NoBrush);
    // The diagram box's own colour shows through around the picture.
    setStyleSheet(QStringLiteral("background: transparent;"));
    viewport()->setAutoFillBackground(false);
}

void MermaidZoomSurface::setSvg(const QString &markup)
{
    // The scene deletes the old item here, before its renderer goes; the other order would leave
    // an item pointing at a deleted renderer.
    m_scene->clear();
    m_item = nullptr;
    delete std::exchange(m_renderer, nullptr);
    auto *renderer = new QSvgRenderer(markup.toUtf8(), this);
    // Rejected markup leaves the surface empty, since the old picture is already gone.
    if (!renderer->isValid() || renderer->viewBoxF().isEmpty()) {
        delete renderer;
        return;
    }
    m_renderer = renderer;
    m_item = new MermaidZoomSvgItem(m_renderer);
    m_scene->addItem(m_item);
    fitPicture();
}

bool MermaidZoomSurface::hasPicture() const { return m_item != nullptr; }

void MermaidZoomSurface::setUserTransform(const QTransform &transform)
{
    setTransform(transform);
    if (m_item)
        centerOn(m_item);
}

void MermaidZoomSurface::fitPicture()
{
    if (!m_item)
        return;
    const QSizeF natural = m_renderer->viewBoxF().size();
    const QSizeF box = QSizeF(viewport()->size());
    double fit = 1;
    // The smaller ratio keeps the whole picture visible: 800x400 in a 400x400 viewport gives
    // min(0.5, 1) = 0.5. Without a usable size the scale stays 1.
    if (!box.isEmpty() && !natural.isEmpty())
        fit = std::min(box.width() / natural.width(), box.height() / natural.height());
    m_item->setScale(fit);
    const QRectF bounds = m_item->sceneBoundingRect();
    // Dragging can go no further than the scene rect, so the margin is what gives a fitted picture
    // room to move.
    setSceneRect(bounds.adjusted(-kBoundaryMargin, -kBoundaryMargin, kBoundaryMargin, kBoundaryMargin));
    centerOn(m_item);
}

void MermaidZoomSurface::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    const double factor = std::pow(1.0015, event->angleDelta().y());
    const double next = mermaidZoomLargestScale(transform()) * factor;
    // A step past a limit is dropped whole, not shortened. With 120 units per notch the factor is
    // about 1.2, so from 1 seven notches reach about 3.52 and the eighth, at 4.22, is ignored. The
    // extra 0.001 allows for rounding at the limits.
    if (next < 0.249 || next > 4.001) {
        event->accept();
        return;
    }
    // The point under the cursor stays put for this one scaling; other changes keep the view's
    // centre.
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    scale(factor, factor);
    setTransformationAnchor(QGraphicsView::AnchorViewCenter);
    event->accept();
    emit userTransformChanged();
}

void MermaidZoomSurface::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    fitPicture();
}

} // namespace orvane
