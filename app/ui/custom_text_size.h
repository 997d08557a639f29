#pragma once

class QWidget;

namespace orvane {

// Text sizes that follow the window: size N is the window's logical height x
// (N + 2) / 1000, not rounded. The widget asking is the context; widgets that
// use these sizes recompute them when their window is resized (see
// WindowHeightWatcher).
class CustomTextSize {
public:
    static double size10(const QWidget *context) { return heightOf(context) * 0.012; }
    static double size11(const QWidget *context) { return heightOf(context) * 0.013; }
    static double size12(const QWidget *context) { return heightOf(context) * 0.014; }
    static double size13(const QWidget *context) { return heightOf(context) * 0.015; }
    static double size14(const QWidget *context) { return heightOf(context) * 0.016; }
    static double size16(const QWidget *context) { return heightOf(context) * 0.018; }
    static double size18(const QWidget *context) { return heightOf(context) * 0.020; }
    static double size20(const QWidget *context) { return heightOf(context) * 0.022; }
    static double size24(const QWidget *context) { return heightOf(context) * 0.026; }
    static double size28(const QWidget *context) { return heightOf(context) * 0.030; }
    static double size32(const QWidget *context) { return heightOf(context) * 0.034; }
    static double size40(const QWidget *context) { return heightOf(context) * 0.042; }

    // The height the sizes are computed from: the context's window when it
    // has been shown, else the first visible top-level window, else 800.
    static double heightOf(const QWidget *context);

private:
    static double heightFromContext(const QWidget *context);
    static double viewHeight();
};

} // namespace orvane
