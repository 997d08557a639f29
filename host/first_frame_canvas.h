#pragma once

#include <QImage>
#include <QSize>

#include <future>

namespace orvane {

// The picture the root view's first frame is painted into while the window
// is still hidden. At the window's size it is several megabytes, and the
// kernel hands out each page of a new allocation at its first touch; cleared
// on a worker thread while the main thread builds the root view, the pages
// are in place when the frame is painted.
class FirstFrameCanvas {
public:
    FirstFrameCanvas() = default;
    FirstFrameCanvas(const FirstFrameCanvas &) = delete;
    FirstFrameCanvas &operator=(const FirstFrameCanvas &) = delete;
    ~FirstFrameCanvas();

    // Starts making a transparent picture of `size` logical pixels at
    // `devicePixelRatio` on a worker thread. Once only; later calls do
    // nothing.
    void prepare(QSize size, qreal devicePixelRatio);

    // A transparent picture of `size` at `devicePixelRatio`: the prepared
    // one when it has that size and ratio, else one made here. The prepared
    // picture is handed out once.
    QImage take(QSize size, qreal devicePixelRatio);

private:
    static QImage makeTransparent(QSize size, qreal devicePixelRatio);

    std::future<QImage> m_prepared;
    bool m_prepareAsked = false;
};

} // namespace orvane
