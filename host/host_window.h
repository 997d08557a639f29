#pragma once

#include "host/first_frame_canvas.h"

#include <QMainWindow>

#include <functional>

namespace orvane {

// The program's one top-level window. It is made hidden at its start
// geometry; the root view renders its first frame while the window is still
// hidden, and only then is the window shown, maximised.
class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("orvane_rezerer");
    static constexpr QPoint kOrigin{10, 10};
    static constexpr QSize kSize{1280, 720};

    explicit HostWindow(QWidget *parent = nullptr);

    // Takes the root view as the window's content.
    void embedRootView(QWidget *root);
    // On the next turn of the event loop renders the root view once, then
    // shows the window and calls `onShown`. Once only. `show`, when given,
    // does the showing, so that whatever it sets up (frame, flags, size)
    // is in place before the window is first mapped and the window is
    // mapped once; a window it leaves hidden, or no `show`, is shown
    // maximised.
    void showMaximizedAfterFirstFrame(std::function<void()> onShown = {}, std::function<void()> show = {});
    // The first frame is painted into the picture `canvas` prepared, when
    // it fits; `canvas` outlives the window.
    void useFirstFrameCanvas(FirstFrameCanvas &canvas) { m_canvas = &canvas; }
    bool hasRenderedFirstFrame() const { return m_firstFrameRendered; }

private:
    void renderFirstFrame();

    bool m_firstFrameRendered = false;
    bool m_showRequested = false;
    FirstFrameCanvas *m_canvas = nullptr;
    std::function<void()> m_onShown;
    std::function<void()> m_show;
};

} // namespace orvane
