#include "app/ai/blocks/ai_measured_label.h"

#include <QEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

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

void AiMeasuredLabel::keepShapedGlyphs()
{
    // The label's own document, made while its text can be selected; a
    // label without one draws its text in one pass that keeps nothing.
    if (!m_document)
        m_document = findChild<QTextDocument *>();
    if (!m_document)
        return;
    // A new text brings new blocks, whose layouts start without the cache.
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        if (QTextLayout *layout = block.layout(); layout && !layout->cacheEnabled())
            layout->setCacheEnabled(true);
    }
}

void AiMeasuredLabel::paintEvent(QPaintEvent *event)
{
    // Before, so that a layout the paint does keeps what it shapes; after,
    // for the blocks of a text the paint itself put in the document.
    keepShapedGlyphs();
    QLabel::paintEvent(event);
    keepShapedGlyphs();
}

} // namespace orvane
