// How long the window is held while a project of bad input opens after a
// restart: its files are pulled through the program's own workspace road (the
// gateway client over the embedded workspace, the file cache), then the
// largest text the editor takes is saved back. A 1 ms heartbeat on the UI
// thread measures the longest stretch in which it did not get its turn, as
// processor time of the UI thread (the machine is shared) and as wall time.
// Then the program's own widgets take the same input: the explorer's tree
// over the 20,000 files is built and paged down to its end, and the code
// editor takes the largest text (until it is shown), follows Ctrl+End to its
// end and is typed into in its middle (until the typed line is in the rope).
//
//   bench_file_open_blocking_bench [--small]    --small: a tenth of each size

#include "app/core/after_frame.h"
#include "app/ide/editor/orvane_ruruv_editor_widget.h"
#include "app/ide/explorer/project_explorer_tree_index.h"
#include "app/ide/explorer/project_explorer_tree_pane.h"
#include "app/ide/find/controller_find_in_file.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/project/files/project_file_tree_rezerer.h"
#include "app/workspace/cloud_file_routes.h"
#include "app/workspace/cloud_workspace_file_cache.h"
#include "app/workspace/cloud_workspace_session_helper.h"
#include "app/workspace/embedded_workspace_transport.h"
#include "app/workspace/workspace_gateway_client.h"
#include "bench/bench_timing.h"
#include "scrivet/core/scrivet_controller.h"
#include "scrivet/native/scrivet_bootstrap_helper.h"
#include "scrivet/view/code_field.h"
#include "scrivet/view/scrivet.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

using namespace orvane;
using namespace orvane::bench;

namespace {

constexpr double kBudgetMs = 100.0;

// The longest gap between two beats of a 1 ms timer while `work` runs.
struct Held {
    double cpuMs = 0;
    double wallMs = 0;
};

Held longestHold(const std::function<void()> &work)
{
    Held held;
    double lastCpu = threadCpuMs();
    QElapsedTimer wall;
    wall.start();
    qint64 lastWall = wall.nsecsElapsed();
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const double cpu = threadCpuMs();
        const qint64 now = wall.nsecsElapsed();
        held.cpuMs = std::max(held.cpuMs, cpu - lastCpu);
        held.wallMs = std::max(held.wallMs, double(now - lastWall) / 1e6);
        lastCpu = cpu;
        lastWall = now;
    });
    beat.start();
    work();
    beat.stop();
    // The stretch from the last beat to the end counts too.
    held.cpuMs = std::max(held.cpuMs, threadCpuMs() - lastCpu);
    held.wallMs = std::max(held.wallMs, double(wall.nsecsElapsed() - lastWall) / 1e6);
    return held;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

QByteArray linesOf(qint64 bytes)
{
    const QByteArray line = "    final value = compute(items[index], offset + 0x2a); // caf\xC3\xA9\n";
    QByteArray text;
    text.reserve(bytes + line.size());
    while (text.size() < bytes)
        text += line;
    return text;
}

// One turn of the UI as the window gets it: what waits for after the frame,
// then the events.
void frame()
{
    AfterFrame::pump();
    QCoreApplication::processEvents();
}

void pressKey(QWidget *target, int key, Qt::KeyboardModifiers modifiers = {}, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(target, &release);
}

