#pragma once

#include <QImage>

#include <functional>

class QPainter;
class QWidget;

namespace orvane {

// A widget's painting kept as an image, for widgets that repaint the same
// content on every frame of a scroll. The image takes the widget's logical
// DPI: fonts sized in points would otherwise come out at another size than
// the widget measured them at, and the text would be cut.
class OrvanePaintCache {
public:
    // Draws the cached image into `target`, painting it with `paint` first
    // when there is none for the widget's size and pixel ratio.
    void draw(const QWidget &widget, QPainter &target, const std::function<void(QPainter &)> &paint);
    void clear() { m_image = QImage(); }
    bool isEmpty() const { return m_image.isNull(); }

private:
    QImage m_image;
};

} // namespace orvane
