#include "host/first_frame_canvas.h"

namespace orvane {

FirstFrameCanvas::~FirstFrameCanvas()
{
    // A picture never taken is still joined, so the worker never outlives
    // the object it writes to.
    if (m_prepared.valid())
        m_prepared.wait();
}

QImage FirstFrameCanvas::makeTransparent(QSize size, qreal devicePixelRatio)
{
    // The format and fill a widget's own grab would use, so the frame
    // paints exactly as it did into a grabbed pixmap.
    QImage image((QSizeF(size) * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    return image;
}

void FirstFrameCanvas::prepare(QSize size, qreal devicePixelRatio)
{
    if (m_prepareAsked)
        return;
    m_prepareAsked = true;
    // A QImage may be made and filled on any thread.
    m_prepared = std::async(std::launch::async, [size, devicePixelRatio] {
        return makeTransparent(size, devicePixelRatio);
    });
}

QImage FirstFrameCanvas::take(QSize size, qreal devicePixelRatio)
{
    if (m_prepared.valid()) {
        QImage prepared = m_prepared.get();
        if (prepared.size() == (QSizeF(size) * devicePixelRatio).toSize() &&
            prepared.devicePixelRatio() == devicePixelRatio)
            return prepared;
    }
    return makeTransparent(size, devicePixelRatio);
}

} // namespace orvane
