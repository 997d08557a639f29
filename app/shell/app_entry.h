#pragma once

#include "app/core/slot_table.h"

#include <QList>
#include <QStringList>

#include <optional>

class QApplication;
class QMainWindow;
class QWidget;

namespace orvane {

// The application's side of start-up. The host program makes the
// application object and the top-level window and calls these in order:
// runBeforeApplication, joinRunningInstance, chooseBackend, prepare, applyStagedUpdate, createRootView, configureWindow, then showWindow once the root
// view's first frame is rendered, windowShown once the window is on screen, and exec to run the loop.
class AppEntry {
public:
    // Runs before the application object exists: an apply run of a staged
    // update does its whole work here and gives the process's exit code.
    static std::optional<int> runBeforeApplication(int argc, char **argv);
    // After prepare, before any window: installs an update staged earlier.
    // True when the new version was started in place of this process, which
    // then ends.
    static bool applyStagedUpdate();
    // Before anything touches the data folder: 0 when the program already
    // runs on it and was asked to bring its window forward, 1 when its
    // holder does not answer, none when this start holds the folder.
    static std::optional<int> joinRunningInstance();
    // Starts joinRunningInstance's wait for the disk early: the lock of the
    // data folder is taken on a thread of its own beside the making of the
    // application object. Call after runBeforeApplication gave none (an
    // apply run must not take the lock); joinRunningInstance goes on from it.
    static void beginJoiningRunningInstance();
    // Reads the setting "backend" once, before any client: none to go on;
    // 2 after the user was told which setting a hosted set-up lacks.
    static std::optional<int> chooseBackend();
    // Guarded zone, process-wide services and hooks; no window yet. The
    // arguments are the command line after the program name; none is read.
    static void prepare(QApplication &app, const QStringList &arguments);
    // What prepare registers for the lower layers: the guarded zone's and
    // the local store's error handlers, the crash report's collaborators,
    // the feature ports and bundles, the editor host, the start-up helper,
    // the launch core's steps and what stops a preview session.
    static void installWiring();
    // Every port, slot and hook installWiring() fills and whether it holds
    // something; the wiring test expects none empty.
    static QList<SlotState> wiring();
    // The names of those left empty.
    static QStringList emptyWiring();
    // The root view (the navigator inside the desktop chrome), or nullptr
    // when it cannot be made.
    static QWidget *createRootView();
    // Binds the window manager and the close handling to the host's window.
    static void configureWindow(QMainWindow &window);
    // The window manager takes over the frame and shows the window once.
    static void showWindow(QMainWindow &window);
    // The launch core starts.
    static void windowShown(QMainWindow &window);
    // Runs the event loop; pending local writes finish before it ends.
    static int exec(QApplication &app);
};

} // namespace orvane
