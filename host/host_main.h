#pragma once

#include <QStringList>

#include <functional>
#include <optional>

class QApplication;
class QMainWindow;
class QWidget;

namespace orvane {

// What the host needs of the application it runs. Every step may be empty
// except createRootView.
struct HostEntry {
    // Runs before the application object exists; a value ends the program
    // with that code (an update's apply run does its work here).
    std::function<std::optional<int>(int argc, char **argv)> beforeApplication;
    // First once the application object exists: a value ends the start
    // with that code, before anything else runs (the program already runs
    // on the same data and was asked to show itself).
    std::function<std::optional<int>()> joinRunningInstance;
    // Next, before any client of the back end exists: a value ends the start
    // with that code (the chosen back end cannot be used).
    std::function<std::optional<int>()> chooseBackend;
    std::function<void(QApplication &app, const QStringList &arguments)> prepare;
    // After prepare, before any window: true when a staged update was put in
    // place and its new version started, so this process ends.
    std::function<bool()> applyStagedUpdate;
    // The view the window shows; nullptr when it cannot be made.
    std::function<QWidget *()> createRootView;
    std::function<void(QMainWindow &window)> configureWindow;
    // Shows the window once the root view's first frame is rendered, in
    // place of the host's own maximised show; a window it leaves hidden is
    // shown maximised by the host.
    std::function<void(QMainWindow &window)> showWindow;
    std::function<void(QMainWindow &window)> windowShown;
    // Runs the loop; app.exec() when empty.
    std::function<int(QApplication &app)> exec;
};

class HostMain {
public:
    static inline const char *const kNoRootViewMessage = "Failed to create view controller.";

    // The command line after the program name as UTF-8 texts, in order:
    // empty ones kept, an argument that is not valid UTF-8 as empty text.
    static QStringList collectEntrypointArguments(int argc, const char *const *argv);

    // The whole program: start-up, window, loop. The code of
    // joinRunningInstance or chooseBackend when one gives one, 1 when there is no root view
    // (nothing is shown), else 0 once the loop has ended. Children
    // started by the application are killed on the way out.
    static int run(int argc, char **argv, const HostEntry &entry);
    // The same steps under an application object the caller made.
    static int runWith(QApplication &app, const QStringList &arguments, const HostEntry &entry);
};

} // namespace orvane