void report(const char *shape, const Held &held)
{
    std::printf("%-44s %9.1f ms cpu %9.1f ms wall   budget %.0f ms  %s\n", shape, held.cpuMs, held.wallMs, kBudgetMs,
                held.cpuMs <= kBudgetMs ? "within" : "OVER");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    QApplication app(argc, argv);
    const bool small = argc > 1 && std::strcmp(argv[1], "--small") == 0;
    const qint64 scale = small ? 10 : 1;

    CloudWorkspaceSessionHelper sessions([](QString) -> QCoro::Task<std::optional<QVariantMap>> {
        QVariantMap session{{QStringLiteral("runToken"), QStringLiteral("bench")},
                            {QStringLiteral("expiresAt"), QStringLiteral("2999-01-01T00:00:00Z")}};
        co_return session;
    });
    WorkspaceGatewayClient client(sessions);
    CloudFileRoutes::install(CloudFileRoutes::forClient(client));

    // One project per shape, each opened as after a restart: an empty cache,
    // then the pull the workbench starts.
    struct Shape {
        const char *name;
        QString project;
        std::function<void(const QString &folder)> make;
    };
    const qint64 gigabyte = 1024LL * 1024 * 1024 / scale;
    const qint64 lineBytes = 50LL * 1024 * 1024 / scale;
    const int fileCount = int(20000 / scale);
    const qint64 largestText = CloudWorkspaceFileCache::maxTextFileBytes - 1024 * 1024;
    const Shape shapes[] = {
        {"open: a 1 GB file (declined)", QStringLiteral("gigabyte"),
         [&](const QString &folder) {
             QFile file(folder + QStringLiteral("/server.log"));
             file.open(QIODevice::WriteOnly);
             file.resize(gigabyte);
         }},
        {"open: one line of 50 MB (declined)", QStringLiteral("oneline"),
         [&](const QString &folder) { writeFile(folder + QStringLiteral("/bundle.js"), QByteArray(lineBytes, 'a')); }},
        {"open: a project of 20,000 files", QStringLiteral("many"),
         [&](const QString &folder) {
             for (int i = 0; i < fileCount; ++i)
                 writeFile(folder + QStringLiteral("/src/d%1/f%2.js").arg(i / 200).arg(i),
                           "export const v = " + QByteArray::number(i) + ";\n");
         }},
        {"open: a 15 MB text (the largest opened)", QStringLiteral("largest"),
         [&](const QString &folder) { writeFile(folder + QStringLiteral("/notes.txt"), linesOf(largestText / scale)); }},
    };
    std::printf("longest hold of the UI thread, beside the %.0f ms budget%s\n", kBudgetMs,
                small ? " (--small: a tenth of each size)" : "");
    for (const Shape &shape : shapes) {
        const QString folder = EmbeddedWorkspaceTransport::projectFolder(shape.project);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        shape.make(folder);
        CloudWorkspaceFileCache::clear();
        const QString project = shape.project;
        const Held held = longestHold([&] { QCoro::waitFor(CloudWorkspaceFileCache::pullFromGateway(project)); });
        report(shape.name, held);
    }

    // Saving the largest text back, as the editor's save does.
    const std::optional<QString> text = CloudWorkspaceFileCache::content(QStringLiteral("notes.txt"));
    if (!text) {
        std::printf("the largest text was not held: no save measured\n");
        return 1;
    }
    const QString edited = *text + QStringLiteral("typed\n");
    const Held saved = longestHold([&] {
        QCoro::waitFor(client.writeFile(QStringLiteral("largest"), QStringLiteral("notes.txt"), edited));
    });
    QFile written(EmbeddedWorkspaceTransport::projectFolder(QStringLiteral("largest")) + QStringLiteral("/notes.txt"));
    if (!written.open(QIODevice::ReadOnly) || written.size() != edited.toUtf8().size()) {
        std::printf("the save did not land\n");
        return 1;
    }
    report("save: the 15 MB text", saved);
    CloudFileRoutes::install({});

    // The explorer's tree over the 20,000 files, every folder open, as the
    // panel builds it from the listing.
    {
        ControllerIdeSession session;
        QStringList paths;
        QStringList folders{QStringLiteral("src")};
        for (int i = 0; i < fileCount; ++i) {
            paths.append(QStringLiteral("src/d%1/f%2.js").arg(i / 200).arg(i));
            if (i % 200 == 0)
                folders.append(QStringLiteral("src/d%1").arg(i / 200));
        }
        session.expandAllFolders(folders);
        ProjectExplorerTreePane pane(session, ProjectExplorerTreeCallbacks{});
        pane.resize(280, 900);
        const Held built = longestHold([&] {
            auto node = std::make_shared<const ProjectFileNode>(
                ProjectFileTreeRezerer::buildFromPaths(paths, QStringLiteral("many")));
            auto index = std::make_shared<const ProjectExplorerTreeIndex>(ProjectExplorerTreeIndex::fromTree(*node));
            pane.setTree(node, index);
            pane.show();
            frame();
        });
        report("explorer: build the 20,000-file tree", built);
        const int rows = pane.model()->rowCount();
        pane.setFocus();
        pane.setCurrentIndex(pane.model()->index(0, 0));
        int pages = 0;
        const Held paged = longestHold([&] {
            while (pane.currentIndex().row() < rows - 1 && pages < rows) {
                pressKey(&pane, Qt::Key_PageDown);
                frame();
                ++pages;
            }
        });
        const QRect last = pane.visualRect(pane.model()->index(rows - 1, 0));
        // The last row in full view is the end; the bar keeps the room below it.
        if (pane.currentIndex().row() != rows - 1 || last.top() < 0 || last.bottom() >= pane.viewport()->height()) {
            std::printf("the explorer did not reach its end\n");
            return 1;
        }
        char name[64];
        std::snprintf(name, sizeof name, "explorer: page down to the end (%d pages)", pages);
        report(name, paged);
    }

    // The code editor the workbench's editor host makes, over the largest text.
    {
        QFuture<bool> ready = ScrivetBootstrapHelper::ensureInitialized();
        while (!ready.isFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (!ScrivetBootstrapHelper::isInitialized()) {
            std::printf("the native text library did not load: no editor measured\n");
            return 1;
        }
        ControllerIdeSession session;
        session.openLocalProjectRoot(EmbeddedWorkspaceTransport::projectFolder(QStringLiteral("largest")));
        ControllerFindInFile findInFile;
        OrvaneRuruvEditorWidget editor(session, &findInFile);
        editor.resize(1200, 800);
        editor.show();
        editor.activateWindow();
        frame();
        const QString path = QStringLiteral("notes.txt");
        const qint64 length = edited.size();
        const Held bound = longestHold([&] {
            editor.bind(path, edited, CodeEditorThemeId::orvane, false);
            // The window gets its turn before the first frame, as in the
            // program's own loop.
            QCoreApplication::processEvents();
            // The text is shown once the controller holds all of it and its
            // view is up; a large text is prepared on a worker meanwhile.
            QElapsedTimer waited;
            waited.start();
            const auto shown = [&] {
                return editor.controller() && editor.controller()->length() == length && editor.editor() &&
                       editor.editor()->isVisible();
            };
            while (!shown() && waited.elapsed() < 30000)
                frame();
            for (int i = 0; i < 5; ++i)
                frame();
        });
        if (!editor.controller() || editor.controller()->length() != length || !editor.editor()) {
            std::printf("the editor did not take the text\n");
            return 1;
        }
        report("editor: set the 15 MB text", bound);
        QWidget *field = editor.editor()->codeField();
        field->setFocus(Qt::OtherFocusReason);
        // The caret to the end by keyboard, the view following it there,
        // then the frames that lay out and paint the last lines.
        const ScrivetScrollController &scroll = editor.verticalScroll();
        const auto atEnd = [&] {
            return scroll.ruruvPixels() > 0 && scroll.ruruvPixels() >= scroll.ruruvMaxScrollExtent() - 1;
        };
        const Held ended = longestHold([&] {
            pressKey(field, Qt::Key_End, Qt::ControlModifier);
            QElapsedTimer followed;
            followed.start();
            while (!atEnd() && followed.elapsed() < 5000)
                frame();
            for (int i = 0; i < 5; ++i)
                frame();
        });
        if (editor.controller()->selection().extentOffset != length || !atEnd()) {
            std::printf("the editor did not go to its end\n");
            return 1;
        }
        report("editor: go to the end", ended);
        editor.controller()->setSelectionSilently(EditorSelection::collapsed(length / 2));
        const Held typed = longestHold([&] {
            for (int i = 0; i < 100; ++i) {
                pressKey(field, Qt::Key_X, {}, QStringLiteral("x"));
                frame();
            }
            // The typed line goes into the rope once the typing pauses.
            QElapsedTimer paused;
            paused.start();
            while (editor.controller()->bufferedLineIndex() && paused.elapsed() < 5000)
                frame();
            for (int i = 0; i < 5; ++i)
                frame();
        });
        if (editor.controller()->length() != length + 100 || editor.controller()->bufferedLineIndex()) {
            std::printf("the typing did not land\n");
            return 1;
        }
        report("editor: type 100 keys in the middle", typed);
    }
    return 0;
}
