#include "app/ai/blocks/ai_measured_label.h"

#include <QEvent>

namespace orvane {

AiMeasuredLabel::AiMeasuredLabel(QWidget *parent) : QLabel(parent) {}

void AiMeasuredLabel::forget() const
{
    m_heights.fill(Height{});
    m_next = 0;
}

int AiMeasuredLabel::heightForWidth(int width) const
{
    Shape shape{text(), wordWrap(), margin(), indent(), textFormat(), alignment()};
    if (!(shape == m_shape)) {
        m_shape = std::move(shape);
        forget();
    }
    for (const Height &known : m_heights) {
        if (known.width == width)
            return known.height;
    }
    const int height = QLabel::heightForWidth(width);
    m_heights[m_next] = Height{width, height};
    m_next = (m_next + 1) % m_heights.size();
    return height;
}

bool AiMeasuredLabel::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
    case QEvent::LayoutDirectionChange:
        forget();
        break;
    default:
        break;
    }
    return QLabel::event(event);
}

} // namespace orvane
