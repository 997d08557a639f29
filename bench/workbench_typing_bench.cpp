// Typing through the workbench's editor: the editor zone over a local
// project with the project's own writer, the bound code editor inside it,
// and 1,000 keys typed into the middle of a file of 10,000 lines, of
// 1,000,000 lines and of 2,600,000 empty lines. A key is the key event
// delivered to the editor's leaf widget, then the frame it asked for and
// what the zone runs after it. Beside each, in turns of 100 keys, the same
// keys into the bare editor view (no zone, no session) on the same text:
// what a key costs the editor itself. The budget is 1 ms a key, whatever
// the file's size; the save that follows is timed once.

#include "app/core/after_frame.h"
#include "app/ide/editor/app_development_editor_actions.h"
#include "app/ide/editor/development_editor_widget.h"
#include "app/ide/editor/orvane_ruruv_editor_widget.h"
#include "app/ide/find/controller_find_in_files.h"
#include "app/ide/ide_task_progress_helper.h"
#include "app/ide/scrivet_host_adapter.h"
#include "app/ide/session/controller_ide_session.h"
#include "bench/bench_timing.h"
#include "bench/widget_bench_view.h"
#include "scrivet/core/scrivet_controller.h"
#include "scrivet/native/scrivet_bootstrap_helper.h"
#include "scrivet/view/code_field.h"
#include "scrivet/view/scrivet.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace orvane;
using namespace orvane::bench;

namespace {

constexpr int kKeys = 1000;
constexpr int kTurn = 100;

void settleFrame()
{
    AfterFrame::pump();
    QApplication::processEvents();
}

void typeKey(QWidget *field)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(field, &release);
    settleFrame();
}

struct Figures {
    std::vector<double> cpu;
    std::vector<double> wall;
    // Keys after which the editor painted the typed line.
    int painted = 0;
};

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(double(v.size()) * p))];
}

double mean(const std::vector<double> &v)
{
    double sum = 0;
    for (double x : v)
        sum += x;
    return v.empty() ? 0 : sum / double(v.size());
}

void printFigures(const char *who, const char *shape, const Figures &f)
{
    std::printf("  %-22s %-26s median %7.3f  p99 %7.3f  max %8.3f  mean %7.3f ms cpu   (median wall %7.3f), "
                "typed line painted after %d keys\n",
                who, shape, percentile(f.cpu, 0.5), percentile(f.cpu, 0.99),
                *std::max_element(f.cpu.begin(), f.cpu.end()), mean(f.cpu), percentile(f.wall, 0.5), f.painted);
    std::fflush(stdout);
}

QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("unknown");
    return file.readAll().split(' ').mid(0, 3).join(' ');
}

// A quiet assistant and a project the user may edit.
class QuietSources final : public DevelopmentEditorAssistant, public DevelopmentEditorProject {
public:
    bool isAnyChatStreaming() override { return false; }
    QList<FileModel> effectiveFileModels() override { return {}; }
    bool filesLoading() override { return false; }
    QString contentForPath(const QString &) override { return {}; }
    bool hasSessionContentForPath(const QString &) override { return false; }
    std::optional<ProjectModel> project() override { return std::nullopt; }
    bool canEditProject() override { return true; }
    bool canDeleteProject() override { return true; }
    std::optional<bool> isApplyingGitWrite() override { return false; }
    void noteRestoredClean() override {}
    CodeEditorThemeId themeId() override { return CodeEditorThemeId::orvane; }
    bool cloudAutoSaveEnabled() override { return true; }
    bool aiPanelOnLeft() override { return false; }
};

// The workbench's editor zone over one project folder, as the program
// builds it, with the program's actions and so the project's own writer.
struct Workbench {
    explicit Workbench(const QString &root, const QString &path)
    {
        session.openLocalProjectRoot(root);
        auto quiet = std::make_shared<QuietSources>();
        DevelopmentEditorSources sources;
        sources.assistant = quiet;
        sources.project = quiet;
        sources.actions = std::make_shared<AppDevelopmentEditorActions>(
            AppDevelopmentEditorActions::Controllers{findInFiles, longTask});
        session.setOpenFiles({path}, path);
        zone = std::make_unique<DevelopmentEditorWidget>(session, std::move(sources));
        zone->resize(1280, 800);
        zone->show();
        QApplication::setActiveWindow(zone.get());
        for (int i = 0; i < 200 && !(code() && code()->controller() && code()->editor()); ++i)
            settleFrame();
    }
    OrvaneRuruvEditorWidget *code() const { return dynamic_cast<OrvaneRuruvEditorWidget *>(zone->codeBody()); }

    ControllerFindInFiles findInFiles;
    ControllerIdeTask longTask;
    ControllerIdeSession session;
    std::unique_ptr<DevelopmentEditorWidget> zone;
};

// The editor view alone on the same text: the yardstick.
struct BareEditor {
    explicit BareEditor(const QString &text)
    {
        controller.setText(text);
        view = std::make_unique<WidgetBenchView>(controller, false);
    }

    ScrivetController controller;
    std::unique_ptr<WidgetBenchView> view;
};

