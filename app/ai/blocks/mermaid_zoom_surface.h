#pragma once

#include <QGraphicsView>
#include <QString>
#include <QTransform>

class QGraphicsScene;
class QSvgRenderer;

namespace orvane {

// Pan-and-zoom over a drawn diagram: the SVG fitted inside and centred at
// scale 1, dragged to pan, Ctrl+wheel to zoom between 0.25 and 4.
class MermaidZoomSurface : public QGraphicsView {
    Q_OBJECT
public:
    static constexpr double kBoundaryMargin = 400;

    explicit MermaidZoomSurface(QWidget *parent = nullptr);

    void setSvg(const QString &markup);
    bool hasPicture() const;
    // The user's pan and zoom over the fitted picture.
    QTransform userTransform() const { return transform(); }
    void setUserTransform(const QTransform &transform);

signals:
    // The transform changed by the user's own gesture (wheel, pinch).
    void userTransformChanged();

protected:
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitPicture();

    QGraphicsScene *m_scene;
    QSvgRenderer *m_renderer = nullptr;
    class QGraphicsItem *m_item = nullptr;
};

} // namespace orvane
