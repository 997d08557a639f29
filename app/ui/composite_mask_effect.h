#pragma once

#include <QGraphicsEffect>
#include <QPainter>

#include <functional>

namespace orvane {

// Draws its widget through a mask: the widget is rendered to a picture, the
// mask is painted over it with the given composition mode, and the result is
// drawn. A mask painter that paints nothing leaves the widget unchanged.
class CompositeMaskEffect final : public QGraphicsEffect {
public:
    using MaskPainter = std::function<void(QPainter &painter, const QSizeF &size)>;

    CompositeMaskEffect(QPainter::CompositionMode mode, MaskPainter mask) : m_mode(mode), m_mask(std::move(mask)) {}

protected:
    void draw(QPainter *painter) override;

private:
    QPainter::CompositionMode m_mode;
    MaskPainter m_mask;
};

} // namespace orvane
