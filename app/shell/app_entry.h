#pragma once

#include <QStringList>

class QApplication;
class QMainWindow;
class QWidget;

namespace orvane {

// The application's side of start-up. The host program makes the
// application object and the top-level window and calls these in order:
// prepare, createRootView, configureWindow, then windowShown once the root
// view's first frame is on screen, and exec to run the loop.
class AppEntry {
public:
    // Guarded zone, process-wide services and hooks; no window yet. The
    // arguments are the command line after the program name; none is read.
    static void prepare(QApplication &app, const QStringList &arguments);
    // The root view (the navigator inside the desktop chrome), or nullptr
    // when it cannot be made.
    static QWidget *createRootView();
    // Binds the window manager and the close handling to the host's window.
    static void configureWindow(QMainWindow &window);
    // The window manager takes over the frame; the launch core starts.
    static void windowShown(QMainWindow &window);
    // Runs the event loop; pending local writes finish before it ends.
    static int exec(QApplication &app);
};

} // namespace orvane
