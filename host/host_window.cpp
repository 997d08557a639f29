#include "host/host_window.h"

#include "app/platform/brand_logo.h"

#include <QIcon>
#include <QPixmap>
#include <QTimer>

namespace orvane {

HostWindow::HostWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(kTitle);
    setWindowIcon(QIcon(brandLogo()));
    // Logical pixels: Qt scales them by the screen's device pixel ratio.
    setGeometry(QRect(kOrigin, kSize));
}

void HostWindow::embedRootView(QWidget *root) { setCentralWidget(root); }

void HostWindow::showMaximizedAfterFirstFrame(std::function<void()> onShown, std::function<void()> show)
{
    if (m_showRequested)
        return;
    m_showRequested = true;
    m_onShown = std::move(onShown);
    m_show = std::move(show);
    QTimer::singleShot(0, this, [this] { renderFirstFrame(); });
}

void HostWindow::renderFirstFrame()
{
    // Painting the view into a picture at the window's size runs its whole
    // first frame (polish, layout, paint) without putting anything on screen.
    if (QWidget *root = centralWidget()) {
        root->resize(size());
        FirstFrameCanvas unprepared;
        QImage picture = (m_canvas ? *m_canvas : unprepared).take(root->size(), root->devicePixelRatio());
        // Laid out twice before it paints, as a widget's own grab is: the
        // sizes its resize handlers set while it is first laid out are laid
        // out again. The first call paints only the root's own corner pixel.
        root->render(&picture, QPoint(), QRegion(0, 0, 1, 1), {});
        root->render(&picture, QPoint(), QRegion(),
                     QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
    }
    m_firstFrameRendered = true;
    if (auto show = std::exchange(m_show, nullptr))
        show();
    if (!isVisible())
        showMaximized();
    if (auto shown = std::exchange(m_onShown, nullptr))
        shown();
}

} // namespace orvane
