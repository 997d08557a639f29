/*
 * Takes the program from main's arguments to its exit code, calling the optional hooks of
 * HostEntry in a fixed order. run() covers what must happen before and after the application
 * object's work; runWith() does the start-up, builds the window and runs the event loop. Several
 * hooks can end the start early, before a window exists.
 */
#include "host/host_main.h"

#include "app/platform/safe_process_helper.h"
#include "app/shell/guarded_application.h"
#include "host/host_window.h"
#include "host/linked_plugins.h"

#include <QScreen>
#include <QStringDecoder>

#include <cstdio>

namespace orvane {

// Skips the program name and keeps positions: a null or badly encoded argument becomes a null
// string instead of being dropped. For "app", "a", an invalid byte and "b" the result is "a",
// null, "b".
QStringList HostMain::collectEntrypointArguments(int argc, const char *const *argv)
{
    QStringList arguments;
    for (int i = 1; i < argc && argv; ++i) {
        if (!argv[i]) {
            arguments.append(QString());
            continue;
        }
        // A new decoder for each argument keeps one's error from marking the next; being
        // stateless, it also counts a sequence cut off at the end as an error.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(QByteArrayView(argv[i]));
        arguments.append(decoder.hasError() ? QString() : text);
    }
    return arguments;
}

int HostMain::run(int argc, char **argv, const HostEntry &entry)
{
    if (entry.beforeApplication) {
        if (const std::optional<int> code = entry.beforeApplication(argc, argv))
            return *code;
    }
    // Read before the application object takes its own options out of argv.
    const QStringList arguments = collectEntrypointArguments(argc, argv);
    GuardedApplication app(argc, argv);
    const int code = runWith(app, arguments, entry);
    // Reached on every normal return from runWith(), early ones included.
    SafeProcessHelper::killChildGroups();
    return code;
}

int HostMain::runWith(QApplication &app, const QStringList &arguments, const HostEntry &entry)
{
    // Declared first, so that it outlives the window that paints into it.
    FirstFrameCanvas canvas;
    if (entry.joinRunningInstance) {
        if (const std::optional<int> code = entry.joinRunningInstance())
            return *code;
    }
    if (entry.chooseBackend) {
        if (const std::optional<int> code = entry.chooseBackend())
            return *code;
    }
    // Cleared on a worker while the root view is built.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        canvas.prepare(HostWindow::kSize, screen->devicePixelRatio());
    if (entry.prepare)
        entry.prepare(app, arguments);
    // An applied update ends this run with success before any root view is built; the canvas
    // destructor still waits for its worker.
    if (entry.applyStagedUpdate && entry.applyStagedUpdate())
        return 0;
    QWidget *root = entry.createRootView ? entry.createRootView() : nullptr;
    if (!root) {
        std::fprintf(stderr, "%s\n", kNoRootViewMessage);
        std::fflush(stderr);
        return 1;
    }

    HostWindow window;
    window.useFirstFrameCanvas(canvas);
    window.embedRootView(root);
    LinkedPlugins::registerAll(LinkedPlugins::table([&window, &entry] {
        if (entry.configureWindow)
            entry.configureWindow(window);
    }));
    LinkedPlugins::registerClipboardChannel();
    // Both callbacks hold the window and the entry by reference, which stay alive until the event
    // loop below has returned.
    window.showMaximizedAfterFirstFrame(
        [&window, &entry] {
            if (entry.windowShown)
                entry.windowShown(window);
        },
        [&window, &entry] {
            if (entry.showWindow)
                entry.showWindow(window);
        });

    (void)(entry.exec ? entry.exec(app) : app.exec());
    // The event loop's own result is dropped, so a run that got this far reports 0.
    return 0;
}

} // namespace orvane
