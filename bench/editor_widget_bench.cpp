// The render figures again, through the editor widget: a frame is one key or
// wheel event delivered to the editor's leaf widget, then the repaint it
// asked for, at 1280x800. Scrolling a generated 100 MB source file (10,000
// wheel steps of 3 lines, every 100th from a random place; 1,000 wheel jumps
// to random places), a 10 MB markdown file with wrapping on, a viewport per
// wheel event to the end, and 2,000 keys typed at the end of a 100,000-line
// file (Enter every 40, 30 ms of editor time apart), and keys typed in the
// middle of a minified file's long line at two lengths. The budget is 16 ms.

#include "bench/bench_timing.h"
#include "bench/editor_bench_program.h"
#include "bench/widget_bench_view.h"
#include "scrivet/core/scrivet_controller.h"
#include "scrivet/core/scrivet_host.h"
#include "scrivet/core/undo_redo_controller.h"
#include "scrivet/highlight/lexer_highlight_engine.h"
#include "scrivet/native/editor_native_lib.h"
#include "scrivet/view/code_field.h"
#include "scrivet/view/code_field_renderer.h"
#include "scrivet/view/scrivet.h"
#include "scrivet/view/scrivet_scroll_controller.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QWheelEvent>

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <memory>
#include <random>

using namespace orvane;
using namespace orvane::bench;

namespace {


void widgetScrollFigures(const QString &path)
{
    ScrivetController controller;
    controller.setOpenedFile(path);
    WidgetBenchView view(controller, false);
    std::mt19937 rng(7);
    std::vector<double> cpu, wall;
    for (int i = 0; i < 10000; ++i) {
        if (i % 100 == 0) {
            const double maxTop = view.vscroll.ruruvMaxScrollExtent();
            view.vscroll.jumpTo(double(rng() % quint32(std::max(1.0, maxTop))));
            view.settle();
        }
        const Timed t = timeOnce([&] { view.wheelLines(3); });
        cpu.push_back(t.cpuMs);
        wall.push_back(t.wallMs);
    }
    printFrameFigures("widget, 100 MB unwrapped, wheel steps of 3 lines", cpu, wall);
    cpu.clear();
    wall.clear();
    for (int i = 0; i < 1000; ++i) {
        const double maxTop = view.vscroll.ruruvMaxScrollExtent();
        const double target = double(rng() % quint32(std::max(1.0, maxTop)));
        const double delta = target - view.vscroll.ruruvPixels();
        const Timed t = timeOnce([&] { view.wheelPixels(delta); });
        cpu.push_back(t.cpuMs);
        wall.push_back(t.wallMs);
    }
    printFrameFigures("widget, 100 MB unwrapped, wheel jumps to random places", cpu, wall);
}

void widgetWrappedFigures(const QString &path)
{
    ScrivetController controller;
    controller.setOpenedFile(path);
    WidgetBenchView view(controller, true);
    std::vector<double> cpu, wall;
    while (view.vscroll.ruruvPixels() < view.vscroll.ruruvMaxScrollExtent()) {
        const Timed t = timeOnce([&] { view.wheelPixels(kWidgetBenchHeight); });
        cpu.push_back(t.cpuMs);
        wall.push_back(t.wallMs);
    }
    printFrameFigures("widget, 10 MB markdown, wrapped, a viewport per wheel event", cpu, wall);
}

void widgetTypingFigures(BenchClock &clock)
{
    ScrivetController controller;
    controller.setText(EditorBenchProgram::typingDocument());
    controller.setSelectionSilently(EditorSelection::collapsed(controller.length()));
    WidgetBenchView view(controller, false);
    view.vscroll.jumpTo(view.vscroll.ruruvMaxScrollExtent());
    view.settle();
    std::vector<double> cpu, wall;
    for (int i = 0; i < 2000; ++i) {
        const bool enter = (i + 1) % 40 == 0;
        const Timed t = timeOnce([&] {
            if (enter)
                view.key(Qt::Key_Return, QStringLiteral("\r"));
            else
                view.key(Qt::Key_X, QStringLiteral("x"));
        });
        cpu.push_back(t.cpuMs);
        wall.push_back(t.wallMs);
        if (qEnvironmentVariableIsSet("ORVANE_BENCH_SLOW") && t.cpuMs > 12)
            std::printf("slow key %d (%s): %.3f ms\n", i, enter ? "Enter" : "x", t.cpuMs);
        const Timed timers = timeOnce([&] {
            clock.advance(30);
            view.settle();
        });
        cpu.push_back(timers.cpuMs);
        wall.push_back(timers.wallMs);
    }
    if (controller.lineCount() != 100000 + 2000 / 40)
        std::printf("typing reached %lld lines, not %d\n", static_cast<long long>(controller.lineCount()),
                    100000 + 2000 / 40);
    printFrameFigures("widget, 100,000 lines, 2,000 keys at the end (Enter every 40, 30 ms apart)", cpu, wall);
}

// A minified file: 20 lines of one length each, keys typed in the middle
// of the tenth. A key should cost what it changes, not the line's length:
// the figures at two lengths show whether it does.
void widgetLongLineFigures(BenchClock &clock, int lineLength)
{
    const QString unit = QStringLiteral("a=b+1;");
    QString line;
    line.reserve(lineLength);
    while (line.size() < lineLength)
        line += unit;
    line.truncate(lineLength);
    QStringList lines;
    for (int i = 0; i < 20; ++i)
        lines << line;
    ScrivetController controller;
    controller.setText(lines.join(QLatin1Char('\n')));
    controller.setSelectionSilently(EditorSelection::collapsed(9LL * (lineLength + 1) + lineLength / 2));
    WidgetBenchView view(controller, false);
    std::vector<double> cpu, wall;
    for (int i = 0; i < 200; ++i) {
        const Timed t = timeOnce([&] { view.key(Qt::Key_X, QStringLiteral("x")); });
        cpu.push_back(t.cpuMs);
        wall.push_back(t.wallMs);
        const Timed timers = timeOnce([&] {
            clock.advance(30);
            view.settle();
        });
        cpu.push_back(timers.cpuMs);
        wall.push_back(timers.wallMs);
    }
    const QByteArray what = QStringLiteral("widget, 20 lines of %1 characters, 200 keys mid-line (30 ms apart)")
                                .arg(lineLength)
                                .toUtf8();
    printFrameFigures(what.constData(), cpu, wall);
}

} // namespace

int main(int argc, char **argv)
{
    EditorBenchProgram program(argc, argv);
    // "--long-lines-only" runs the long-line figures alone, for profiling.
    widgetLongLineFigures(program.clock(), 43750);
    widgetLongLineFigures(program.clock(), 175000);
    if (program.firstArgumentIs("--long-lines-only"))
        return 0;
    widgetTypingFigures(program.clock());
    // "--typing-only" runs the typing figures alone, for profiling.
    if (program.firstArgumentIs("--typing-only"))
        return 0;
    widgetWrappedFigures(program.markdownFile());
    widgetScrollFigures(program.sourceFile());
    return 0;
}
