#pragma once

#include "app/platform/orvane_window_bar.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QWidget>

namespace orvane {

// Moves the window when dragged, toggles maximise on a double click. Input
// reaches the child first; what it leaves unhandled lands here.
class OrvaneDesktopTitleBarDragRegion : public QWidget {
    Q_OBJECT
public:
    explicit OrvaneDesktopTitleBarDragRegion(QWidget *child, bool fill = false, QWidget *parent = nullptr);
    bool fill() const { return m_fill; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool m_fill;
    bool m_pressed = false;
};

// A band's background: every part no control of the child covers moves
// the window.
class OrvaneDesktopTitleBarDragBackdrop : public OrvaneDesktopTitleBarDragRegion {
    Q_OBJECT
public:
    explicit OrvaneDesktopTitleBarDragBackdrop(QWidget *child, QWidget *parent = nullptr)
        : OrvaneDesktopTitleBarDragRegion(child, false, parent)
    {
    }
};

// One caption button with its painted 16-pixel glyph.
class OrvaneCaptionButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { minimize, maximize, restore, close };
    explicit OrvaneCaptionButton(Kind kind, QWidget *parent = nullptr);
    Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    QSize sizeHint() const override { return QSize(46, 32); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Kind m_kind;
    bool m_hovered = false;
};

// Minimise, maximise or restore, close: in that order, acting on the
// current window manager and following its maximise events.
class OrvaneWindowsWindowControls : public QWidget {
    Q_OBJECT
public:
    explicit OrvaneWindowsWindowControls(QWidget *parent = nullptr);
    OrvaneCaptionButton *middleButton() const { return m_middle; }

private:
    void rebuild();

    QPointer<class WindowManager> m_manager;
    OrvaneCaptionButton *m_middle;
};

// Logo and product word; ignores the pointer so dragging it moves the window.
class OrvaneWindowTitleBrand : public QWidget {
    Q_OBJECT
public:
    explicit OrvaneWindowTitleBrand(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The default 32-pixel bar: brand in a drag region, then the caption buttons.
class OrvaneDesktopWindowTitleBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 32;
    explicit OrvaneDesktopWindowTitleBar(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A screen's own toolbar in the 32-pixel band, with the caption buttons.
class OrvaneDesktopToolbarChrome : public OrvaneWindowBarHost {
    Q_OBJECT
public:
    explicit OrvaneDesktopToolbarChrome(QWidget *child, QColor background, QWidget *parent = nullptr);
};

// The frame around the routed content: the default title bar over its top
// 32 pixels, except on the first frame and while a toolbar band is
// registered.
class OrvaneDesktopChrome : public QWidget {
    Q_OBJECT
public:
    explicit OrvaneDesktopChrome(QWidget *child, QWidget *parent = nullptr);
    ~OrvaneDesktopChrome() override;

    OrvaneWindowBarController *controller() const { return m_controller; }
    // The default bar when it is shown, else none.
    OrvaneDesktopWindowTitleBar *titleBar() const { return m_titleBar; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildTitleBarSlot();

    OrvaneWindowBarController *m_controller;
    OrvaneWindowBarScope *m_scope;
    QWidget *m_child;
    OrvaneDesktopWindowTitleBar *m_titleBar = nullptr;
    bool m_titleBarAllowed = false;
};

} // namespace orvane