void placeCaret(QWidget *window, ScrivetController &controller, Scrivet &view, qint64 line)
{
    QApplication::setActiveWindow(window);
    view.codeField()->setFocus(Qt::OtherFocusReason);
    controller.setSelectionSilently(EditorSelection::collapsed(controller.getLineStartOffset(line)));
    // The typed line is on screen in both editors, so each key is painted.
    controller.scrollToLine(line, false);
    settleFrame();
    settleFrame();
}

// One shape: both editors up, then turns of keys into each.
void typingFigures(const char *shape, const QString &text, qint64 lines)
{
    QTemporaryDir dir;
    const QString path = QStringLiteral("lib/main.dart");
    QDir(dir.path()).mkpath(QStringLiteral("lib"));
    {
        QFile out(QDir(dir.path()).filePath(path));
        out.open(QIODevice::WriteOnly);
        out.write(text.toUtf8());
    }
    Workbench bench(dir.path(), path);
    OrvaneRuruvEditorWidget *code = bench.code();
    // A large text is prepared on a worker while its skeleton shows; the
    // keys go in once the editor holds all of it.
    QElapsedTimer prepared;
    prepared.start();
    while (code && code->controller() && code->controller()->lineCount() != lines && prepared.elapsed() < 30000)
        settleFrame();
    if (!code || !code->controller() || code->controller()->lineCount() != lines) {
        std::printf("  %s: the workbench's editor did not open the file (%lld lines)\n", shape,
                    code && code->controller() ? static_cast<long long>(code->controller()->lineCount()) : -1LL);
        return;
    }
    BareEditor bare(text);

    Figures ofWorkbench;
    Figures ofBare;
    for (int done = 0; done < kKeys; done += kTurn) {
        placeCaret(bench.zone.get(), *code->controller(), *code->editor(), lines / 2);
        for (int i = 0; i < kTurn; ++i) {
            const Timed t = timeOnce([&] { typeKey(code->editor()->codeField()); });
            ofWorkbench.cpu.push_back(t.cpuMs);
            ofWorkbench.wall.push_back(t.wallMs);
            ofWorkbench.painted += code->editor()->codeField()->renderer().stats().paintedLines.contains(lines / 2);
        }
        placeCaret(bare.view->window.get(), bare.controller, *bare.view->view, lines / 2);
        for (int i = 0; i < kTurn; ++i) {
            const Timed t = timeOnce([&] { typeKey(bare.view->view->codeField()); });
            ofBare.cpu.push_back(t.cpuMs);
            ofBare.wall.push_back(t.wallMs);
            ofBare.painted += bare.view->view->codeField()->renderer().stats().paintedLines.contains(lines / 2);
        }
    }
    printFigures("workbench editor", shape, ofWorkbench);
    printFigures("bare editor view", shape, ofBare);
    std::printf("  %-22s %-26s %.2fx the bare view's median\n", "", "", percentile(ofWorkbench.cpu, 0.5) /
                                                                           std::max(1e-9, percentile(ofBare.cpu, 0.5)));
    const bool dirty = bench.session.isPathDirty(path);
    const Timed save = timeOnce([&] { QCoro::waitFor(bench.session.flushPendingDiskSaves()); });
    QFile written(QDir(dir.path()).filePath(path));
    written.open(QIODevice::ReadOnly);
    const qint64 expected = text.toUtf8().size() + kKeys;
    std::printf("  %-22s %-26s %.1f ms cpu (%.1f wall), dirty before: %s, file %s\n", "then the save", shape,
                save.cpuMs, save.wallMs, dirty ? "yes" : "no",
                written.size() == expected ? "holds every key" : "DOES NOT hold the keys");
    std::fflush(stdout);
}

QString linesOf(qint64 count, bool empty)
{
    if (empty)
        return QString(qsizetype(count - 1), QLatin1Char('\n'));
    QString text;
    text.reserve(qsizetype(count * 15));
    // 15 bytes a line: a million lines stay below the size the editor opens.
    for (qint64 i = 0; i < count; ++i) {
        text += QStringLiteral("v%1 = f();").arg(i % 1000000, 6, 10, QLatin1Char('0'));
        if (i + 1 < count)
            text += QLatin1Char('\n');
    }
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installScrivetHost();
    QFuture<bool> ready = ScrivetBootstrapHelper::ensureInitialized();
    while (!ready.isFinished())
        QApplication::processEvents(QEventLoop::AllEvents, 10);

    std::printf("Typing: %d keys into the middle of each file, per key; the workbench's editor and the bare editor "
                "view in turns of %d keys\n",
                kKeys, kTurn);
    std::printf("load average before: %s\n", loadAverage().constData());
    std::fflush(stdout);
    typingFigures("10,000 lines", linesOf(10000, false), 10000);
    // "--first-only" stops after the first file, for a profiler.
    if (argc > 1 && qstrcmp(argv[1], "--first-only") == 0)
        return 0;
    typingFigures("1,000,000 lines", linesOf(1000000, false), 1000000);
    typingFigures("2,600,000 empty lines", linesOf(2600000, true), 2600000);
    std::printf("load average after: %s\n", loadAverage().constData());
    return 0;
}
